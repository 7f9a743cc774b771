#include "model/boxes.h"
#include "model/child_groups.h"
#include "model/config.h"
#include "model/image_buffer.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Members are built in declaration order: boxes needs the driver, and cfg needs both image and
// boxes. Moving cfg up would hand it objects that do not exist yet.
class Records : public ::testing::Test {
protected:
  RecordingBoxes driver;
  Boxes boxes{&driver, QStringLiteral("Velto")};
  ImageBuffer image;
  TConfig cfg{image, boxes};

  // Copies the half-open range from..to, so passing cfg.Pos as the end includes the last byte
  // written and nothing behind it.
  std::vector<uint8_t> bytes(int from, int to) const { return {image.data() + from, image.data() + to}; }
  // Bypasses the cursor, so that a test can plant records whose lengths contradict their contents.
  void put(int at, std::initializer_list<uint8_t> b) {
    int i = at;
    for (uint8_t x : b) image.data()[i++] = x;
  }
};

}  // namespace

// BeginItem writes a group header plus a version field 48, 17 bytes together, and returns the
// group's start. The nested group takes the long way, BeginGroup and a version field written by
// hand, and must come out in the same layout.
TEST_F(Records, GroupWithFieldsAndNestedGroupIsByteExact) {
  cfg.StartWrite(0x90, ImageBuffer::Capacity);
  const int outer = cfg.BeginItem(200, 1);
  cfg.Write<uint16_t>(5, 0x1234);
  // EndGroup needs the position of the group's first byte to complete its length, so Pos is saved
  // before BeginGroup moves it.
  const int inner = cfg.Pos;
  cfg.BeginGroup(211);
  cfg.Write<uint8_t>(48, 1);
  cfg.EndGroup(inner);
  cfg.EndGroup(outer);
  const std::vector<uint8_t> expected = {
      0xF1, 0xFF, 200, 0, 44, 0, 0, 0,  // group 200, length 8+9+10+17
      0xF2, 0xFF, 48,  0, 9,  0, 0, 0, 1,     // version
      0xF2, 0xFF, 5,   0, 10, 0, 0, 0, 0x34, 0x12,
      0xF1, 0xFF, 211, 0, 17, 0, 0, 0,  // nested group
      0xF2, 0xFF, 48,  0, 9,  0, 0, 0, 1,
  };
  EXPECT_EQ(bytes(0x90, cfg.Pos), expected);
  EXPECT_EQ(cfg.Pos - 0x90, 44);
  EXPECT_FALSE(cfg.Overflow());
}

// Group 7 stays open on purpose: reading starts behind its header, so its length plays no part.
TEST_F(Records, FindFieldCopiesShortAndCutsLongFields) {
  cfg.StartWrite(0, 1000);
  cfg.BeginGroup(7);
  const int fields = cfg.Pos;
  cfg.Write<uint16_t>(2, 0xBEEF);
  cfg.Write<uint32_t>(3, 0x11223344);
  cfg.StartRead(fields, cfg.Pos);
  // All bits are set first so that untouched bytes show: EF BE fills the low half and FFFF stays
  // above it.
  uint32_t v = 0xFFFFFFFF;
  EXPECT_TRUE(cfg.FindField(2, 4, &v));
  EXPECT_EQ(v, 0xFFFFBEEFu);  // only the two stored bytes are filled
  uint8_t cut[2] = {0, 0};
  EXPECT_TRUE(cfg.FindField(3, 2, cut));
  EXPECT_EQ(cut[0], 0x44);
  EXPECT_EQ(cut[1], 0x33);
  EXPECT_FALSE(cfg.FindField(9, 4, &v));
  // Neither the two hits nor the miss moved the cursor, so fields can be asked for repeatedly from
  // the same place.
  EXPECT_EQ(cfg.Pos, fields);
  // FieldSize counts the payload alone: the record of tag 3 takes 12 bytes, 8 of them header.
  EXPECT_EQ(cfg.FieldSize(3), 4);
}

