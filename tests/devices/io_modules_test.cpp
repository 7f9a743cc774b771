// The I/O-module port and its modules: addresses, the link-status list with
// the ТУ entries, modes and their lists, the outputs list, the records and
// their versions, odd records, and the board's line on linking.
#include "devices/io_modules.h"
#include "devices/port_orba.h"
#include "devices_fixture.h"
#include "model/records_bytes.h"
#include "shell/rs232.h"

namespace {

class Modules : public DevicesTest {
protected:
  TPortOrba* addOrba(uint8_t number) {
    frame.AddPortClick(TPortOrba::Tag);
    auto* p = dynamic_cast<TPortOrba*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(number);
    return p;
  }
  // The port menu's "Добавить ТАВ-24" (221), "Добавить ЛУР-12" (222), "Добавить НЕК-24" (229).
  template <typename M = TIoModule>
  M* addModule(TPortOrba* port, int tag) {
    // AddRTUClick works on the current item, so the port is selected first. The new module is the
    // port's last child; if nothing was added, the cast would be given an older node, so refused
    // additions are tested without this helper.
    frame.SelectNode(port->Node);
    frame.AddRTUClick(tag);
    return dynamic_cast<M*>(port->Node->lastChild()->data());
  }
  // The mode alone changes no list. Rebuild creates, resizes or removes the lists to match it.
  static void setMode(TSwitchingModule& m, uint8_t mode) {
    m.ModuleMode = mode;
    m.Rebuild();
  }
  // The index goes down only at nodes that are ORBA ports, because the cast is tested first; other
  // ports between them do not count.
  TPortOrba* orba(int i = 0) {
    for (int c = 0; c < proc()->count(); ++c)
      if (auto* p = dynamic_cast<TPortOrba*>(proc()->child(c)->data()); p && i-- == 0) return p;
    return nullptr;
  }
  // No storage row is empty: every row stands for a signal.
  bool storageWhole() {
    for (int kind : {int(pkTS), int(pkTU)})
      for (int i = 0; i < storage(kind)->Count; ++i)
        if (!storage(kind)->Row(i)) return false;
    return true;
  }
};

}  // namespace

// Addresses start at 1 and a new module fills the first gap. With 1, 2 and 3 in use and the third
// moved to 4, the next one gets 3; once 1 is deleted, the next gets 1.
TEST_F(Modules, NewModulesTakeTheLowestFreeAddress) {
  TPortOrba* p = addOrba(3);
  EXPECT_EQ(p->Node->text(), QStringLiteral("3_Порт ORBA"));
  EXPECT_EQ(p->InterfaceMask, ifRS485);
  EXPECT_EQ(p->PopupMenu, PopupMenuId::AddTavLurMenu);
  TIoModule* first = addModule(p, TTAV24::GroupTag);
  EXPECT_EQ(first->Number, 1);
  addModule(p, TLUR12::GroupTag);
  TIoModule* third = addModule(p, TNEK24::GroupTag);
  third->Number = 4;
  third->Rebuild();
  EXPECT_EQ(addModule(p, TTAV24::GroupTag)->Number, 3);
  frame.SelectNode(first->Node);
  frame.DeleteCurrent();
  EXPECT_EQ(addModule(p, TLUR12::GroupTag)->Number, 1);
  // Nodes stay in the order in which the modules were added and are not sorted by address.
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "2_ЛУР-12", "4_НЕК-24", "3_ТАВ-24", "1_ЛУР-12"}));
  // A tag of no module adds nothing.
  frame.SelectNode(p->Node);
  frame.AddRTUClick(0);
  EXPECT_EQ(p->Devices().size(), 4u);
}

TEST_F(Modules, EveryAddressTakenRefusesThe256thModule) {
  TPortOrba* p = addOrba(3);
  frame.SelectNode(p->Node);
  // AddDevice is called directly, since the limit belongs to the port and not to the menu.
  // Addresses run from 1 to 255.
  for (int i = 0; i < TPollingPort::MaxDevices; ++i) p->AddDevice(TTAV24::GroupTag);
  // 0 stands for no free address, which is possible because no module is given the number 0.
  EXPECT_EQ(p->FreeAddress(), 0);
  EXPECT_EQ(p->Device(255)->Number, 255);
  EXPECT_TRUE(boxes.errors().isEmpty());
  p->AddDevice(TLUR12::GroupTag);
  EXPECT_EQ(p->Devices().size(), 255u);
  // The modules here are all ТАВ-24, so the link list has one row for each and no ТУ entries.
  EXPECT_EQ(p->LinkStatusList->Count, 255);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("К порту 3_Порт ORBA нельзя подключить больше 255 устройств.")});
}

