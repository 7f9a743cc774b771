// The polling-port family, on the remote-station port: devices as child
// nodes, the link-status list, the record group with nested devices, loading
// (also of damaged or foreign images), renumbering, drops and the limits.
#include "devices/io_modules.h"
#include "devices/port_orba.h"
#include "ports/port_alarm.h"
#include "devices_fixture.h"
#include "support/image_patch.h"
#include "model/records_bytes.h"

namespace {

// Adds two lookups to the common device fixture. Both search the current tree on each call,
// because a reload replaces the objects and a pointer kept from before it would be stale.
class Family : public DevicesTest {
protected:
  // "Входы" of the access port: references to storage ТС.
  TParams* alarmInputs() {
    auto* a = dynamic_cast<TPortAlarm*>(proc()->child(1)->data());
    return a ? a->InputList : nullptr;
  }
  // Returns the i-th board, counted from 0, that has an RS232 or RS485 interface, or null when
  // there are fewer.
  TBlock* comBoard(int i) {
    // The count goes down in the last part of the condition, which is reached for matching boards
    // alone. With i = 1 the first match lowers it to 0 and the second is returned. Moving that
    // part forward would count other boards too.
    for (int c = 1; c < root()->count(); ++c)
      if (auto* b = dynamic_cast<TBlock*>(root()->child(c)->data()); b && (b->InterfaceMask & (ifRS232 | ifRS485)) && i-- == 0)
        return b;
    return nullptr;
  }
};

}  // namespace

// The link-status list exists only while the port has devices: the first station creates it
// together with its "ТС" node.
TEST_F(Family, NewPortHasNoChildrenAndTheFirstStationBringsTheLinkList) {
  TPortKP* p = addPort(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Node->text(), QStringLiteral("3_Порт опроса КП"));
  EXPECT_EQ(p->InterfaceMask, 7);
  EXPECT_EQ(p->PopupMenu, PopupMenuId::AddKPMenu);
  EXPECT_EQ(p->Node->count(), 0);
  EXPECT_EQ(p->LinkStatusList, nullptr);

  addStation(p);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "1_КП"}));
  EXPECT_EQ(p->DeviceCount, 1);
  EXPECT_EQ(names(p->LinkStatusList), QStringList{"3_Порт.связь_1_КП"});
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"3_Порт.связь_1_КП"});
  // The port's frame is the open one after adding: the port stays selected.
  EXPECT_EQ(ctx.CurrentItem, p);
  // Compares the entries themselves, not their names: the port's list refers to the entry that was
  // appended to the ТС storage.
  EXPECT_EQ(storage(pkTS)->Row(storage(pkTS)->Count - 1), p->LinkStatusList->Row(0));
}

// Changing Number or Place does not by itself rename anything here; Rebuild is what carries the
// change into the link entry.
TEST_F(Family, LinkNamesFollowTheCaptionAndThePlace) {
  TPortKP* p = addPort(3);
  TKP* a = addStation(p);
  TKP* b = addStation(p);
  a->Place = QStringLiteral("П1");
  b->Number = 2;
  b->Rebuild();
  a->Rebuild();
  EXPECT_EQ(p->GetLinkName(1), QStringLiteral("связь_1_КП_П1"));
  EXPECT_EQ(p->GetLinkName(2), QStringLiteral("связь_2_КП"));
  // Devices count from 1, and a position past the last one gives an empty name.
  EXPECT_EQ(p->GetLinkName(3), QString());
  EXPECT_EQ(defNames(p->LinkStatusList), (QStringList{"3_Порт.связь_1_КП_П1", "3_Порт.связь_2_КП"}));
}