// Tag 13 exists only inside group 211. Finding it from group 100 would let a child's value pass
// for a missing one of its parent.
TEST_F(Records, FindFieldDoesNotLookIntoNestedGroups) {
  cfg.StartWrite(0, 1000);
  const int g = cfg.BeginItem(100, 1);
  const int n = cfg.Pos;
  cfg.BeginGroup(211);
  cfg.Write<uint8_t>(13, 9);
  cfg.EndGroup(n);
  cfg.EndGroup(g);
  const int end = cfg.Pos;
  cfg.StartRead(0, end);
  EXPECT_EQ(cfg.NextGroup(), 100);
  uint8_t v = 0;
  EXPECT_FALSE(cfg.Find<uint8_t>(13, v));
  // PeekGroup looks past the version field at 8 to the nested group at 17.
  EXPECT_EQ(cfg.PeekGroup(), 211);
  EXPECT_EQ(cfg.Pos, 8);  // peeking does not move
}

// Each BeginItem takes 17 bytes, so the groups start at 0, 17, 34 and 51 and the data ends at 68.
// NextGroup steps into a group, not over it, which is why 4, a sibling of 2, comes after 3.
TEST_F(Records, NextGroupVisitsGroupsInWrittenOrderNestedIncluded) {
  cfg.StartWrite(0, 1000);
  const int a = cfg.BeginItem(1, 1);
  const int b = cfg.BeginItem(2, 1);
  const int c = cfg.BeginItem(3, 1);
  cfg.EndGroup(c);
  cfg.EndGroup(b);
  const int d = cfg.BeginItem(4, 1);
  cfg.EndGroup(d);
  cfg.EndGroup(a);
  const int end = cfg.Pos;
  cfg.StartRead(0, end);
  EXPECT_EQ(cfg.NextGroup(), 1);
  EXPECT_EQ(cfg.NextGroup(), 2);
  EXPECT_EQ(cfg.NextGroup(), 3);
  EXPECT_EQ(cfg.NextGroup(), 4);
  EXPECT_EQ(cfg.NextGroup(), -1);
  EXPECT_FALSE(cfg.Damaged());
  // The stored length of a group reaches the end of its last nested group.
  uint32_t len;
  // The length lies 4 bytes into the header; for group 1 it must be 68.
  std::memcpy(&len, image.data() + a + 4, 4);
  EXPECT_EQ(int(len), end - a);
}

// MarkGroup notes where the coming group starts, so it must run before NextGroup steps inside.
// Group 10 spans 34 bytes with its nested group, and SkipGroup has to land on 34, not on 17 where
// group 211 begins.
TEST_F(Records, SkipGroupLeavesCursorAtTheNextTopLevelGroup) {
  cfg.StartWrite(0, 1000);
  const int a = cfg.BeginItem(10, 1);
  const int n = cfg.BeginItem(211, 1);
  cfg.EndGroup(n);
  cfg.EndGroup(a);
  const int b = cfg.BeginItem(20, 1);
  cfg.EndGroup(b);
  cfg.StartRead(0, cfg.Pos);
  cfg.MarkGroup();
  EXPECT_EQ(cfg.NextGroup(), 10);
  cfg.SkipGroup();
  EXPECT_EQ(cfg.Pos, b);
  EXPECT_EQ(cfg.NextGroup(), 20);
}

// Reading starts at 8, behind the group header, where the version field lies. Version 2 is too new
// by default but passes when the caller gives 2 as the limit.
TEST_F(Records, VersionRuleReportsNewerVersionWithName) {
  cfg.StartWrite(0, 100);
  cfg.BeginItem(100, 2);
  cfg.StartRead(8, cfg.Pos);
  EXPECT_FALSE(cfg.CheckVersion(QStringLiteral("Порт_IP")));
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral("Новая версия Порт_IP")});
  EXPECT_EQ(driver.shown.front().caption, QStringLiteral("Velto - Ошибка"));
  EXPECT_TRUE(cfg.CheckVersion(QStringLiteral("x"), 2));
  cfg.StartRead(100, 100);  // no field 48 at all: a known version
  EXPECT_TRUE(cfg.CheckVersion(QStringLiteral("x")));
  EXPECT_EQ(driver.errors().size(), 1);
}