TEST_F(Modules, SwitchingModulesAddTheTwoTuEntriesToTheLinkList) {
  TPortOrba* p = addOrba(3);
  addModule(p, TTAV24::GroupTag);
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"3_Порт.связь_1_ТАВ-24"});
  TIoModule* lur = addModule(p, TLUR12::GroupTag);
  // The two ТУ entries belong to the port, so their names carry no module caption. They come after
  // the links of the modules, and the ТАВ-24 alone did not bring them.
  EXPECT_EQ(defNames(p->LinkStatusList), (QStringList{"3_Порт.связь_1_ТАВ-24", "3_Порт.связь_2_ЛУР-12",
                                                      "3_Порт.Работа ТУ", "3_Порт.Сбой ТУ"}));
  // The last switching module gone, the port drops them when it is shown.
  frame.SelectNode(lur->Node);
  frame.DeleteCurrent();
  frame.SelectNode(p->Node);
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"3_Порт.связь_1_ТАВ-24"});
}

// Double-point mode halves the inputs from 24 to 12. Row 11 is the last one that remains, so the
// name and inversion set on it show that the kept rows are the old ones and not new ones.
TEST_F(Modules, TheTav24ModeSizesItsInputsAndKeepsTheRowsThatRemain) {
  auto* m = addModule<TTAV24>(addOrba(3), TTAV24::GroupTag);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(children(m->Node), QStringList{"ТС"});
  ASSERT_EQ(m->TSList->Count, 24);
  EXPECT_EQ(m->TSList->Row(23)->DefName, QStringLiteral("3_Порт.1_ТАВ-24.Пр24"));
  m->TSList->Row(11)->Name = QStringLiteral("3_Порт.1_ТАВ-24.Дверь");
  m->TSList->Row(11)->Inversion = true;
  m->TSMode = TTAV24::DoublePoint;
  m->Rebuild();
  ASSERT_EQ(m->TSList->Count, 12);
  EXPECT_EQ(m->TSList->Row(11)->Name, QStringLiteral("3_Порт.1_ТАВ-24.Дверь"));
  EXPECT_TRUE(m->TSList->Row(11)->Inversion);
  // The twelve removed inputs must leave the storage as well, without empty places behind them.
  EXPECT_TRUE(storageWhole());
}

// The modes 0 to 3 give 4, 6, 10 and 12 ТУ on the ЛУР-12 and 8, 12, 22 and 24 on the НЕК-24. The
// same checks run for both through their common base class.
TEST_F(Modules, SwitchingModesGiveTheirTuCountsAndModeThreeItsOutputs) {
  struct Case {
    int tag;
    std::array<int, 4> tu;
  };
  for (const Case& c : {Case{TLUR12::GroupTag, {4, 6, 10, 12}}, Case{TNEK24::GroupTag, {8, 12, 22, 24}}}) {
    auto* m = addModule<TSwitchingModule>(addOrba(3), c.tag);
    ASSERT_NE(m, nullptr);
    const QString caption = m->Node->text();
    EXPECT_EQ(defNames(m->TSList), (QStringList{"3_Порт." + caption + ".Работа ТУ", "3_Порт." + caption + ".Сбой ТУ"}));
    for (uint8_t mode = 0; mode < 4; ++mode) {
      setMode(*m, mode);
      EXPECT_EQ(m->TUList->Count, c.tu[mode]) << caption.toStdString() << " mode " << int(mode);
      // Only mode 3 needs record version 2, since it brings the outputs. In the other modes the
      // module keeps writing version 1.
      EXPECT_EQ(m->Version, mode == 3 ? 2 : 1);
      EXPECT_EQ(m->OutputCount, mode == 3 ? c.tu[3] : 0);
    }
    EXPECT_EQ(children(m->Node), (QStringList{"Выходы", "ТС", "ТУ"}));
    // The outputs list refers to signals that belong to other lists, so it starts empty while the
    // ТУ list already has its rows.
    EXPECT_EQ(m->OutputsList->ListMode, lmReference);
    EXPECT_EQ(m->OutputsList->Count, 0);
    EXPECT_EQ(m->TUList->Row(0)->DefName, "3_Порт." + caption + ".Пр1");
    // The address column of the outputs: their numbers, none past the last.
    EXPECT_EQ(m->GetParamAddress(0), QStringLiteral("1"));
    // Rows count from 0 and outputs from 1: on the ЛУР-12 row 11 shows 12, and row 12 shows an
    // empty text.
    EXPECT_EQ(m->GetParamAddress(c.tu[3] - 1), QString::number(c.tu[3]));
    EXPECT_EQ(m->GetParamAddress(c.tu[3]), QString());
    // Leaving mode 3 removes the outputs list altogether, so the pointer is null and the address
    // column has nothing to show.
    setMode(*m, 0);
    EXPECT_EQ(children(m->Node), (QStringList{"ТС", "ТУ"}));
    EXPECT_EQ(m->OutputsList, nullptr);
    EXPECT_EQ(m->GetParamAddress(0), QString());
    frame.SelectNode(m->Port()->Node);
    // The port goes away before the next case adds its own port with number 3, whose captions the
    // names above rely on.
    frame.DeleteCurrent();
  }
}

