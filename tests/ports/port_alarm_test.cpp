// The access and alarm port: where the model puts it, its record group, its
// lists and the reading of the last key from the controller.
#include "link/controller_link.h"
#include "model/records_bytes.h"
#include "ports_fixture.h"
#include "support/controller_sim.h"
#include "support/sim_link.h"

#include <QByteArray>

namespace {

// Works on the access port the model already holds. port() dereferences alarm() unchecked, so a
// test that may have removed the port, as the type-change test does, has to look at alarm()
// itself.
class AlarmPort : public PortsTest {
protected:
  TPortAlarm& port() { return *alarm(); }
  // Puts n board signals into "Входы", as the storage panel does.
  void addInputs(const std::vector<int>& diRows) {
    // The selected node decides which list AddSelectClick fills, so it is chosen before the rows
    // are marked. The marks are taken off at the end; otherwise a second addInputs in the same
    // test would offer the earlier rows again.
    frame.SelectNode(port().InputList->Node);
    ctx.Storage->ActivePage = 0;
    for (int r : diRows) diList()->Row(r)->Selected = true;
    ctx.Storage->AddSelectClick();
    for (int r : diRows) diList()->Row(r)->Selected = false;
  }
  // A group 123 of only what `fill` writes, then loaded into the port.
  void loadCrafted(const std::function<void(TConfig&)>& fill) {
    // Writing starts at position 0 with the group itself, so the HeaderSize bytes skipped by
    // StartRead are the group's own header and LoadConfig begins inside the group. The end is
    // taken from Pos before the switch to reading. fill runs between BeginItem and EndGroup, which
    // makes all it writes the body of a version 1 record.
    TConfig& c = ctx.config;
    c.StartWrite(0, 1 << 16);
    const int start = c.BeginItem(123, 1);
    fill(c);
    c.EndGroup(start);
    const int end = c.Pos;
    c.StartRead(TConfig::HeaderSize, end);
    port().LoadConfig();
  }
};

}  // namespace

TEST_F(AlarmPort, ModelPutsItSecondWithItsFourLists) {
  ASSERT_NE(alarm(), nullptr);
  EXPECT_EQ(proc()->child(1)->text(), QStringLiteral("1_Порт доступа"));
  EXPECT_EQ(port().TypeId, 123);
  EXPECT_EQ(port().Number, 1);
  EXPECT_EQ(port().InterfaceMask, ifAlarm);
  EXPECT_EQ(proc()->child(1)->imageIndex(), 30);
  EXPECT_EQ(children(port().Node), (QStringList{"Входы", "ТС", "ТУ", "МТС"}));
  EXPECT_EQ(port().InputList->ListMode, lmReference);
  EXPECT_EQ(port().InputList->Count, 0);
  ASSERT_EQ(port().ListTS->Count, 3);
  EXPECT_EQ(port().ListTS->Row(0)->DefName, QStringLiteral("Порт доступа.Постановка на сигнализацию"));
  EXPECT_EQ(port().ListTS->Row(2)->Name, QStringLiteral("Порт доступа.Срабатывание сигнализации"));
  EXPECT_EQ(port().ListTU->Row(0)->DefName, QStringLiteral("Порт доступа.Работа"));
  EXPECT_EQ(port().ListMTS->Row(0)->DefName, QStringLiteral("Порт доступа.Код ключа"));
  // Its own signals reach the storage behind the boards' ones.
  EXPECT_EQ(storage(pkTS)->Count, diList()->Count + 3);
  // The rows are compared as pointers: the storage refers to the port's own TParam and holds no
  // copy of it.
  EXPECT_EQ(storage(pkTU)->Row(storage(pkTU)->Count - 1), port().ListTU->Row(0));
  EXPECT_EQ(storage(pkMTS)->Count, 1);
  EXPECT_EQ(port().GetParamAddress(0), QStringLiteral("1"));
  EXPECT_EQ(port().GetParamAddress(11), QStringLiteral("12"));
  EXPECT_EQ(port().GetParamAddress(12), QString());
}