// A device's link signal follows the device: a new address or place renames
// it, before and after a save and reopen, for stations and I/O modules alike,
// and the I/O-module port's two ТУ entries keep theirs while modules come. An
// access-port input that refers to one keeps it, and so does its saved position.
TEST_F(Family, LinkSignalsAreRenamedWithTheirDevicesAndReferencesStay) {
  // One change to the port and the state expected after it. referred[r] is the position in the
  // link list of the entry that access-port input r must still hold.
  struct Step {
    std::function<void(TPollingPort&)> act;  // empty: save and reopen
    QStringList links;                      // the link entries' names afterwards
    std::vector<int> referred;              // the entry each access-port input holds afterwards
  };
  struct Case {
    const char* what;
    // Builds the port with its first devices and returns it through the common base, so that the
    // same loop serves both kinds of port.
    std::function<TPollingPort*()> make;
    std::vector<Step> steps;  // the first has no act: its entries are the ones referred to
  };
  // n is the device's position from 1, number its new address. The values are captured by copy
  // because the step runs after this call has returned, and the device is looked up then, since a
  // reload in between replaces it.
  auto renumber = [](int n, uint8_t number) {
    return [=](TPollingPort& p) {
      p.Device(n)->Number = number;
      p.Device(n)->Rebuild();
    };
  };
  auto place = [](int n, const char* text) {
    return [=](TPollingPort& p) {
      p.Device(n)->Place = QString::fromUtf8(text);
      p.Device(n)->Rebuild();
    };
  };
  // AddRTUClick acts on the selected item, so the port is selected first.
  auto addModule = [this](int tag) {
    return [=, this](TPollingPort& p) {
      frame.SelectNode(p.Node);
      frame.AddRTUClick(tag);
    };
  };
  const QString tav7 = QStringLiteral("4_Порт.связь_7_ТАВ-24"), lur = QStringLiteral("4_Порт.связь_2_ЛУР-12"),
                work = QStringLiteral("4_Порт.Работа ТУ"), fault = QStringLiteral("4_Порт.Сбой ТУ");
  // The module port keeps its two ТУ entries behind the device entries. A third module is inserted
  // at position 2 and moves them from 2 and 3 to 3 and 4, so the expected positions change
  // although the inputs hold the same entries. The new module gets number 1, which the first gave
  // up when it became 7.
  const Case cases[] = {
      {"stations",
       [&]() -> TPollingPort* {
         TPortKP* p = addPort(3);
         addStation(p);
         addStation(p, 2);
         return p;
       },
       {{{}, {"3_Порт.связь_1_КП", "3_Порт.связь_2_КП"}, {0, 1}},
        {renumber(1, 5), {"3_Порт.связь_5_КП", "3_Порт.связь_2_КП"}, {0, 1}},
        {{}, {"3_Порт.связь_5_КП", "3_Порт.связь_2_КП"}, {0, 1}},
        {place(1, "П1"), {"3_Порт.связь_5_КП_П1", "3_Порт.связь_2_КП"}, {0, 1}},
        {renumber(2, 1), {"3_Порт.связь_5_КП_П1", "3_Порт.связь_1_КП"}, {0, 1}},
        {{}, {"3_Порт.связь_5_КП_П1", "3_Порт.связь_1_КП"}, {0, 1}}}},
      {"modules",
       [&]() -> TPollingPort* {
         frame.AddPortClick(TPortOrba::Tag);
         auto* p = dynamic_cast<TPortOrba*>(ctx.CurrentItem);
         // The port gets its number before the modules come, so that their first link names
         // already start with "4_Порт".
         p->SetPortNumber(4);
         frame.AddRTUClick(TTAV24::GroupTag);
         frame.AddRTUClick(TLUR12::GroupTag);
         return p;
       },
       {{{}, {"4_Порт.связь_1_ТАВ-24", lur, work, fault}, {0, 2, 3}},
        {renumber(1, 7), {tav7, lur, work, fault}, {0, 2, 3}},
        {{}, {tav7, lur, work, fault}, {0, 2, 3}},
        {addModule(TTAV24::GroupTag), {tav7, lur, "4_Порт.связь_1_ТАВ-24", work, fault}, {0, 3, 4}},
        {renumber(1, 8), {"4_Порт.связь_8_ТАВ-24", lur, "4_Порт.связь_1_ТАВ-24", work, fault}, {0, 3, 4}},
        {{}, {"4_Порт.связь_8_ТАВ-24", lur, "4_Порт.связь_1_ТАВ-24", work, fault}, {0, 3, 4}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPollingPort* p = c.make();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->LinkStatusList, nullptr);
    // Takes the way a user would: mark entries in the link list, open the access port's inputs,
    // then add the marked ones from the storage's ТС page. The marks are cleared afterwards so
    // that they do not stay set for later actions.
    for (int k : c.steps.front().referred) p->LinkStatusList->Row(k)->Selected = true;
    frame.SelectNode(alarmInputs()->Node);
    // The pk constants count from 1 and the pages from 0.
    ctx.Storage->ActivePage = pkTS - 1;
    ctx.Storage->AddSelectClick();
    for (int k : c.steps.front().referred) p->LinkStatusList->Row(k)->Selected = false;
    for (const Step& step : c.steps) {
      if (step.act) {
        // An empty act means save and reopen, except in the first step, which is recognised by its
        // address and merely checks the starting state.
        step.act(*p);
      } else if (&step != &c.steps.front()) {
        ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
        // Loading builds new objects, so p must be found again before its next use; the polling
        // port was added last and is the processor's last child.
        p = dynamic_cast<TPollingPort*>(proc()->lastChild()->data());
        ASSERT_NE(p, nullptr);
      }
      SCOPED_TRACE(step.links.join(' ').toStdString());
      EXPECT_EQ(names(p->LinkStatusList), step.links);
      EXPECT_EQ(defNames(p->LinkStatusList), step.links);
      // Input r must hold the very entry of the link list, not another one of the same name.
      for (size_t r = 0; r < step.referred.size(); ++r)
        EXPECT_EQ(alarmInputs()->Row(int(r)), p->LinkStatusList->Row(step.referred[r])) << r;
    }
    // The next case starts from an empty access port and no polling port.
    frame.SelectNode(p->Node);
    // The tree and the storage are shared by the cases. A port left over would add its entries to
    // the next one's surroundings, and inputs left over would shift the rows compared with
    // referred.
    frame.DeleteCurrent();
    frame.SelectNode(alarmInputs()->Node);
    ctx.Storage->DelAllClick();
  }
}

TEST_F(Family, DeletingTheLastStationRemovesTheListAndTheSavedPortHasNoDevices) {
  TPortKP* p = addPort(3);
  TKP* a = addStation(p);
  frame.SelectNode(a->Node);
  frame.DeleteCurrent();
  EXPECT_EQ(p->Node->count(), 0);
  EXPECT_EQ(p->LinkStatusList, nullptr);
  // Field 1 is the port's number and field 20 its device count. With no board attached and no
  // devices there is neither a board field nor a list group.
  EXPECT_EQ(save(*p), group(112, {field(48, {1}), field(1, {3}), field(20, {0})}));
}

TEST_F(Family, Group112HoldsTheBoardTheLinkListAndTheStationsInOrder) {
  TPortKP* p = addPort(4);
  TBlock* com = comBoard(0);
  ASSERT_NE(com, nullptr);
  ASSERT_TRUE(p->AttachFromCombo(1, com));
  TKP* a = addStation(p);
  TKP* b = addStation(p);
  b->Number = 2;
  b->Rebuild();

  // The expected list is put together by hand: the number of entries as a 16-bit little-endian
  // value, the two names, then one byte for each entry.
  const Bytes list = group(211, {field(48, {1}), field(13, u16le(2)),
                                 field(41, names65({"4_Порт.связь_1_КП", "4_Порт.связь_2_КП"})), field(78, {0, 0})});
  // Each station is written alone at the start of the image and its bytes up to Pos are copied
  // out. The copy has to come before the next StartWrite, because the second station is written
  // over the same buffer.
  ctx.config.StartWrite(0, 1 << 18);
  a->SaveConfig();
  const Bytes stationA(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  ctx.config.StartWrite(0, 1 << 18);
  b->SaveConfig();
  const Bytes stationB(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  // The order is part of the format: settings, board number, link list, then the stations as they
  // stand in the tree.
  EXPECT_EQ(save(*p), group(112, {field(48, {1}), field(1, {4}), field(20, {2}), field(30, {com->Number}), list,
                                      stationA, stationB}));
}

TEST_F(Family, RoundTripKeepsStationsBoardAndARenamedLinkSignal) {
  TPortKP* p = addPort(3);
  TBlock* com = comBoard(1);
  p->AttachFromCombo(1, com);
  TKP* a = addStation(p);
  TKP* b = addStation(p);
  a->SignalCounts[TKP::ciTS] = 2;
  a->Rebuild();
  b->Number = 7;
  b->Place = QStringLiteral("Щит");
  b->Rebuild();
  // Sets the name alone, as a user's renaming does; the default name stays and goes on following
  // the device.
  p->LinkStatusList->Row(1)->Name = QStringLiteral("3_Порт.Связь со щитом");
  // Taken before the reload to show that loading neither doubles nor loses storage entries.
  const int tsBefore = storage(pkTS)->Count;

  ASSERT_TRUE(saveAndLoad());
  TPortKP* q = kpPort(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_КП", "7_КП"}));
  // The board is looked up again, since the link must lead to the board of the reloaded tree.
  EXPECT_EQ(q->LinkedBlock, comBoard(1));
  EXPECT_EQ(q->DeviceCount, 2);
  EXPECT_EQ(names(q->LinkStatusList), (QStringList{"3_Порт.связь_1_КП", "3_Порт.Связь со щитом"}));
  // The default name is made from the loaded number 7 and place "Щит", while the name the user
  // gave is kept beside it.
  EXPECT_EQ(defNames(q->LinkStatusList), (QStringList{"3_Порт.связь_1_КП", "3_Порт.связь_7_КП_Щит"}));
  auto* a2 = dynamic_cast<TKP*>(q->Device(1));
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(defNames(a2->ListTS), (QStringList{"3_Порт.1_КП.Пр1", "3_Порт.1_КП.Пр2"}));
  EXPECT_EQ(storage(pkTS)->Count, tsBefore);
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();

  // Showing the port again changes nothing of the loaded names.
  frame.SelectNode(q->Node);
  EXPECT_EQ(names(q->LinkStatusList), (QStringList{"3_Порт.связь_1_КП", "3_Порт.Связь со щитом"}));
}

TEST_F(Family, RenumberingThePortRenamesEveryDeviceAndLinkEntry) {
  TPortKP* p = addPort(3);
  TKP* a = addStation(p);
  a->SignalCounts[TKP::ciTS] = 2;
  a->Rebuild();
  // A user's name that still starts with the port's prefix: renumbering must change the prefix and
  // leave "Насос" alone.
  a->ListTS->Row(1)->Name = QStringLiteral("3_Порт.1_КП.Насос");
  addStation(p);

  p->SetPortNumber(4);
  EXPECT_EQ(p->Node->text(), QStringLiteral("4_Порт опроса КП"));
  EXPECT_EQ(a->PortPrefix, QStringLiteral("4_Порт"));
  EXPECT_EQ(defNames(a->ListTS), (QStringList{"4_Порт.1_КП.Пр1", "4_Порт.1_КП.Пр2"}));
  EXPECT_EQ(names(a->ListTS), (QStringList{"4_Порт.1_КП.Пр1", "4_Порт.1_КП.Насос"}));
  // Both stations still have number 1, so their entries share a name. Duplicates are allowed, and
  // each device keeps an entry of its own.
  EXPECT_EQ(defNames(p->LinkStatusList), (QStringList{"4_Порт.связь_1_КП", "4_Порт.связь_1_КП"}));
}

TEST_F(Family, ADropOntoAnotherPortRebuildsBothListsAndTheMovedPrefix) {
  TPortKP* p = addPort(3);
  TPortKP* q = addPort(4);
  TKP* a = addStation(p);
  TKP* b = addStation(p);
  b->Number = 2;
  b->SignalCounts[TKP::ciTS] = 1;
  b->Rebuild();
  TKP* c = addStation(q);
  ASSERT_TRUE(frame.DragAccept(b->Node, c->Node));

  // The dropped station takes the place in front of the one it lands on, and the link list of the
  // new port follows that order.
  frame.Drop(b->Node, c->Node);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "1_КП"}));
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "2_КП", "1_КП"}));
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"3_Порт.связь_1_КП"});
  EXPECT_EQ(defNames(q->LinkStatusList), (QStringList{"4_Порт.связь_2_КП", "4_Порт.связь_1_КП"}));
  // The station is moved, not copied: the old pointer stays valid and reports its new port and
  // prefix.
  EXPECT_EQ(b->PortPrefix, QStringLiteral("4_Порт"));
  EXPECT_EQ(defNames(b->ListTS), QStringList{"4_Порт.2_КП.Пр1"});
  EXPECT_EQ(a->Port(), p);
  EXPECT_EQ(b->Port(), q);
}

