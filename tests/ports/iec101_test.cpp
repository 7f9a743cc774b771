// Base addresses, format blocks with the older single-byte fields, the table
// rules and the permission word of the IEC 870-5-101/104 items.
#include "model/boxes.h"
#include "model/config.h"
#include "model/image_buffer.h"
#include "model/records_bytes.h"
#include "ports/iec101.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Iec : public ::testing::Test {
protected:
  // The order of these members matters: C++ constructs them as declared, boxes takes the address
  // of driver, and cfg is built from image and boxes.
  RecordingBoxes driver;
  Boxes boxes{&driver, QStringLiteral("Velto")};
  ImageBuffer image;
  TConfig cfg{image, boxes};

  void startWrite() { cfg.StartWrite(0, 4096); }
  Bytes written() const { return Bytes(image.data(), image.data() + cfg.Pos); }
  // Puts fields into the image and starts reading them.
  void readFrom(const Bytes& fields) {
    // Fields are laid over the image from byte 0. The size given to StartRead keeps bytes left by
    // an earlier, longer case out of the reading.
    std::copy(fields.begin(), fields.end(), image.data());
    cfg.StartRead(0, int(fields.size()));
  }
};

}  // namespace

TEST_F(Iec, BaseAddressesByKindInWriteOrderAndMissingFieldsKeepTheirWord) {
  IecBaseAddresses b;
  EXPECT_EQ(b.ForKind(pkTS), 8192);
  EXPECT_EQ(b.ForKind(pkTI), 16384);
  EXPECT_EQ(b.ForKind(pkTU), 24576);
  EXPECT_EQ(b.ForKind(pkTR), 32768);
  EXPECT_EQ(b.ForKind(pkTII), 40960);
  EXPECT_EQ(b.ForKind(pkMTS), 49152);
  EXPECT_EQ(b.ForKind(7), 0);
  for (int kind = pkTS; kind <= pkMTS; ++kind) EXPECT_EQ(iec::DefaultBase(kind), b.ForKind(kind));
  // A plain sum: the address of the last rows of a high base passes 65535.
  b.SetForKind(pkMTS, 0xFFFF);
  // 65535 + 5 = 65540. The base is stored in 16 bits but the sum must be wider, or it would wrap
  // round to 4.
  EXPECT_EQ(b.ObjectAddress(pkMTS, 5), 65540);
  b.SetForKind(pkTS, 100);
  EXPECT_EQ(b.ObjectAddress(pkTS, 3), 103);

  startWrite();
  b.Save(cfg);
  // The fields follow a fixed order that is neither by number nor by kind: TS, MTS, TU, TI, TII,
  // TR. The comparison is byte for byte, so reordering the writes in Save fails here.
  EXPECT_EQ(written(), concat({field(10, u16le(100)), field(100, u16le(0xFFFF)), field(12, u16le(0x6000)),
                               field(11, u16le(0x4000)), field(76, u16le(0xA000)), field(51, u16le(0x8000))}));

  // Just the TI and TR fields are present. TU was set to 1234 beforehand and TS holds its default,
  // which shows that Load resets nothing it does not find.
  readFrom(concat({field(11, u16le(7)), field(51, u16le(9))}));
  IecBaseAddresses loaded;
  loaded.SetForKind(pkTU, 1234);
  loaded.Load(cfg);
  EXPECT_EQ(loaded.ForKind(pkTI), 7);
  EXPECT_EQ(loaded.ForKind(pkTR), 9);
  EXPECT_EQ(loaded.ForKind(pkTU), 1234);
  EXPECT_EQ(loaded.ForKind(pkTS), 0x2000);
}

TEST_F(Iec, CreationValuesAndTheirFieldsPerItem) {
  struct Case {
    IecPortKind kind;
    Bytes expected;
  };
  // Three single bytes come first, then three blocks of six. For the control point the two
  // disagree at creation: field 73 holds 8 while block 107 starts with 4, so the single bytes
  // cannot be derived from the blocks here.
  const Case cases[] = {
      {IecPortKind::Workstation,
       concat({field(35, {1}), field(36, {8}), field(73, {8}), field(45, {8, 30, 0, 1, 21, 0}),
               field(46, {8, 11, 11, 0, 22, 0}), field(107, {8, 0, 0, 0, 23, 36})})},
      {IecPortKind::ControlPoint,
       concat({field(35, {30}), field(36, {2}), field(73, {8}), field(45, {8, 30, 0, 1, 21, 0}),
               field(46, {8, 11, 11, 0, 22, 0}), field(107, {4, 0, 0, 0, 23, 36})})},
  };
  for (const Case& c : cases) {
    startWrite();
    IecFormats::Defaults(c.kind).Save(cfg);
    EXPECT_EQ(written(), c.expected) << int(c.kind);
  }
  EXPECT_EQ(IecFormats{}, IecFormats::Defaults(IecPortKind::Workstation));
}

