// The remote station: record group 206, list generation per protocol and
// its child order, loading of short or foreign records, duplication and the
// firmware rule.
#include "devices_fixture.h"
#include "model/records_bytes.h"
#include "platform/le_bytes.h"

#include <QSet>

namespace {

// Each test starts with port number 3 and one station on it. The station's number is 1 until a
// test changes it, so default names begin with "3_Порт.1_КП.".
class Station : public DevicesTest {
protected:
  Station() {
    port = addPort(3);
    kp = addStation(port);
  }
  // Setting the counts alone changes nothing in the tree: Rebuild creates, resizes and drops the
  // lists. Under Mirven, Rebuild also overwrites the ТИ and ТИИ counts given here with those it
  // works out from TIGroupTypeTable.
  void setCounts(TKP& s, std::array<uint16_t, TKP::CountSlots> counts) {
    s.SignalCounts = counts;
    s.Rebuild();
  }

  TPortKP* port = nullptr;
  // Tests that read the configuration back fetch the station again through kpPort(0)->Device(1)
  // instead of going on with this pointer.
  TKP* kp = nullptr;
};

// Packs the counts as 16-bit little-endian values into field 44, so {1, 2} becomes the bytes 01 00
// 02 00. The number of values is independent of the count stated in field 20, which lets the
// loading tests make the two disagree.
Bytes countsField(std::initializer_list<int> counts) {
  Bytes out;
  for (int c : counts) {
    const Bytes b = u16le(uint16_t(c));
    out.insert(out.end(), b.begin(), b.end());
  }
  return field(44, out);
}

}  // namespace

TEST_F(Station, NewStationWritesGroup206InFieldOrder) {
  EXPECT_EQ(kp->Node->text(), QStringLiteral("1_КП"));
  EXPECT_EQ(kp->PortPrefix, QStringLiteral("3_Порт"));
  EXPECT_EQ(kp->PopupMenu, PopupMenuId::DubbleDelMenu);
  EXPECT_EQ(kp->Node->imageIndex(), 3);
  EXPECT_EQ(kp->Node->count(), 0);
  // The comparison is byte for byte, so a moved field, an added one or a changed default fails
  // here. Field 20 states how many counts field 44 holds, six. With all of them zero no list group
  // follows the fields.
  const Bytes expected = group(
      206, {field(48, {1}), field(77, Bytes(65, 0)), field(1, {1}), field(108, {1}), field(27, {2}), field(62, {5}),
            field(57, u16le(2000)), field(58, u16le(3000)), field(17, u32le(600000)), field(63, u32le(0)),
            field(64, u32le(0)), field(65, u32le(0)), field(31, u32le(0)), field(59, {0}), field(20, {6}),
            countsField({0, 0, 0, 0, 0, 0}), field(46, Bytes(256, 0)), field(60, {1}), field(61, {1}),
            field(10, u16le(0x2000)), field(100, u16le(0xC000)), field(12, u16le(0x6000)), field(11, u16le(0x4000)),
            field(76, u16le(0xA000)), field(51, u16le(0x8000))});
  EXPECT_EQ(save(*kp), expected);
}

TEST_F(Station, ListsAreWrittenBehindTheFieldsInTheirRecordOrder) {
  // One signal of each kind is enough to make all six lists exist.
  setCounts(*kp, {1, 1, 1, 1, 1, 1});
  const Bytes g = save(*kp);
  std::vector<uint16_t> nested;
  const int end = int(g.size());
  // Walks the direct children of group 206, starting behind its own header. Each item has an
  // 8-byte header: a 16-bit word that is GroupMarker for a group, the group number at offset 2 and
  // the length at offset 4. The length includes the header, so adding it lands on the next item
  // and steps over a nested list's contents in one go.
  int p = TConfig::HeaderSize;
  while (p + 8 <= end) {
    if (GetU16(&g[size_t(p)]) == TConfig::GroupMarker) nested.push_back(GetU16(&g[size_t(p) + 2]));
    p += int(GetU32(&g[size_t(p) + 4]));
  }
  EXPECT_EQ(nested, (std::vector<uint16_t>{211, 212, 213, 214, 215, 219}));
}