TEST_F(Modules, NewModulesWriteTheirGroupsInFieldOrder) {
  TPortOrba* p = addOrba(3);
  auto* tav = addModule<TTAV24>(p, TTAV24::GroupTag);
  const Bytes tavFields = group(221, {field(48, {1}), field(1, {1}), field(62, {5}), field(57, u16le(500)),
                                      field(31, u32le(600000)), field(17, u16le(50)), field(8, {0})});
  const Bytes tavBytes = save(*tav);
  ASSERT_GT(tavBytes.size(), tavFields.size());
  // The first 8 bytes are the group's header. Its size covers the nested lists too, which the
  // expected group lacks, so the comparison starts behind it.
  EXPECT_TRUE(std::equal(tavFields.begin() + 8, tavFields.end(), tavBytes.begin() + 8));
  // The fields are followed directly by the list of inputs; a group's number stands 2 bytes into
  // its header.
  EXPECT_EQ(GetU16(&tavBytes[tavFields.size() + 2]), 211);

  auto* lur = addModule<TSwitchingModule>(p, TLUR12::GroupTag);
  setMode(*lur, 3);
  const Bytes lurBytes = save(*lur);
  const Bytes lurFields = group(222, {field(48, {2}), field(1, {2}), field(62, {5}), field(57, u16le(2000)),
                                      field(19, u16le(2000)), field(8, {3})});
  EXPECT_TRUE(std::equal(lurFields.begin() + 8, lurFields.end(), lurBytes.begin() + 8));
  // ТС, ТУ, then the outputs.
  std::vector<uint16_t> nested;
  // Each group's size, 4 bytes into its header, includes the header and so leads to the next
  // group.
  for (size_t at = lurFields.size(); at + 8 <= lurBytes.size(); at += GetU32(&lurBytes[at + 4]))
    nested.push_back(GetU16(&lurBytes[at + 2]));
  EXPECT_EQ(nested, (std::vector<uint16_t>{211, 212, 211}));
  setMode(*lur, 1);
  // Byte 16 follows the 8 bytes of the group header and the 8 bytes of the first field's header.
  // Leaving mode 3 takes the version back from 2 to 1.
  EXPECT_EQ(save(*lur)[16], 1);  // the version field's payload

  // The port: number, count, no fields of its own.
  const Bytes list = save(*p->LinkStatusList);
  // Every save() writes to the same image buffer but returns its own copy, so the expected group
  // can be put together from several of them. Field 20 holds the number of modules.
  EXPECT_EQ(save(*p), [&] {
    Bytes g = group(125, {field(48, {1}), field(1, {3}), field(20, {2}), list, save(*tav), save(*lur)});
    return g;
  }());
}