// The text before the name takes 13 characters, which leaves room for 64 of the 100: 13 + 64 = 77.
TEST_F(Records, VersionMessageIsCutTo77Characters) {
  cfg.StartWrite(0, 100);
  cfg.BeginItem(1, 9);
  cfg.StartRead(8, cfg.Pos);
  cfg.CheckVersion(QString(100, QLatin1Char('x')));
  EXPECT_EQ(driver.errors().front().size(), 77);
}

// One broken length; the name serves both the printed parameter and the test's suffix.
struct DamagedCase {
  const char* what;
  uint32_t length;
};

// Without this overload gtest would print the struct as raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DamagedRecords : public Records, public ::testing::WithParamInterface<DamagedCase> {};

// A length below 8 could keep a walk on the spot, and a large one could carry it out of the data.
// The first half breaks a field in a sound group, the second the group itself; both walks must end
// at 24, the end of the data.
TEST_P(DamagedRecords, WalksStopWithoutLoopingOrReadingPastTheEnd) {
  const uint32_t len = GetParam().length;
  // A field with a broken length inside a group, then a group with the same length.
  put(0, {0xF1, 0xFF, 5, 0, 24, 0, 0, 0});
  // The length goes in low byte first: 1000 becomes E8 03 00 00.
  put(8, {0xF2, 0xFF, 48, 0, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)});
  cfg.StartRead(0, 24);
  EXPECT_EQ(cfg.NextGroup(), 5);
  uint8_t v = 0;
  EXPECT_FALSE(cfg.FindField(7, 1, &v));
  EXPECT_EQ(cfg.PeekGroup(), 0);
  EXPECT_EQ(cfg.NextGroup(), -1);
  EXPECT_TRUE(cfg.Damaged());
  EXPECT_EQ(cfg.Pos, 24);

  put(0, {0xF1, 0xFF, 5, 0, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)});
  cfg.StartRead(0, 24);
  cfg.MarkGroup();
  EXPECT_EQ(cfg.NextGroup(), -1);
  // The mark has no usable length to add to it, so SkipGroup goes to the end of the data.
  cfg.SkipGroup();
  EXPECT_EQ(cfg.Pos, 24);
  EXPECT_TRUE(cfg.Damaged());
}

// Seven is one byte short of a header, and Huge is negative when taken as a signed 32-bit number.
// The names hold letters only because gtest builds test names from them.
INSTANTIATE_TEST_SUITE_P(Lengths, DamagedRecords,
                         ::testing::Values(DamagedCase{"Zero", 0}, DamagedCase{"Seven", 7},
                                           DamagedCase{"PastTheEnd", 1000}, DamagedCase{"Huge", 0xFFFFFFF0u}),
                         [](const auto& info) { return std::string(info.param.what); });

// A zero marker is a regular end, unlike other unknown markers, because images carry zeros between
// the last record and the sum.
TEST_F(Records, PaddingEndsTheWalkWithoutDamage) {
  cfg.StartWrite(0, 100);
  const int a = cfg.BeginItem(3, 1);
  cfg.EndGroup(a);
  const int end = cfg.Pos;
  std::memset(image.data() + end, 0, 32);
  cfg.StartRead(0, end + 32);
  EXPECT_EQ(cfg.NextGroup(), 3);
  EXPECT_EQ(cfg.NextGroup(), -1);
  EXPECT_FALSE(cfg.Damaged());
}