struct NamingCase {
  const char* title;
  uint8_t protocol;
  std::array<uint16_t, TKP::CountSlots> counts;      // ТС, ТУ, ТИ, ТИИ, ТР, МТС
  std::vector<std::pair<int, uint8_t>> groupTypes;  // group, type code
  // Used as an index into the array of lists in the test body, so the pk constants must follow the
  // order of that array, starting at 1.
  int kind;
  QStringList expected;  // default names of that list, without "3_Порт.1_КП."
};

class StationNaming : public Station, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(StationNaming, DefaultNamesFollowTheProtocol) {
  const NamingCase& c = GetParam();
  kp->Protocol = c.protocol;
  // The table has to be filled before setCounts, because its Rebuild reads the table. Entries not
  // named by the case keep the code of a new station.
  for (auto [g, code] : c.groupTypes) kp->TIGroupTypeTable[size_t(g)] = code;
  setCounts(*kp, c.counts);
  // Taken only after the rebuild, which creates the lists. Slot 0 is a filler, since the kinds
  // start at 1.
  TParams* lists[] = {nullptr, kp->ListTS, kp->ListTU, kp->ListTI, kp->ListTII, kp->ListTR, kp->ListMTS};
  QStringList expected;
  for (const QString& n : c.expected) expected << QStringLiteral("3_Порт.1_КП.") + n;
  EXPECT_EQ(defNames(lists[c.kind]), expected);
}

// Iec101 numbers signals straight through and ignores the group types. Karlet and Mirven split
// them into groups of eight: ten ТС become Гр1_Пр1 to Гр1_Пр8, then Гр2_Пр1 and Гр2_Пр2. For
// Mirven's ТИ and ТИИ the type code sets the size: code 1 gives eight ТИ, code 2 four ТИ, codes 4
// and 5 two ТИИ each. So {1,1}, {2,2}, {3,4} yields 8 + 4 = 12 ТИ whatever count was given (99),
// and two ТИИ named after group 3.
INSTANTIATE_TEST_SUITE_P(
    Protocols, StationNaming,
    ::testing::Values(
        NamingCase{"Iec101Ts", 2, {3, 0, 0, 0, 0, 0}, {}, pkTS, {"Пр1", "Пр2", "Пр3"}},
        NamingCase{"Iec101IgnoresGroupTypes", 2, {0, 0, 2, 0, 0, 0}, {{1, 1}}, pkTI, {"Пр1", "Пр2"}},
        NamingCase{"KarletTsTen", 1, {10, 0, 0, 0, 0, 0}, {}, pkTS,
                   {"Гр1_Пр1", "Гр1_Пр2", "Гр1_Пр3", "Гр1_Пр4", "Гр1_Пр5", "Гр1_Пр6", "Гр1_Пр7", "Гр1_Пр8", "Гр2_Пр1", "Гр2_Пр2"}},
        NamingCase{"MirvenTiFromGroupTypes", 0, {0, 0, 99, 0, 0, 0}, {{1, 1}, {2, 2}, {3, 4}}, pkTI,
                   {"Гр1_Пр1", "Гр1_Пр2", "Гр1_Пр3", "Гр1_Пр4", "Гр1_Пр5", "Гр1_Пр6", "Гр1_Пр7", "Гр1_Пр8", "Гр2_Пр1",
                    "Гр2_Пр2", "Гр2_Пр3", "Гр2_Пр4"}},
        NamingCase{"MirvenTiiFromGroupTypes", 0, {0, 0, 0, 7, 0, 0}, {{1, 1}, {2, 2}, {3, 4}}, pkTII, {"Гр3_Пр1", "Гр3_Пр2"}},
        NamingCase{"MirvenSkipsGroupZeroAndUnknownCodes", 0, {0, 0, 0, 0, 0, 0}, {{0, 1}, {4, 9}, {200, 5}}, pkTII,
                   {"Гр200_Пр1", "Гр200_Пр2"}},
        NamingCase{"MirvenMts", 0, {0, 0, 0, 0, 0, 9}, {}, pkMTS,
                   {"Гр1_Пр1", "Гр1_Пр2", "Гр1_Пр3", "Гр1_Пр4", "Гр1_Пр5", "Гр1_Пр6", "Гр1_Пр7", "Гр1_Пр8", "Гр2_Пр1"}}),
    [](const ::testing::TestParamInfo<NamingCase>& i) { return std::string(i.param.title); });