TEST_F(Family, The256thDeviceIsRefusedAndNoDropGoesPastTheLimit) {
  TPortKP* p = addPort(3);
  frame.SelectNode(p->Node);
  // Calls the port directly, with the device kind as index 0. All 255 must be accepted without a
  // message before the limit is tried.
  for (int i = 0; i < TPollingPort::MaxDevices; ++i) p->AddDevice(0);
  EXPECT_EQ(p->DeviceCount, 255);
  EXPECT_TRUE(boxes.errors().isEmpty());

  // Adding and duplicating are two ways to a 256th device. Both are refused with the same message,
  // hence two errors, and the count stays at 255.
  p->AddDevice(0);
  frame.SelectNode(p->Device(1)->Node);
  frame.DubblePCClick();
  EXPECT_EQ(p->Devices().size(), 255u);
  EXPECT_EQ(boxes.errors(), QStringList(2, QStringLiteral("К порту 3_Порт опроса КП нельзя подключить больше 255 устройств.")));

  TPortKP* q = addPort(4);
  TKP* other = addStation(q);
  // A move from another port is refused when the drop is offered, so nothing has to be undone.
  EXPECT_FALSE(frame.DragAccept(other->Node, p->Device(1)->Node));
  EXPECT_EQ(p->LinkStatusList->Count, 255);
}