// Names are stored zero-padded: a group length a little short lands in their
// zeros. Only zeros up to the end of the data end the records; zeros with
// anything behind them are damage, whichever walk meets them.
TEST_F(Records, ZerosWithRecordsBehindThemAreDamageNotTheEnd) {
  enum Walk { Find, Peek, Next, Sibling };
  for (Walk walk : {Find, Peek, Next, Sibling}) {
    cfg.StartWrite(0, 400);
    const int a = cfg.BeginItem(3, 1);
    cfg.WriteString(77, QStringLiteral("Щит"));
    cfg.EndGroup(a);
    const int b = cfg.BeginItem(4, 1);
    cfg.EndGroup(b);
    const int end = cfg.Pos;
    std::memset(image.data() + end, 0, 32);
    // The walk from `at`: it finds nothing either way.
    const auto walkFrom = [&](int at) {
      cfg.StartRead(0, end + 32);
      cfg.Pos = at;
      uint8_t v = 0;
      switch (walk) {
        case Find: EXPECT_FALSE(cfg.FindField(48, 1, &v)); break;
        case Peek: EXPECT_EQ(cfg.PeekGroup(), 0); break;
        case Next: EXPECT_EQ(cfg.NextGroup(), -1); break;
        case Sibling: EXPECT_EQ(cfg.NextSibling(), -1); break;
      }
      return cfg.Damaged();
    };
    EXPECT_TRUE(walkFrom(b - 16)) << walk;  // inside the place name's zeros
    // The same walks at the padding behind the last group end without damage.
    EXPECT_FALSE(walkFrom(end)) << walk;
  }
}

// Behind a group's end lies the next group or the padding: a field there
// means a length that is wrong. It is stepped over, and noted.
TEST_F(Records, NextSiblingTakesTheGroupBehindAGroupAndNotesAnythingElse) {
  cfg.StartWrite(0, 400);
  const int a = cfg.BeginItem(3, 1);
  cfg.EndGroup(a);
  const int b = cfg.BeginItem(4, 1);
  cfg.EndGroup(b);
  const int end = cfg.Pos;
  std::memset(image.data() + end, 0, 32);
  cfg.StartRead(0, end + 32);
  cfg.Pos = b;
  EXPECT_EQ(cfg.NextSibling(), 4);
  EXPECT_FALSE(cfg.Damaged());
  cfg.StartRead(0, end + 32);
  cfg.Pos = a + 8;  // the version field of group 3
  EXPECT_EQ(cfg.NextSibling(), 4);
  EXPECT_TRUE(cfg.Damaged());
}

// The walk over the groups inside a group.
class Children : public Records {
protected:
  // Group 100 with a field and children 211 and 212 of one field each, then
  // group 101; returns the end of group 100.
  int write() {
    cfg.StartWrite(0, 1000);
    const int outer = cfg.BeginItem(100, 1);
    cfg.Write<uint8_t>(20, 2);
    for (uint16_t tag : {211, 212}) {
      const int c = cfg.BeginItem(tag, 1);
      cfg.Write<uint16_t>(13, tag);
      cfg.EndGroup(c);
    }
    cfg.EndGroup(outer);
    const int end = cfg.Pos;
    const int next = cfg.BeginItem(101, 1);  // the next port
    cfg.EndGroup(next);
    std::memset(image.data() + cfg.Pos, 0, 32);
    return end;
  }
  std::vector<int> walk(int end) {
    cfg.StartRead(0, end + 32 + 17);
    cfg.Pos = cfg.GroupStart = 0;
    cfg.NextGroup();
    ChildGroups groups(cfg);
    std::vector<int> tags;
    for (int tag = groups.Next(); tag >= 0; tag = groups.Next()) tags.push_back(tag);
    return tags;
  }
  void setLength(int at, uint32_t len) {
    for (int i = 0; i < 4; ++i) image.data()[at + 4 + i] = uint8_t(len >> (8 * i));
  }
  uint32_t length(int at) const {
    uint32_t v = 0;
    std::memcpy(&v, image.data() + at + 4, 4);
    return v;
  }
};

TEST_F(Children, VisitsTheChildrenAndNotTheNextPort) {
  const int end = write();
  EXPECT_EQ(walk(end), (std::vector<int>{211, 212}));
  EXPECT_FALSE(cfg.Damaged());
}