TEST_F(Station, OlderProtocolsCountTheirTiFromTheGroupTypes) {
  kp->Protocol = TKP::Mirven;
  kp->TIGroupTypeTable[1] = 1;
  kp->TIGroupTypeTable[2] = 2;
  kp->TIGroupTypeTable[3] = 4;
  setCounts(*kp, {0, 0, 5, 5, 0, 0});
  // The fives passed in are replaced: group 1 gives 8 ТИ and group 2 gives 4, making 12, while
  // group 3 gives 2 ТИИ. Rebuild writes the results back into SignalCounts.
  EXPECT_EQ(kp->SignalCounts[TKP::ciTI], 12);
  EXPECT_EQ(kp->SignalCounts[TKP::ciTII], 2);

  // Back to an empty table: the ТИ and ТИИ lists go at the next rebuild.
  kp->TIGroupTypeTable = {};
  kp->Rebuild();
  // A list without signals is removed and its pointer becomes null, so code using these pointers
  // must test them first.
  EXPECT_EQ(kp->ListTI, nullptr);
  EXPECT_EQ(kp->ListTII, nullptr);
}

TEST_F(Station, ListsComeAndGoInTheirOrder) {
  setCounts(*kp, {1, 1, 1, 1, 1, 1});
  EXPECT_EQ(children(kp->Node), (QStringList{"ТС", "МТС", "ТР", "ТИИ", "ТИ", "ТУ"}));
  setCounts(*kp, {0, 1, 0, 1, 1, 1});
  EXPECT_EQ(children(kp->Node), (QStringList{"МТС", "ТР", "ТИИ", "ТУ"}));
  EXPECT_EQ(kp->ListTS, nullptr);
  setCounts(*kp, {2, 1, 3, 1, 1, 1});
  // ТС returns to the first place, but ТИ now stands behind ТУ, where it stood before it in the
  // first build. A list's place in the tree thus depends on which lists were there when it was
  // created, and is no fixed order to rely on.
  EXPECT_EQ(children(kp->Node), (QStringList{"ТС", "МТС", "ТР", "ТИИ", "ТУ", "ТИ"}));
  EXPECT_EQ(kp->ListTI->Count, 3);
}