TEST_F(Iec, OlderRecordsWithoutBlocksConvertTheirSingleByteFields) {
  struct Case {
    const char* what;
    IecPortKind kind;
    Bytes fields;
    uint8_t tsAsk, tsCount, tiCount, tiCyclic, tiiCount;
    uint8_t legacy35, legacy36, legacy73;
  };
  // For a workstation, field 36 sets both the TS and TI counts. Out of range, 36=12 becomes 8 and
  // 73=16 becomes 8, while 35=7 asks with type 1 but is kept as 7. For a control point, field 36
  // is a code for TI alone: 0 gives 8 per message and cyclic type 0, 1 gives 1 with type 11, 2
  // gives 8 with type 11. There 35=7 is also kept as 1, and 73=2 becomes 4.
  const Case cases[] = {
      {"workstation 30/16/4", IecPortKind::Workstation, concat({field(35, {30}), field(36, {16}), field(73, {4})}),
       30, 16, 16, 11, 4, 30, 16, 4},
      {"workstation out of range", IecPortKind::Workstation,
       concat({field(35, {7}), field(36, {12}), field(73, {16})}), 1, 8, 8, 11, 8, 7, 8, 8},
      {"workstation 1/24/1", IecPortKind::Workstation, concat({field(35, {1}), field(36, {24}), field(73, {1})}), 1,
       24, 24, 11, 1, 1, 24, 1},
      {"control point 36=0", IecPortKind::ControlPoint, concat({field(35, {30}), field(36, {0}), field(73, {8})}), 30,
       8, 8, 0, 8, 30, 0, 8},
      {"control point 35=7, 36=1", IecPortKind::ControlPoint,
       concat({field(35, {7}), field(36, {1}), field(73, {2})}), 1, 8, 1, 11, 4, 1, 1, 4},
      {"control point 36=2", IecPortKind::ControlPoint, concat({field(35, {5}), field(36, {2}), field(73, {1})}), 1, 8,
       8, 11, 1, 5, 2, 1},
  };
  for (const Case& c : cases) {
    readFrom(c.fields);
    IecFormats f = IecFormats::Defaults(c.kind);
    f.Load(cfg, c.kind);
    EXPECT_EQ(f.TsFormat.InterrogationType, c.tsAsk) << c.what;
    EXPECT_EQ(f.TsFormat.PerMessage, c.tsCount) << c.what;
    EXPECT_EQ(f.TiFormat.PerMessage, c.tiCount) << c.what;
    EXPECT_EQ(f.TiFormat.CyclicType, c.tiCyclic) << c.what;
    EXPECT_EQ(f.TiiFormat.PerMessage, c.tiiCount) << c.what;
    EXPECT_EQ(f.LegacyTsQuery, c.legacy35) << c.what;
    EXPECT_EQ(f.LegacyTiCount, c.legacy36) << c.what;
    EXPECT_EQ(f.LegacyTiiCount, c.legacy73) << c.what;
    // Everything else keeps its default.
    EXPECT_EQ(f.TiFormat.SporadicType, 11) << c.what;
    EXPECT_EQ(f.TsFormat.GroupQualifier, 21) << c.what;
    EXPECT_EQ(f.TiiFormat.CounterType, 36) << c.what;
  }
}

// The single-byte fields beside the blocks set nothing of the blocks; they
// are kept as stored, so a save writes them back unchanged.
TEST_F(Iec, BlocksAreTakenAsStoredAndTheOlderFieldsKeptBesideThem) {
  // Values such as 0xEE and 99 show that blocks are not range-checked on load. Field 107 holds one
  // byte, so the TII block takes 3 from it and the other five bytes from the defaults passed in.
  readFrom(concat({field(35, {30}), field(36, {1}), field(73, {1}), field(45, {24, 0xEE, 7, 30, 99, 1}),
                   field(46, {16, 36, 0, 35, 22, 0}), field(107, {3})}));
  IecFormats f = IecFormats::Defaults(IecPortKind::Workstation);
  f.Load(cfg, IecPortKind::Workstation);
  EXPECT_EQ(f.TsFormat, (IecFormatBlock{24, 0xEE, 7, 30, 99, 1}));
  EXPECT_EQ(f.TiFormat, (IecFormatBlock{16, 36, 0, 35, 22, 0}));
  // A short field changes only the bytes it holds.
  EXPECT_EQ(f.TiiFormat, (IecFormatBlock{3, 0, 0, 0, 23, 36}));
  EXPECT_EQ(f.LegacyTsQuery, 30);
  EXPECT_EQ(f.LegacyTiCount, 1);
  EXPECT_EQ(f.LegacyTiiCount, 1);
}