// A group 8 bytes short: its last child runs past its end. That child is
// not read, and the load is damaged, never quietly shorter.
TEST_F(Children, AChildRunningPastTheGroupsEndIsDamage) {
  const int end = write();
  setLength(0, length(0) - 8);
  EXPECT_EQ(walk(end), (std::vector<int>{211}));
  EXPECT_TRUE(cfg.Damaged());
}

// A child 8 bytes long ends inside the next child's fields.
TEST_F(Children, AChildEndingInsideTheNextOneIsDamage) {
  const int end = write();
  const int first = 17 + 9;  // behind the version and the count
  setLength(first, length(first) + 8);
  walk(end);
  EXPECT_TRUE(cfg.Damaged());
}

// A field its reader never asks for (a spoiled or foreign tag) and a second
// field of one tag would not be written again: the load counts them, in every
// group whose fields it read, but not in one refused as a newer version.
TEST_F(Records, FieldsTheLoadPassedOverAreCounted) {
  cfg.StartWrite(0, 400);
  const int a = cfg.BeginItem(3, 1);
  cfg.Write<uint8_t>(5, 1);
  cfg.Write<uint8_t>(300, 2);  // no reader has such a tag
  cfg.Write<uint8_t>(5, 3);    // a second field 5
  cfg.Write<uint8_t>(6, 4);    // never asked for
  cfg.EndGroup(a);
  const int b = cfg.BeginItem(4, 2);
  cfg.Write<uint8_t>(9, 1);
  cfg.EndGroup(b);
  const int end = cfg.Pos;
  cfg.StartRead(0, end);
  ASSERT_EQ(cfg.NextGroup(), 3);
  uint8_t v = 0;
  EXPECT_TRUE(cfg.Find<uint8_t>(5, v));
  EXPECT_EQ(v, 1);
  cfg.Derived({48});
  ASSERT_EQ(cfg.NextGroup(), 4);
  EXPECT_FALSE(cfg.CheckVersion(QStringLiteral("Б")));
  EXPECT_EQ(cfg.UnreadFields(), 3);
  // A new load starts afresh.
  cfg.StartRead(0, end);
  EXPECT_EQ(cfg.UnreadFields(), 0);
}

TEST_F(Records, WriterNeverRunsPastItsLimit) {
  // 0x5A is a sentinel: a byte that still holds it was not written.
  std::memset(image.data(), 0x5A, 64);
  cfg.StartWrite(0, 20);
  cfg.BeginGroup(1);                  // 8 bytes
  cfg.Write<uint32_t>(2, 7);          // 12 bytes: exactly fills 20
  EXPECT_FALSE(cfg.Overflow());
  cfg.Write<uint8_t>(3, 1);           // does not fit
  EXPECT_TRUE(cfg.Overflow());
  EXPECT_EQ(cfg.Pos, 20);
  EXPECT_EQ(image.data()[20], 0x5A);
  const uint8_t big[64] = {};
  std::memset(image.data(), 0x5A, 64);
  cfg.StartWrite(0, 20);
  // This record needs 8 + 64 = 72 bytes. It is refused whole, header included, so even byte 0
  // keeps the sentinel.
  cfg.WriteField(9, 64, big);
  EXPECT_TRUE(cfg.Overflow());
  EXPECT_EQ(image.data()[0], 0x5A);
}

// Text takes 1 + 64 bytes however short it is, so these ten letters still make a record of 73
// bytes.
TEST_F(Records, StringsAreLengthBytePlusSixtyFourCharacters) {
  cfg.StartWrite(0, 1000);
  cfg.WriteString(77, QStringLiteral("Подстанция"));
  EXPECT_EQ(cfg.Pos, 8 + 65);
  cfg.WriteStrings(41, {QStringLiteral("a"), QStringLiteral("бв")});
  cfg.StartRead(0, cfg.Pos);
  QString s;
  EXPECT_TRUE(cfg.FindString(77, s));
  EXPECT_EQ(s, QStringLiteral("Подстанция"));
  // Three slots meet two stored strings: the result is the number read, and the slot beyond it
  // keeps its old value.
  std::vector<QString> names(3, QStringLiteral("keep"));
  EXPECT_EQ(cfg.FindStrings(41, names), 2);
  EXPECT_EQ(names[0], QStringLiteral("a"));
  EXPECT_EQ(names[1], QStringLiteral("бв"));
  EXPECT_EQ(names[2], QStringLiteral("keep"));
}