TEST_F(Family, AMiddleDeviceOfANewerVersionLeavesTheOthersLoaded) {
  TPortKP* p = addPort(3);
  for (int n : {1, 2, 3}) {
    // The station's number is also its count of ТУ signals, so the third station can be recognised
    // by its three names after loading.
    TKP* s = addStation(p);
    s->Number = uint8_t(n);
    s->SignalCounts[TKP::ciTU] = uint16_t(n);
    s->Rebuild();
  }
  TPortKP* next = addPort(5);
  addStation(next);

  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const std::vector<int> stations = img.groups(206);
    // Three stations of the first port and one of the second, in file order. A failed ASSERT here
    // leaves the lambda alone, not the whole test.
    ASSERT_EQ(stations.size(), 4u);
    // Field 48 is the version; raising it from 1 to 2 in the second station makes that group newer
    // than the loader knows.
    img.data()[img.field(stations[1], 48)] = 2;
  }));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия КП")});
  TPortKP* q = kpPort(0);
  ASSERT_NE(q, nullptr);
  // The refused station keeps its place with default settings, which is why a second "1_КП" stands
  // in the middle. Its neighbours are read in full.
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_КП", "1_КП", "3_КП"}));
  auto* third = dynamic_cast<TKP*>(q->Device(3));
  EXPECT_EQ(defNames(third->ListTU), (QStringList{"3_Порт.3_КП.Пр1", "3_Порт.3_КП.Пр2", "3_Порт.3_КП.Пр3"}));
  EXPECT_EQ(children(kpPort(1)->Node), (QStringList{"ТС", "1_КП"}));
  EXPECT_FALSE(ctx.config.Damaged());
}