TEST_F(Iec, SingleByteFieldsFollowTheBlocksWhenRecomputed) {
  struct Case {
    IecPortKind kind;
    uint8_t tiCount, tiCyclic;
    uint8_t expected36;
  };
  // A workstation copies the TI count into field 36. A control point folds count and cyclic type
  // back into the code: cyclic type 0 gives 0, a count of 1 with type 11 gives 1, and 16 with type
  // 13 gives 2.
  const Case cases[] = {
      {IecPortKind::Workstation, 24, 0, 24}, {IecPortKind::Workstation, 1, 11, 1},
      {IecPortKind::ControlPoint, 8, 0, 0},  {IecPortKind::ControlPoint, 1, 11, 1},
      {IecPortKind::ControlPoint, 16, 13, 2},
  };
  for (const Case& c : cases) {
    IecFormats f = IecFormats::Defaults(c.kind);
    f.TsFormat.InterrogationType = 30;
    f.TiFormat.PerMessage = c.tiCount;
    f.TiFormat.CyclicType = c.tiCyclic;
    f.TiiFormat.PerMessage = 16;
    f.RecomputeLegacy(c.kind);
    EXPECT_EQ(f.LegacyTsQuery, 30);
    EXPECT_EQ(f.LegacyTiCount, c.expected36) << int(c.kind) << ' ' << int(c.tiCount) << ' ' << int(c.tiCyclic);
    EXPECT_EQ(f.LegacyTiiCount, 16);
  }
}

TEST_F(Iec, OlderFirmwareFixesTheTransmissionTypes) {
  IecFormats pc = IecFormats::Defaults(IecPortKind::Workstation);
  pc.ApplyOldFirmware(IecPortKind::Workstation);
  EXPECT_EQ(pc.TiFormat, (IecFormatBlock{8, 0, 11, 11, 22, 0}));
  EXPECT_EQ(pc.TiiFormat.InterrogationType, 36);
  IecFormats pu = IecFormats::Defaults(IecPortKind::ControlPoint);
  // Set to 36 first, because the default is already 0 and would not show that the call clears it.
  pu.TiiFormat.InterrogationType = 36;
  pu.ApplyOldFirmware(IecPortKind::ControlPoint);
  EXPECT_EQ(pu.TiFormat, (IecFormatBlock{8, 11, 11, 0, 22, 0}));
  EXPECT_EQ(pu.TiiFormat.InterrogationType, 0);
}

TEST(IecRules, TimeTaggedFormatsCarryAtMostSixteenObjects) {
  struct Case {
    IecFormatBlock ti;
    uint8_t expected;
  };
  // Types 35 and 36 carry a time tag, and one of them in any of the three type places is enough to
  // cut 24 to 16. Type 13 has none, so 24 stays. Counts of 16 or 8 are left alone, and the
  // function then returns false.
  const Case cases[] = {
      {{24, 36, 0, 0, 22, 0}, 16}, {{24, 0, 35, 0, 22, 0}, 16}, {{24, 11, 11, 35, 22, 0}, 16},
      {{24, 11, 11, 13, 22, 0}, 24}, {{16, 36, 36, 36, 22, 0}, 16}, {{8, 35, 0, 0, 22, 0}, 8},
  };
  for (const Case& c : cases) {
    IecFormatBlock ti = c.ti;
    EXPECT_EQ(iec::LimitTiPerMessage(ti), c.expected != c.ti.PerMessage);
    EXPECT_EQ(ti.PerMessage, c.expected);
  }
  IecFormatBlock ts{24, 30, 0, 30, 21, 0};
  EXPECT_TRUE(iec::LimitTsPerMessage(ts));
  EXPECT_EQ(ts.PerMessage, 16);
  // The 30 in the second place stays and the count is still not cut: for TS it is the fourth byte
  // that decides.
  ts = {24, 30, 0, 1, 21, 0};
  EXPECT_FALSE(iec::LimitTsPerMessage(ts));
  EXPECT_EQ(ts.PerMessage, 24);
}