TEST_F(Station, ShortForeignAndOversizedRecordsLoadWithinTheirBounds) {
  // Eight counts announced (six exist), a count above a list's limit, no
  // ASDU address (it takes the station's number).
  load(*kp, group(206, {field(48, {1}), field(1, {7}), field(27, {2}), field(20, {200}),
                        countsField({60000, 2, 0, 0, 0, 4, 5, 5})}));
  // The loader takes the smallest of three numbers: the count in field 20, the values field 44
  // holds and the six slots. Here that is min(200, 8, 6) = 6, so the last two fives are dropped,
  // and 60000 is cut to the ТС limit of 8192.
  EXPECT_EQ(kp->SignalCounts, (std::array<uint16_t, 6>{8192, 2, 0, 0, 0, 4}));
  EXPECT_EQ(kp->ListTS->Count, 8192);
  EXPECT_EQ(kp->AsduAddress, 7);
  EXPECT_EQ(kp->Node->text(), QStringLiteral("7_КП"));
  // What is not kept is said (and then the storage says that its ТС are full).
  const QStringList said{QStringLiteral("3_Порт опроса КП / 7_КП: числа сигналов сверх допустимых не загружены.")};
  // Only the first message is compared, as the storage adds its own behind it. value(0) gives an
  // empty string when there is no message, so the test fails instead of reading past the list.
  EXPECT_EQ(boxes.errors().value(0), said[0]);

  // Fewer than six counts: the МТС count is 0; the counts the field holds beyond are said.
  boxes.reset();
  // Loaded into the same station, so slots beyond the stated three must be set to 0 and not keep
  // the previous record's values, such as the 4 in the last slot. Field 108 is present this time
  // and wins over the station's number.
  load(*kp, group(206, {field(48, {1}), field(20, {3}), countsField({1, 2, 3, 9, 9, 9}), field(108, {42})}));
  EXPECT_EQ(kp->SignalCounts, (std::array<uint16_t, 6>{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(kp->ListMTS, nullptr);
  EXPECT_EQ(kp->AsduAddress, 42);
  // The text is the same as before because this record has no field 1, and the station therefore
  // keeps number 7.
  EXPECT_EQ(boxes.errors(), said);

  // Six counts stated where the field holds four: the others are 0, nothing is lost.
  boxes.reset();
  // min(6, 4, 6) = 4. Missing values are not a loss, so no message is due.
  load(*kp, group(206, {field(48, {1}), field(20, {6}), countsField({1, 2, 3, 4})}));
  EXPECT_EQ(kp->SignalCounts, (std::array<uint16_t, 6>{1, 2, 3, 4, 0, 0}));
  EXPECT_TRUE(boxes.errors().isEmpty());
}

TEST_F(Station, ALoadedListMissingFromTheRecordLeavesTheOthersTheirNames) {
  // The counts ask for ТС and ТУ; the record holds the ТУ list's group only.
  const Bytes tu = group(212, {field(48, {1}), field(15, u16le(1)), field(41, names65({"3_Порт.1_КП.Пуск"}))});
  // The loader has to match a list to its record by group number, not by position: otherwise ТС,
  // the first list, would take the name "Пуск" from group 212.
  load(*kp, group(206, {field(48, {1}), field(20, {6}), countsField({1, 1, 0, 0, 0, 0}), tu}));
  EXPECT_EQ(names(kp->ListTS), QStringList{"3_Порт.1_КП.Пр1"});
  EXPECT_EQ(names(kp->ListTU), QStringList{"3_Порт.1_КП.Пуск"});
}

TEST_F(Station, NewerRecordKeepsTheDefaults) {
  // Field 48 is the record's version, 2 here where this program writes 1. The record is refused as
  // a whole: neither number 9 nor the four ТС are taken over.
  load(*kp, group(206, {field(48, {2}), field(1, {9}), field(20, {6}), countsField({4, 0, 0, 0, 0, 0})}));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия КП")});
  EXPECT_EQ(kp->Number, 1);
  EXPECT_EQ(kp->Node->count(), 0);
}

TEST_F(Station, RoundTripKeepsEveryFieldAndTheSignalSettings) {
  kp->Place = QStringLiteral("Подстанция 3");
  kp->Number = 12;
  // Differs from the number on purpose: an address lost on the way would come back as 12, the
  // fallback seen when the field is absent.
  kp->AsduAddress = 200;
  kp->Attempts = 9;
  kp->ReplyTime = 1500;
  kp->ReceiptTime = 4000;
  kp->ControlPollPeriod = 5 * 60000;
  kp->GroupPollPeriods = {60000, 120000, 180000};
  kp->TimeSyncPeriod = 24 * 60000;
  kp->ArrayChannel = 3;
  kp->LinkAddressLength = 2;
  kp->AsduAddressLength = 2;
  kp->Bases.SetForKind(pkTU, 0x1234);
  // The last entry of the table checks that it is stored to its full length. The station is still
  // on Iec101, which ignores the table, so this code adds no ТИИ.
  kp->TIGroupTypeTable[255] = 5;
  // Comes after Number and Place are set, since Rebuild puts them into the default names and the
  // link entry. The row edits must in turn follow it, as the rows do not exist earlier.
  setCounts(*kp, {2, 1, 2, 0, 0, 0});
  kp->ListTI->Row(1)->Gain = 2.5f;
  kp->ListTS->Row(0)->Name = QStringLiteral("3_Порт.12_КП.Дверь");

  ASSERT_TRUE(saveAndLoad());
  auto* s = dynamic_cast<TKP*>(kpPort(0)->Device(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Place, QStringLiteral("Подстанция 3"));
  EXPECT_EQ(s->Number, 12);
  EXPECT_EQ(s->AsduAddress, 200);
  EXPECT_EQ(s->Attempts, 9);
  EXPECT_EQ(s->ReplyTime, 1500);
  EXPECT_EQ(s->ReceiptTime, 4000);
  EXPECT_EQ(s->ControlPollPeriod, 300000u);
  EXPECT_EQ(s->GroupPollPeriods, (std::array<uint32_t, 3>{60000, 120000, 180000}));
  EXPECT_EQ(s->TimeSyncPeriod, 24u * 60000);
  EXPECT_EQ(s->ArrayChannel, 3);
  EXPECT_EQ(s->LinkAddressLength, 2);
  EXPECT_EQ(s->AsduAddressLength, 2);
  EXPECT_EQ(s->Bases.ForKind(pkTU), 0x1234);
  EXPECT_EQ(s->TIGroupTypeTable[255], 5);
  EXPECT_EQ(s->SignalCounts, (std::array<uint16_t, 6>{2, 1, 2, 0, 0, 0}));
  // An edited name and an untouched default come back side by side.
  EXPECT_EQ(names(s->ListTS), (QStringList{"3_Порт.12_КП.Дверь", "3_Порт.12_КП.Пр2"}));
  EXPECT_FLOAT_EQ(s->ListTI->Row(1)->Gain, 2.5f);
  // The link entry's name is made of the station's number and its place, and must match after
  // loading too.
  EXPECT_EQ(defNames(kpPort(0)->LinkStatusList), QStringList{"3_Порт.связь_12_КП_Подстанция 3"});
}

TEST_F(Station, ADuplicateTakesTheSettingsAndNamesButKeysOfItsOwn) {
  kp->Number = 5;
  kp->Place = QStringLiteral("Щит");
  kp->Protocol = TKP::Mirven;
  kp->TIGroupTypeTable[1] = 2;
  kp->TIGroupTypeTable[2] = 5;
  kp->ReplyTime = 777;
  // The zeros for ТИ and ТИИ do not last: code 2 in group 1 gives four ТИ, and code 5 in group 2
  // gives two ТИИ.
  setCounts(*kp, {2, 0, 0, 0, 0, 0});
  kp->ListTS->Row(1)->Name = QStringLiteral("3_Порт.5_КП.Дверь");
  kp->ListTI->Row(3)->Gain = 0.5f;

  // The duplicate command works on the selected node, so the station must be selected first.
  frame.SelectNode(kp->Node);
  frame.DubblePCClick();
  ASSERT_EQ(port->Devices().size(), 2u);
  auto* copy = dynamic_cast<TKP*>(port->Device(2));
  ASSERT_NE(copy, nullptr);
  // The copy gets a number of its own, and the place stays behind; both go into names that have to
  // remain distinct. The other settings are carried over.
  EXPECT_EQ(copy->Number, 1);
  EXPECT_TRUE(copy->Place.isEmpty());
  EXPECT_EQ(copy->ReplyTime, 777);
  EXPECT_EQ(children(copy->Node), (QStringList{"ТС", "ТИИ", "ТИ"}));
  EXPECT_EQ(defNames(copy->ListTS), (QStringList{"3_Порт.1_КП.Гр1_Пр1", "3_Порт.1_КП.Гр1_Пр2"}));
  // Only the prefix of an edited name changes: "3_Порт.5_КП.Дверь" becomes "3_Порт.1_КП.Дверь".
  EXPECT_EQ(names(copy->ListTS), (QStringList{"3_Порт.1_КП.Гр1_Пр1", "3_Порт.1_КП.Дверь"}));
  EXPECT_EQ(defNames(copy->ListTII), (QStringList{"3_Порт.1_КП.Гр2_Пр1", "3_Порт.1_КП.Гр2_Пр2"}));
  EXPECT_EQ(copy->ListTI->Count, 4);
  EXPECT_FLOAT_EQ(copy->ListTI->Row(3)->Gain, 0.5f);
  // No two signals of the storage share a key.
  const TParams* ts = storage(pkTS);
  QSet<QString> keys;
  for (int i = 0; i < ts->Count; ++i) {
    const QString& key = ts->Row(i)->DefName;
    EXPECT_FALSE(keys.contains(key)) << key.toStdString();
    keys.insert(key);
  }
}

TEST_F(Station, Type18Firmware1PollsByIec101Only) {
  kp->Protocol = TKP::Karlet;
  setCounts(*kp, {2, 0, 0, 0, 0, 0});
  controller().ApplyVersion(1, 0);
  // Applying version 1.0 forces the protocol and also rebuilds the lists: the names lose the
  // "Гр1_" part they had under Karlet.
  EXPECT_EQ(kp->Protocol, TKP::Iec101);
  EXPECT_EQ(defNames(kp->ListTS), (QStringList{"3_Порт.1_КП.Пр1", "3_Порт.1_КП.Пр2"}));

  kp->Protocol = TKP::Karlet;
  // From version 2.0 the restriction is gone, and a chosen Karlet stays.
  controller().ApplyVersion(2, 0);
  EXPECT_EQ(kp->Protocol, TKP::Karlet);
}

// A file has no firmware version: a configuration saved at firmware 1.x
// opens at the type's current firmware, its per-row ТИ thresholds and
// sporadic percent turned into ТИ groups. Set to 1.x again, every ТИ value
// is as it was, and the station's records are the ones saved.
TEST_F(Station, Firmware1TiSettingsSurviveTheirOwnFile) {
  // Has to come before the values are entered, so that they are set as firmware 1.x settings.
  controller().ApplyVersion(1, 0);
  setCounts(*kp, {0, 0, 3, 0, 0, 0});
  ASSERT_NE(kp->ListTI, nullptr);
  struct Row {
    float gain, offset, high, low;
    uint8_t sporadic;
  };
  // The rows differ in what is set: everything, a high threshold with gain 0, and only a
  // fractional gain. A zero gain must come back as zero, not be replaced by a default.
  const Row rows[] = {{2, 1, 100, -5, 10}, {0, 0, 50, 0, 0}, {0.5f, 0, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    TParam* p = kp->ListTI->Row(i);
    p->Gain = rows[i].gain;
    p->Offset = rows[i].offset;
    p->AlarmHigh = rows[i].high;
    p->AlarmLow = rows[i].low;
    p->SporadicPercent = rows[i].sporadic;
  }
  // Copies the bytes of the first group 206 out of the image. A copy is needed because the image
  // is built again before the two are compared.
  auto stationGroup = [&] {
    ImagePatch img{ctx, ctx.ConfigImageSize};
    const int at = img.groups(206).at(0);
    return Bytes(ctx.image.data() + at, ctx.image.data() + at + img.length(at));
  };
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  const Bytes saved = stationGroup();

  // Open: the type's own identity, then the model pass.
  configRoot.UseModelIdentity = true;
  ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("test.cfg")));
  controller().LoadModelIdentity();
  controller().ApplyModel();
  // Proves that the settings really went through the firmware 2 form. Had the version stayed at 1,
  // the comparisons below would show nothing.
  ASSERT_EQ(ctx.Ident.Major, 2);
  controller().ApplyVersion(1, 0);

  auto* station = dynamic_cast<TKP*>(kpPort(0)->Device(1));
  ASSERT_TRUE(station && station->ListTI);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TParam* p = station->ListTI->Row(i);
    // Exact comparison of floats is intended: the way to groups and back must not round anything,
    // or the saved record would differ as well.
    EXPECT_EQ(p->Gain, rows[i].gain);
    EXPECT_EQ(p->Offset, rows[i].offset);
    EXPECT_EQ(p->AlarmHigh, rows[i].high);
    EXPECT_EQ(p->AlarmLow, rows[i].low);
    EXPECT_EQ(p->SporadicPercent, rows[i].sporadic);
  }
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  // Comparing the whole record also catches changes in fields that the row checks do not look at.
  EXPECT_EQ(stationGroup(), saved);
}