TEST_F(Family, ACountAboveTheGroupsPresentTakesNothingFromTheNextPort) {
  TPortKP* p = addPort(3);
  addStation(p);
  addStation(p, 2);
  TPortKP* next = addPort(5);
  addStation(next, 9);

  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int port = img.groups(112).at(0);
    // Claims 200 devices where 2 are stored. Loading must end with the port's own group; going by
    // the count it would run on into the station of port 5.
    img.data()[img.field(port, 20)] = 200;
  }));
  TPortKP* q = kpPort(0);
  EXPECT_EQ(q->DeviceCount, 2);
  EXPECT_EQ(q->LinkStatusList->Count, 2);
  EXPECT_EQ(children(kpPort(1)->Node), (QStringList{"ТС", "9_КП"}));
  EXPECT_EQ(defNames(kpPort(1)->LinkStatusList), QStringList{"5_Порт.связь_9_КП"});
  // Nothing of the file is left unread.
  EXPECT_FALSE(ctx.config.Skipped());
}

TEST_F(Family, AGroupOfAnotherKindIsPassedOverAndTheListFollowsTheDevices) {
  TPortKP* p = addPort(3);
  addStation(p);
  addStation(p, 2);
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int first = img.groups(206).at(0);
    // The tag stands two bytes into the group. Its length is left as it was, so the loader can
    // still step over the unknown group and find the second station.
    img.data()[first + 2] = 99;  // the first station's tag
  }));
  TPortKP* q = kpPort(0);
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "2_КП"}));
  EXPECT_EQ(q->DeviceCount, 1);
  // The stored list names both stations. The entry of the one not loaded must go, and the
  // remaining station must not inherit its name.
  EXPECT_EQ(defNames(q->LinkStatusList), QStringList{"3_Порт.связь_2_КП"});
  // Saving this over the file would lose the group: the load says so.
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("3_Порт опроса КП: устройства из файла не загружены (1).")});
}