TEST_F(AlarmPort, TypeChangesInsertAndRemoveIt) {
  struct Case {
    uint8_t type;
    bool present;
  };
  for (const Case& c : {Case{25, false}, Case{21, true}, Case{25, false}, Case{18, true}}) {
    setType(c.type);
    EXPECT_EQ(alarm() != nullptr, c.present) << int(c.type);
    EXPECT_EQ(proc()->child(0)->text(), QStringLiteral("0_Порт_IP")) << int(c.type);
  }
  // With another port in place, the access port goes in before it.
  setType(25);
  frame.PendingTag = 102;
  frame.AddPort();
  // P102 is added while the access port is absent. When type 18 brings that port back it takes
  // place 1, and P102 has to be labelled 2.
  setType(18);
  EXPECT_EQ(children(proc()), (QStringList{"0_Порт_IP", "1_Порт доступа", "2_Порт P102"}));
}

TEST_F(AlarmPort, SavedAndLoadedWithKeysInputsAndTheCommandsLinks) {
  port().AlarmTime = 120;
  // The expected bits fit input - 1 + 12 * second argument: ActivationBit(3, 1) is 3 - 1 + 12 = 14
  // and ActivationBit(12, 0) is 12 - 1 = 11.
  port().AlarmActivation = 1u << TPortAlarm::ActivationBit(3, 1) | 1u << TPortAlarm::ActivationBit(12, 0);
  port().KeyCount = 3;
  port().Keys[0] = 1;
  port().Keys[1] = 9999999999LL;
  port().Keys[2] = 67305985;
  addInputs({0, 4});
  ASSERT_EQ(port().InputList->Count, 2);
  port().ListTS->Row(1)->Name = QStringLiteral("Порт доступа.Сирена");
  // The command is blocked by board input 7 when switched on.
  TParam* work = port().ListTU->Row(0);
  work->BlockOn = diList()->Row(6);
  // Assigning BlockOn does not count the reference, hence the separate AddRef. Without it the
  // signal's count would be one lower than the number of its holders.
  work->BlockOn->AddRef();

  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  TPortAlarm& p = port();
  EXPECT_EQ(p.AlarmTime, 120);
  EXPECT_EQ(p.AlarmActivation, 1u << 14 | 1u << 11);
  ASSERT_EQ(p.KeyCount, 3);
  EXPECT_EQ(p.Keys[1], 9999999999LL);
  EXPECT_EQ(p.Keys[2], 67305985);
  // Two inputs went in and twelve rows come back, because the record stores one position for each
  // of the twelve inputs, with -1 for an empty one. InputHasSignal counts from 1 while Row counts
  // from 0: input 2 is Row(1), and input 3 is the first empty one.
  ASSERT_EQ(p.InputList->Count, 12);
  EXPECT_EQ(p.InputList->Row(0), diList()->Row(0));
  EXPECT_EQ(p.InputList->Row(1), diList()->Row(4));
  EXPECT_FALSE(p.InputHasSignal(3));  // inputs without a signal stay empty placeholders
  EXPECT_TRUE(p.InputHasSignal(2));
  EXPECT_FALSE(p.InputList->NeedsBinding);
  EXPECT_EQ(p.ListTS->Row(1)->Name, QStringLiteral("Порт доступа.Сирена"));
  ASSERT_NE(p.ListTU->Row(0), nullptr);
  EXPECT_EQ(p.ListTU->Row(0)->BlockOn, diList()->Row(6));
  EXPECT_EQ(p.ListTU->Row(0)->BlockOff, nullptr);
  EXPECT_FALSE(p.ListTU->NeedsBinding);
}