TEST_F(Modules, ARoundTripKeepsModesOutputsAndNames) {
  TPortOrba* p = addOrba(4);
  TRS232* board = dynamic_cast<TRS232*>(freeComBoard());
  ASSERT_TRUE(p->AttachFromCombo(1, board));
  // This differs from the 57600 that choosing a board sets, so loading would give itself away if
  // it set the line too.
  board->Baud = 9600;
  const uint8_t boardNumber = board->Number;
  auto* tav = addModule<TTAV24>(p, TTAV24::GroupTag);
  tav->TSMode = TTAV24::DoublePoint;
  tav->ControlPollPeriod = 90000;
  tav->Rebuild();
  tav->TSList->Row(0)->Name = QStringLiteral("4_Порт.1_ТАВ-24.Авария");
  auto* nek = addModule<TSwitchingModule>(p, TNEK24::GroupTag);
  nek->TUOutputTime = 500;
  setMode(*nek, 3);
  // Two inputs of the ТАВ-24 drive outputs 1 and 2, as the storage panel puts them there.
  frame.SelectNode(nek->OutputsList->Node);
  ctx.Storage->ActivePage = 0;
  tav->TSList->Row(0)->Selected = true;
  tav->TSList->Row(5)->Selected = true;
  ctx.Storage->AddSelectClick();
  // The flags sit on the shared rows themselves, so they are taken back once the outputs have been
  // filled.
  tav->TSList->Row(0)->Selected = false;
  tav->TSList->Row(5)->Selected = false;
  ASSERT_EQ(nek->OutputsList->Count, 2);
  // Rows 0 and 1 are the links of the two modules and row 2 is Работа ТУ, which makes row 3 Сбой
  // ТУ.
  p->LinkStatusList->Row(3)->Name = QStringLiteral("4_Порт.Сбой ТУ модулей");

  ASSERT_TRUE(saveAndLoad());
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  TPortOrba* q = orba();
  ASSERT_NE(q, nullptr);
  auto* linked = dynamic_cast<TRS232*>(q->LinkedBlock);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->Number, boardNumber);
  EXPECT_EQ(linked->Baud, 9600u);  // loading links without touching the board
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_ТАВ-24", "2_НЕК-24"}));
  EXPECT_EQ(names(q->LinkStatusList), (QStringList{"4_Порт.связь_1_ТАВ-24", "4_Порт.связь_2_НЕК-24",
                                                   "4_Порт.Работа ТУ", "4_Порт.Сбой ТУ модулей"}));
  // The user's text replaces the name but not the default name beside it.
  EXPECT_EQ(defNames(q->LinkStatusList).value(3), QStringLiteral("4_Порт.Сбой ТУ"));
  auto* tav2 = dynamic_cast<TTAV24*>(q->Device(1));
  auto* nek2 = dynamic_cast<TSwitchingModule*>(q->Device(2));
  ASSERT_TRUE(tav2 && nek2);
  EXPECT_EQ(tav2->ControlPollPeriod, 90000u);
  EXPECT_EQ(tav2->TSList->Count, 12);
  EXPECT_EQ(tav2->TSList->Row(0)->Name, QStringLiteral("4_Порт.1_ТАВ-24.Авария"));
  EXPECT_EQ(nek2->ModuleMode, 3);
  EXPECT_EQ(nek2->TUOutputTime, 500);
  EXPECT_EQ(children(nek2->Node), (QStringList{"Выходы", "ТС", "ТУ"}));
  ASSERT_EQ(nek2->OutputsList->Count, 2);
  // The addresses are compared, not the names: after loading, an output must lead to the very row
  // of the ТАВ-24 inputs and not to a copy of it.
  EXPECT_EQ(nek2->OutputsList->Row(0), tav2->TSList->Row(0));
  EXPECT_EQ(nek2->OutputsList->Row(1), tav2->TSList->Row(5));
  // The references have been resolved by the time loading returns.
  EXPECT_FALSE(nek2->OutputsList->NeedsBinding);
  EXPECT_EQ(nek2->TUList->Count, 24);
}