TEST_F(Family, DevicesBeyondTheCountAreLeftAndSaidSoOnce) {
  TPortKP* p = addPort(3);
  for (uint8_t n : {1, 2, 3}) addStation(p, n);
  TPortKP* next = addPort(5);
  addStation(next, 9);

  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int port = img.groups(112).at(0);
    // The count is lowered from 3 to 1, so two station groups remain unread; the message gives
    // their number, 2, once for both.
    img.data()[img.field(port, 20)] = 1;
  }));
  TPortKP* q = kpPort(0);
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_КП"}));
  EXPECT_EQ(defNames(q->LinkStatusList), QStringList{"3_Порт.связь_1_КП"});
  // The groups left over in the first port must not disturb the reading of the next one.
  EXPECT_EQ(children(kpPort(1)->Node), (QStringList{"ТС", "9_КП"}));
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("3_Порт опроса КП: устройства из файла не загружены (2).")});
}

// A stored link-status list shorter than the devices (a file of another
// writer): the entries it lacks are named as a new device's entry is, and
// keep that name through a later station and the next save.
TEST_F(Family, LinkEntriesTheStoredListLacksAreNamedLikeANewDevicesEntry) {
  TPortKP* p = addPort(3);
  for (uint8_t n : {1, 2, 3}) addStation(p, n);
  // A user's name in the first entry shows that the names the file does hold are still used.
  p->LinkStatusList->Row(0)->Name = QStringLiteral("3_Порт.Связь с КП 1");

  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int port = img.groups(112).at(0);
    int list = -1;
    // Takes the first list group behind the start of the port, which is its link list because that
    // is written ahead of the stations.
    for (int g : img.groups(211))
      if (list < 0 && g > port) list = g;
    ASSERT_GT(list, port);
    // Puts a list of one entry in place of the stored three, while the port's device count still
    // says 3.
    img.splice(list, img.length(list),
               group(211, {field(48, {1}), field(13, u16le(1)), field(41, names65({"3_Порт.Связь с КП 1"})),
                           field(78, {0})}));
  }));
  TPortKP* q = kpPort(0);
  const QStringList expected{"3_Порт.Связь с КП 1", "3_Порт.связь_2_КП", "3_Порт.связь_3_КП"};
  EXPECT_EQ(names(q->LinkStatusList), expected);
  EXPECT_EQ(defNames(q->LinkStatusList), (QStringList{"3_Порт.связь_1_КП", "3_Порт.связь_2_КП", "3_Порт.связь_3_КП"}));
  EXPECT_FALSE(ctx.config.Skipped());

  // A further station and another save must neither rename the filled-in entries nor move them.
  addStation(q, 4);
  ASSERT_TRUE(saveAndLoad());
  EXPECT_EQ(names(kpPort(0)->LinkStatusList), expected + QStringList{"3_Порт.связь_4_КП"});
}