TEST(IecRules, PeriodTexts) {
  const QString group2 = QStringLiteral("определяется периодом \"Опроса группы 2\"");
  IecFormatBlock ti = IecFormatBlock::DefaultTI();
  // 100 * 250 ms = 25 s, divided by 8 is 3.125 s, shown as 3. Request counts round up instead: 20
  // / 8 gives 3, while 16 / 8 gives exactly 2.
  EXPECT_EQ(iec::TiPeriodText(100, 250, ti), QStringLiteral("3 с"));  // 25 s of rows, 8 per message
  EXPECT_EQ(iec::TiRequestText(20, ti), QStringLiteral("3 запросов"));
  EXPECT_EQ(iec::TiRequestText(16, ti), QStringLiteral("2 запросов"));
  // A per-message count of 0 (a foreign record) counts as 1.
  ti.PerMessage = 0;
  EXPECT_EQ(iec::TiPeriodText(1000, 7, ti), QStringLiteral("7 с"));
  EXPECT_EQ(iec::TiRequestText(7, ti), QStringLiteral("7 запросов"));
  ti.CyclicType = 0;
  EXPECT_EQ(iec::TiPeriodText(100, 250, ti), group2);
  EXPECT_EQ(iec::TiRequestText(20, ti), group2);
}

TEST(IecRules, ComboChoicesDifferWhereTheItemsDo) {
  auto values = [](IecCombo combo, IecPortKind kind) {
    std::vector<int> out;
    for (const IecChoice& c : IecChoices(combo, kind)) out.push_back(c.Value);
    return out;
  };
  EXPECT_EQ(values(IecCombo::CountTS, IecPortKind::Workstation), (std::vector<int>{1, 8, 16, 24}));
  EXPECT_EQ(values(IecCombo::CountTS, IecPortKind::ControlPoint), (std::vector<int>{1, 8, 16}));
  EXPECT_EQ(values(IecCombo::CountTII, IecPortKind::Workstation), (std::vector<int>{1, 8, 16}));
  EXPECT_EQ(values(IecCombo::CountTII, IecPortKind::ControlPoint), (std::vector<int>{1, 4, 8}));
  EXPECT_EQ(values(IecCombo::RiseTI, IecPortKind::Workstation), (std::vector<int>{0, 11, 35, 13, 36}));
  EXPECT_EQ(IecChoices(IecCombo::RiseTI, IecPortKind::Workstation)[4].Text, QStringLiteral("Float + время (36)"));
  EXPECT_EQ(IecChoices(IecCombo::CountTI, IecPortKind::Workstation)[0].Text, QStringLiteral("1 "));
  EXPECT_EQ(IecComboName(IecCombo::AskTII), QStringLiteral("AskBoxTII"));
}

TEST_F(Iec, PermissionWordFromTheBoxesAFrameHas) {
  struct Case {
    std::optional<bool> file, cmd, time;
    uint16_t expected;
  };
  // The bits have mixed sense: file writing allowed sets 1, but commands forbidden sets 2 and time
  // setting forbidden sets 4. So true, false, true gives 1 + 2 = 3. An absent box leaves its bit
  // as stored.
  const Case cases[] = {
      {true, true, true, 1},        {false, true, true, 0},       {true, false, true, 3},
      {true, false, false, 7},      {std::nullopt, false, true, 2}, {std::nullopt, false, false, 6},
      {false, std::nullopt, std::nullopt, 0},
  };
  // Bits no box of the frame shows keep what the record holds.
  for (const Case& c : cases)
    for (uint16_t stored : {uint16_t(0), uint16_t(0xFFF8)}) {
      IecFlags f{stored};
      f.SetFromBoxes(c.file, c.cmd, c.time);
      EXPECT_EQ(f.Word, stored | c.expected);
    }
  // From 7, allowing commands clears 2 and the forbidden time setting keeps 4. The file bit has no
  // box and stays, giving 5.
  IecFlags pu{7};
  pu.SetFromBoxes(std::nullopt, true, false);
  EXPECT_EQ(pu.Word, 5);
  IecFlags f{6};
  EXPECT_TRUE(!f.CommandsAllowed() && !f.TimeSyncAllowed() && !f.FileWriteAllowed());

  startWrite();
  f.Save(cfg);
  EXPECT_EQ(written(), field(78, u16le(6)));
  // The record holds field 49 but not 78, so Load reports false and must leave the word at 1.
  readFrom(field(49, {0, 0, 0, 0}));
  f.Word = 1;
  EXPECT_FALSE(f.Load(cfg));
  EXPECT_EQ(f.Word, 1);
}