TEST_F(AlarmPort, GroupBytesInFieldOrder) {
  port().AlarmTime = 0x1234;
  port().AlarmActivation = 0x00ABCDEF;
  port().KeyCount = 2;
  port().Keys[0] = 0x0102030405060708LL;
  port().Keys[1] = -2;
  addInputs({0, 4});
  port().ListTS->Row(1)->Inversion = 4;
  frame.RebuildStorage();
  ctx.config.StartWrite(0, 1 << 16);
  port().SaveConfig();
  const Bytes bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);

  const Bytes keys = {8, 7, 6, 5, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes inputs = i16s({0, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
  // Each group opens with field 48, its version. The nested groups are ТС, ТУ and МТС in that
  // order, with row counts in fields 13, 15 and 99. Field 78 holds one byte for each ТС row, so
  // Inversion 4 on row 1 gives {0, 4, 0}.
  const Bytes expected = group(
      123,
      {field(48, {1}), field(1, {1}), field(45, {0xEF, 0xCD, 0xAB, 0x00}), field(19, u16le(0x1234)), field(20, {2}),
       field(44, keys), field(102, inputs),
       group(211, {field(48, {1}), field(13, u16le(3)),
                   field(41, names65({QStringLiteral("Порт доступа.Постановка на сигнализацию"),
                                      QStringLiteral("Порт доступа.Работа оповещателя"),
                                      QStringLiteral("Порт доступа.Срабатывание сигнализации")})),
                   field(78, {0, 4, 0})}),
       group(212, {field(48, {1}), field(15, u16le(1)), field(41, names65({QStringLiteral("Порт доступа.Работа")}))}),
       group(219,
             {field(48, {1}), field(99, u16le(1)), field(41, names65({QStringLiteral("Порт доступа.Код ключа")}))})});
  EXPECT_EQ(bytes, expected);
}

TEST_F(AlarmPort, CraftedKeyCountsReadNoMoreThanTheTableAndTheFieldHold) {
  // A count above the keys present counts those; keys present beyond the
  // count or the table are said.
  struct Case {
    uint8_t count;
    int keysInField;
    int expected;
    const char* error;
  };
  // KeyCount becomes the smallest of the stored count, the keys in the field and the table's 50.
  // For {60, 50} that is 50 and nothing is lost; for {2, 5} it is 2, and the three keys left out
  // cause the message and set Skipped.
  for (const Case& k : {Case{200, 200, 50, "Порт доступа: ключей записано 200, загружено 50."},
                        Case{60, 50, 50, nullptr}, Case{5, 2, 2, nullptr},
                        Case{2, 5, 2, "Порт доступа: ключей записано 5, загружено 2."}, Case{3, 3, 3, nullptr},
                        Case{4, 0, 0, nullptr}}) {
    SCOPED_TRACE(int(k.count));
    boxes.reset();
    // No case stores -1, so a slot the load did not touch would be noticed. The slot behind the
    // last loaded key has to read 0; with 50 keys there is no such slot, which is why that check
    // is guarded by MaxKeys.
    port().Keys.fill(-1);
    loadCrafted([&](TConfig& c) {
      c.Write<uint8_t>(20, k.count);
      std::vector<int64_t> keys(size_t(k.keysInField));
      for (int i = 0; i < k.keysInField; ++i) keys[size_t(i)] = 1000 + i;
      if (k.keysInField) c.WriteField(44, uint32_t(keys.size() * 8), keys.data());
    });
    EXPECT_EQ(port().KeyCount, k.expected);
    if (k.expected) {
      EXPECT_EQ(port().Keys[size_t(k.expected - 1)], 1000 + k.expected - 1);
    }
    if (k.expected < TPortAlarm::MaxKeys) {
      EXPECT_EQ(port().Keys[size_t(k.expected)], 0);
    }
    EXPECT_EQ(boxes.errors(), k.error ? QStringList{QString::fromUtf8(k.error)} : QStringList());
    EXPECT_EQ(ctx.config.Skipped(), k.error != nullptr);
  }
}

TEST_F(AlarmPort, ImageWithoutInputsAndTsGroupBindsFirstTwelveAndStillLoadsTheOthers) {
  port().ListTU->Row(0)->Name = QStringLiteral("Порт доступа.Замок");
  port().ListMTS->Row(0)->Name = QStringLiteral("Порт доступа.Ключ");
  loadCrafted([&](TConfig&) {
    // Both lists are saved under the new names and only then are the names in memory cleared.
    // loadCrafted calls this before LoadConfig, so the names found afterwards can only come from
    // the image.
    port().ListTU->SaveConfig();
    port().ListMTS->SaveConfig();
    port().ListTU->Row(0)->Name.clear();
    port().ListMTS->Row(0)->Name.clear();
  });
  EXPECT_TRUE(boxes.errors().isEmpty());
  EXPECT_EQ(port().ListTU->Row(0)->Name, QStringLiteral("Порт доступа.Замок"));
  EXPECT_EQ(port().ListMTS->Row(0)->Name, QStringLiteral("Порт доступа.Ключ"));
  // ResolveParams binds the inputs to rows of the ТС storage, so the storage is rebuilt first.
  // With no inputs field in the image, input i gets row i.
  frame.RebuildStorage();
  port().ResolveParams();
  ASSERT_EQ(port().InputList->Count, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(port().InputList->Row(i), storage(pkTS)->Row(i)) << i;
}

TEST_F(AlarmPort, NewerVersionKeepsEverything) {
  port().KeyCount = 2;
  TConfig& c = ctx.config;
  c.StartWrite(0, 4096);
  const int start = c.BeginItem(123, 2);
  // A count of 0 that must not be applied: the newer record is refused before its fields take
  // effect, so KeyCount stays 2.
  c.Write<uint8_t>(20, 0);
  c.EndGroup(start);
  c.StartRead(TConfig::HeaderSize, c.Pos);
  port().LoadConfig();
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия Порт доступа")});
  EXPECT_EQ(port().KeyCount, 2);
  EXPECT_FALSE(port().InputList->NeedsBinding);
}

TEST_F(AlarmPort, InputsBeyondTheTwelfthAreRefused) {
  std::vector<int> all;
  for (int i = 0; i < diList()->Count; ++i) all.push_back(i);
  addInputs(all);  // 12 board inputs: fits
  EXPECT_EQ(port().InputList->Count, 12);
  EXPECT_TRUE(boxes.errors().isEmpty());
  // One more, from the port's own ТС.
  port().ListTS->Row(0)->Selected = true;
  // Three ways of adding are tried on a full list: AddSelectClick, AddFreeClick and
  // InsertSelectedAt. Each is refused with its own message, and the signal's RefCount of 1 at the
  // end shows that no refused attempt kept a reference.
  ctx.Storage->AddSelectClick();
  EXPECT_EQ(port().InputList->Count, 12);
  EXPECT_EQ(ctx.Storage->AddFreeClick(0), -1);
  EXPECT_EQ(port().InputList->Count, 12);
  ctx.Storage->InsertSelectedAt(0);
  EXPECT_EQ(port().InputList->Count, 12);
  const QString refusal = QStringLiteral("Список Входы вмещает не более 12 строк: лишние не добавлены.");
  EXPECT_EQ(boxes.errors(), (QStringList{refusal, refusal, refusal}));
  EXPECT_EQ(port().ListTS->Row(0)->RefCount, 1u);
}

TEST_F(AlarmPort, ReopenedWithThreeInputsTakesAFourthOnInputFour) {
  addInputs({0, 1, 2});
  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  ASSERT_EQ(port().InputList->Count, 12);  // nine empty placeholders behind the three
  addInputs({7});
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(port().InputList->Count, 12);
  // The signal goes into the first empty placeholder, Row(3). Appending it would make a thirteenth
  // row, which the list refuses.
  EXPECT_EQ(port().InputList->Row(3), diList()->Row(7));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(port().InputList->Row(i), diList()->Row(i)) << i;
  EXPECT_TRUE(port().InputHasSignal(4));
  EXPECT_FALSE(port().InputHasSignal(5));
  // And it is saved as input 4.
  ASSERT_TRUE(saveAndLoad());
  EXPECT_EQ(port().InputList->Row(3), diList()->Row(7));
}

TEST_F(AlarmPort, ReopenedInputsAreAllDeletedAndTheirSignalsFreed) {
  addInputs({0, 1, 2});
  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  ASSERT_EQ(port().InputList->Count, 12);
  frame.SelectNode(port().InputList->Node);
  ctx.Storage->DelAllClick();
  EXPECT_EQ(port().InputList->Count, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(diList()->Row(i)->RefCount, 1u) << i;
  // An emptied list has to come back empty. It must not be taken for an image without the inputs
  // field, which binds the first twelve signals.
  ASSERT_TRUE(saveAndLoad());
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(port().InputHasSignal(i)) << i;
}

TEST_F(AlarmPort, NewConfigurationHasTheDefaults) {
  port().AlarmTime = 5;
  port().AlarmActivation = 7;
  port().KeyCount = 4;
  port().SetDefaults();
  EXPECT_EQ(port().AlarmTime, 60);
  EXPECT_EQ(port().AlarmActivation, 0u);
  EXPECT_EQ(port().KeyCount, 0);
}

// --- the last key, against the simulated controller --------------------------

namespace {

class LastKey : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ConnectLinkToSim(link, sim));
  }

  // Declaration order matters: boxes takes the address of rec and link is built on boxes, so each
  // has to be constructed after the one it uses and destroyed before it.
  RecordingBoxes rec;
  Boxes boxes{&rec, QStringLiteral("Velto")};
  ControllerLink link{boxes};
  ControllerSim sim;
};

}  // namespace

TEST_F(LastKey, ReadsFourBytesAt161WithTheDigestAndClosesTheLink) {
  sim.users.insert(QStringLiteral("admin"), QStringLiteral("xyz"));
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");
  // The 161 zero bytes put the key at address 161. Its bytes 01 02 03 04 are read with the lowest
  // first, as 0x04030201 = 67305985.
  sim.memory.insert(0, QByteArray(161, '\0') + QByteArray::fromHex("01020304"));
  const std::optional<uint32_t> key = ReadLastKey(link, boxes);
  ASSERT_TRUE(key.has_value()) << rec.errors().join('|').toStdString();
  EXPECT_EQ(*key, 67305985u);
  EXPECT_FALSE(link.IsOpen());
  ASSERT_EQ(sim.frames.size(), 1);
  const uint32_t digest = ControllerSim::DigestOf(QStringLiteral("admin"), QStringLiteral("xyz"));
  // In the request a1 is 161 and 04 the number of bytes to read; the digest follows in the host's
  // byte order. The leading 0a that Frame adds equals the ten bytes passed to it, six plus four.
  const QByteArray request =
      ControllerSim::Frame(QByteArray::fromHex("80a100000004") + QByteArray(reinterpret_cast<const char*>(&digest), 4));
  EXPECT_EQ(sim.frames[0].left(7).toHex(), QByteArray("0a80a100000004"));
  EXPECT_EQ(sim.frames[0].toHex(), request.toHex());
  EXPECT_TRUE(rec.errors().isEmpty());
}

TEST_F(LastKey, RefusalAndFailedOpenAreReported) {
  sim.faults.memoryRefused = true;
  EXPECT_FALSE(ReadLastKey(link, boxes).has_value());
  ASSERT_EQ(rec.errors().size(), 2);
  EXPECT_TRUE(rec.errors()[0].startsWith(QStringLiteral("Ошибка чтения. ")));
  EXPECT_EQ(rec.errors()[1], QStringLiteral("Ошибка чтения"));
  EXPECT_FALSE(link.IsOpen());

  rec.reset();
  link.Settings().DestIP = {};
  EXPECT_FALSE(ReadLastKey(link, boxes).has_value());
  EXPECT_EQ(rec.errors(), QStringList{QStringLiteral("Ошибка при инициализации порта\rНе задан IP адрес RTU (0.0.0.0).")});

  rec.reset();
  // DestIP is still empty from the step before, so opening fails again; with ReportLinkErrors off
  // the failure shows only in the empty result.
  link.ReportLinkErrors = false;
  EXPECT_FALSE(ReadLastKey(link, boxes).has_value());
  EXPECT_TRUE(rec.errors().isEmpty());
}