TEST_F(Family, ANewerPortIsRefusedWithItsDefaults) {
  addStation(addPort(3));
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int port = img.groups(112).at(0);
    img.data()[img.field(port, 48)] = 2;
  }));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия опроса КП")});
  // The port itself stays in the tree, but nothing of its group is taken over: no station, and the
  // default number 2 instead of the saved 3.
  TPortKP* q = kpPort(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Node->count(), 0);
  EXPECT_EQ(q->Number, 2);
}

// A device group that holds lists but none of its settings loads as a
// device of its kind with its defaults, which have no list of that kind: the
// list and its names are not kept, and the load says so. Every polling port.
TEST_F(Family, ListsADeviceHasNoPlaceForAreSaid) {
  struct Case {
    int port, device;
    uint16_t list, countTag;  // a list kind the device's defaults do not have
  };
  // Each list kind goes with its own count field: 211 with 13, 212 with 15, 213 with 14. A wrong
  // pair would no longer describe a list with one entry.
  const Case cases[] = {
      {112, 206, 211, 13}, {115, 208, 211, 13}, {102, 202, 211, 13}, {129, 202, 211, 13}, {106, 216, 213, 14},
      {118, 217, 213, 14}, {135, 233, 213, 14}, {125, 221, 212, 15}, {125, 222, 213, 14}, {125, 229, 213, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The same number serves as the tag for adding the port and as the tag of its group in the
    // image below.
    frame.AddPortClick(c.port);
    auto* p = dynamic_cast<TPollingPort*>(ctx.CurrentItem);
    ASSERT_NE(p, nullptr);
    // Drops earlier messages, so that the single one expected below can come from the load alone.
    boxes.reset();
    const Bytes list = group(c.list, {field(48, {1}), field(c.countTag, u16le(1)),
                                      field(41, names65({QStringLiteral("Щит.Авария")}))});
    const Bytes link = group(211, {field(48, {1}), field(13, u16le(1)), field(41, names65({QStringLiteral("связь")})),
                                   field(78, {0})});
    // The device group holds nothing but the list: no version, number or signal counts. The link
    // list in front of it is valid, so the one list reported is the device's.
    load(*p, group(uint16_t(c.port), {field(48, {1}), field(1, {3}), field(20, {1}), link, group(uint16_t(c.device), {list})}));
    ASSERT_EQ(p->DeviceCount, 1);
    EXPECT_TRUE(ctx.config.Skipped());
    // Said once, with the port and the device (a Modbus TCP device takes its number from its address later).
    ASSERT_EQ(boxes.errors().size(), 1);
    EXPECT_TRUE(boxes.errors()[0].startsWith(p->Node->text() + QStringLiteral(", "))) << boxes.errors()[0].toStdString();
    // The device's name in the middle differs from kind to kind, so the beginning and the end of
    // the message are checked.
    EXPECT_TRUE(boxes.errors()[0].endsWith(QStringLiteral(": списки сигналов из файла не загружены (1).")));
  }
}

// The link-status list is no device: a count of 0 in front of two stations
// leaves out two devices, and the list alone is said as the list.
TEST_F(Family, TheLinkListIsNotCountedAsADeviceLeftOut) {
  TPortKP* p = addPort(3);
  addStation(p);
  addStation(p, 2);
  // Sets the device count to 0 but leaves the link list and both stations in the file. Counting
  // groups instead of devices would report 3.
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) { img.data()[img.field(img.groups(112).at(0), 20)] = 0; }));
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("3_Порт опроса КП: устройства из файла не загружены (2).")});

  TPortKP* q = addPort(4);
  boxes.reset();
  const Bytes link = group(211, {field(48, {1}), field(13, u16le(1)), field(41, names65({QStringLiteral("связь")})),
                                 field(78, {0})});
  // Here the link list is the only thing without a place, so the message names the list and gives
  // no number of devices.
  load(*q, group(112, {field(48, {1}), field(1, {4}), field(20, {0}), link}));
  EXPECT_TRUE(ctx.config.Skipped());
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("4_Порт опроса КП: список связи из файла не загружен.")});
}