// A record that is neither group nor field (a spoiled marker) ends the field
// search like the end of the fields does, but the cursor notes the damage.
TEST_F(Records, RecordWithAnotherMarkerAmongTheFieldsIsDamage) {
  enum Walk { Find, Peek, Next };
  // The records are rewritten and reading restarts for each walk, so all three meet the same
  // spoiled marker from the same position.
  for (Walk walk : {Find, Peek, Next}) {
    cfg.StartWrite(0, 200);
    const int g = cfg.BeginItem(5, 1);
    cfg.Write<uint16_t>(13, 12);
    cfg.Write<uint8_t>(41, 7);
    cfg.EndGroup(g);
    const int end = cfg.Pos;
    // The group header takes 8 bytes and the version field 9, so this marker is at 17. Tag 41 lies
    // behind it and must stay out of reach.
    image.data()[8 + 9] = 0xF3;  // the count field's marker
    cfg.StartRead(0, end);
    ASSERT_EQ(cfg.NextGroup(), 5);
    uint8_t v = 0;
    switch (walk) {
      case Find: EXPECT_FALSE(cfg.FindField(41, 1, &v)); break;
      case Peek: EXPECT_EQ(cfg.PeekGroup(), 0); break;
      case Next: EXPECT_EQ(cfg.NextGroup(), -1); break;
    }
    EXPECT_TRUE(cfg.Damaged()) << walk;
  }
}

// Fields are found wherever the search left off, but always the first field
// of a tag, in any order of reading, and never one of another group.
TEST_F(Records, FieldSearchFindsTheFirstFieldOfATagInAnyOrder) {
  cfg.StartWrite(0, 500);
  const int g = cfg.BeginItem(5, 1);
  cfg.Write<uint8_t>(10, 1);
  cfg.Write<uint8_t>(11, 2);
  cfg.Write<uint8_t>(10, 3);  // a second field of tag 10: never the one found
  cfg.Write<uint16_t>(300, 4);
  cfg.Write<uint8_t>(12, 5);
  const int inner = cfg.BeginItem(6, 1);
  cfg.Write<uint8_t>(13, 6);
  cfg.EndGroup(inner);
  cfg.EndGroup(g);
  const int end = cfg.Pos;
  // The orders run forwards, jump back and repeat tags, so a search that only went on from the
  // last hit would miss fields.
  const std::vector<std::vector<uint16_t>> orders = {
      {10, 11, 300, 12, 13}, {12, 10, 11, 13, 300}, {13, 12, 300, 11, 10}, {11, 11, 10, 10, 12}};
  // Tag 10 must give 1, not the later 3, and tag 13 must be missing because it belongs to the
  // nested group. Tag 300 does not fit in one byte, so both tag bytes count.
  const std::map<uint16_t, int> expected = {{10, 1}, {11, 2}, {300, 4}, {12, 5}, {13, -1}};
  for (const auto& order : orders) {
    cfg.StartRead(0, end);
    ASSERT_EQ(cfg.NextGroup(), 5);
    for (uint16_t tag : order) {
      // Cleared for each tag, since a one-byte field fills just the low byte of v.
      uint16_t v = 0;
      const bool found = cfg.Find<uint16_t>(tag, v);
      EXPECT_EQ(found ? int(v & 0xFF) : -1, expected.at(tag)) << "tag " << tag;
    }
    EXPECT_FALSE(cfg.Damaged());
  }
}