// The switching modules read versions 1 and 2, the ТАВ-24 only version 1. The ЛУР-12 here is in
// mode 0, so a version 2 record loads without outputs as well.
TEST_F(Modules, RecordVersionsAboveWhatAModuleKnowsAreRefused) {
  struct Case {
    int tag;
    uint8_t version;
    QString refused;  // empty: loads
  };
  const std::vector<Case> cases = {{TLUR12::GroupTag, 2, {}},
                                   {TLUR12::GroupTag, 3, QStringLiteral("Новая версия ЛУР-12")},
                                   {TNEK24::GroupTag, 3, QStringLiteral("Новая версия НЕК-24")},
                                   {TTAV24::GroupTag, 2, QStringLiteral("Новая версия ТАВ-24")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag * 10 + c.version);
    TPortOrba* p = addOrba(3);
    TIoModule* m = addModule(p, c.tag);
    m->Attempts = 9;
    // A second module behind the patched one shows that a refused record does not stop the reading
    // of the rest.
    addModule(p, TTAV24::GroupTag)->Attempts = 8;
    ASSERT_TRUE(reopenPatched([&](ImagePatch& img) {
      // In the ТАВ-24 case there are two groups with this number; the first is the module with 9
      // attempts.
      const int g = img.groups(uint16_t(c.tag)).at(0);
      img.data()[img.field(g, 48)] = c.version;
    }));
    EXPECT_EQ(boxes.errors(), c.refused.isEmpty() ? QStringList{} : QStringList{c.refused});
    TPortOrba* q = orba();
    // 9 means the stored fields were read; 5 is the default left in a refused module.
    EXPECT_EQ(dynamic_cast<TIoModule*>(q->Device(1))->Attempts, c.refused.isEmpty() ? 9 : 5);
    EXPECT_EQ(dynamic_cast<TIoModule*>(q->Device(2))->Attempts, 8);
    EXPECT_TRUE(storageWhole());
    frame.SelectNode(q->Node);
    // orba() looks for the first ORBA port, so this case's port must be gone before the next one
    // is added.
    frame.DeleteCurrent();
  }
}

// A mode the module does not have (a newer program's file) loads as the
// default and is said like a newer version, so the next Save asks for a name
// instead of writing the module's ТУ names and references away.
TEST_F(Modules, AModeTheModuleDoesNotHaveLoadsAsTheDefaultAndIsSaid) {
  TPortOrba* p = addOrba(3);
  auto* tav = addModule<TTAV24>(p, TTAV24::GroupTag);
  // The changed name shows that replacing the mode does not cost the list its stored names as long
  // as the row still exists.
  tav->TSList->Row(2)->Name = QStringLiteral("3_Порт.1_ТАВ-24.Ввод");
  auto* lur = addModule<TSwitchingModule>(p, TLUR12::GroupTag);
  setMode(*lur, 2);
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    // Field 8 is the mode. 5 and 9 are outside what the two modules offer, while the rest of their
    // records stays as saved.
    img.data()[img.field(img.groups(221).at(0), 8)] = 5;
    img.data()[img.field(img.groups(222).at(0), 8)] = 9;
  }));
  auto* tav2 = dynamic_cast<TTAV24*>(orba()->Device(1));
  auto* lur2 = dynamic_cast<TSwitchingModule*>(orba()->Device(2));
  ASSERT_TRUE(tav2 && lur2);
  EXPECT_EQ(tav2->TSMode, 0);
  // Mode 0 of the ТАВ-24 has 24 inputs, as many as were stored, so nothing is lost here.
  ASSERT_EQ(tav2->TSList->Count, 24);
  EXPECT_EQ(tav2->TSList->Row(2)->Name, QStringLiteral("3_Порт.1_ТАВ-24.Ввод"));
  EXPECT_EQ(lur2->ModuleMode, 0);
  // Mode 0 has 4 ТУ; the ten stored rows give way to them.
  EXPECT_EQ(lur2->TUList->Count, 4);
  EXPECT_TRUE(storageWhole());
  EXPECT_EQ(boxes.errors(),
            (QStringList{QStringLiteral("3_Порт ORBA / 1_ТАВ-24: неизвестный режим работы (5), принят режим по умолчанию."),
                         QStringLiteral("3_Порт ORBA / 2_ЛУР-12: неизвестный режим работы (9), принят режим по умолчанию.")}));
  // The replaced modes count as skipped content although every group was read.
  EXPECT_TRUE(ctx.config.Skipped());
}

TEST_F(Modules, ChoosingABoardSetsTheModulesLine) {
  TPortOrba* p = addOrba(3);
  TRS232* board = dynamic_cast<TRS232*>(freeComBoard());
  ASSERT_NE(board, nullptr);
  board->Baud = 9600;
  board->Parity = 2;
  p->AttachFromCombo(0, nullptr);
  // The port has no board at this point, so the call has nothing to set and must cope with that.
  p->BoardChosen();
  EXPECT_EQ(board->Baud, 9600u);  // no board chosen: nothing changes
  ASSERT_TRUE(p->AttachFromCombo(1, board));
  p->BoardChosen();
  // Choosing a board overwrites its line settings: the speed goes from 9600 to 57600 and the
  // parity from 2 to 0.
  EXPECT_EQ(board->Baud, 57600u);
  EXPECT_EQ(board->Parity, 0);
}
