/*
 * Checks how signal lists are written to the config image and read back, mostly byte by byte, and
 * how the ТИ group table is packed. Tests put signals into lists on a board or port, rebuild the
 * storage where storage positions matter, save into the image, then compare the bytes or load them
 * into a second list. The firmware identity in the context selects the layout at the moment of a
 * save or load, so the same list can give two different records. Positions and blocking links load
 * as plain numbers and become signals only in a later BindToStorage() call. Messages raised by a
 * load are collected by the driver and compared as text.
 */
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tigroups.h"
#include "support/recording_boxes.h"
#include "list_items.h"
#include "records_bytes.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Member order matters: ctx takes the address of driver, st refers to the storage inside ctx, and
// board and port are created through top, so none of these can be declared earlier.
class ListRecords : public ::testing::Test {
protected:
  // Shared by save(), load() and fieldSize(); it is also the write position expected when nothing
  // has been saved.
  static constexpr int Start = 0x90;
  RecordingBoxes driver;
  ModelContext ctx{&driver};
  TStorage& st = *ctx.Storage;
  TiGroupTable table;
  TreeTop top{ctx};
  ListBoard* board = top.board();
  ListPort* port = top.port();

  // The context only points to the table, so tests can fill or clear it between saves. Major 2
  // here stands for the current layout.
  void SetUp() override {
    ctx.TiGroups = &table;
    ctx.Ident.Type = 25;
    ctx.Ident.Major = 2;
  }
  // Affects only the saves and loads that follow; records already returned by save() keep the
  // layout they were made with.
  void useOldFirmware() {
    ctx.Ident.Type = 18;
    ctx.Ident.Major = 1;
  }
  // The list joins board->own, so the storage lists its signals after the next st.Rebuild(). Until
  // then AcquireByIndex() cannot be used to reach them.
  TParams* own(int kind, int count, const QString& prefix = QStringLiteral("1_Плата")) {
    return board->own.add(ctx, board->Node, kind, count, prefix);
  }
  // The list hangs under the port's node but is in neither port->own nor port->refs, so the port
  // does not collect, rebind or resolve it; tests call BindToStorage() themselves. With a count
  // the rows start as 9_Порт.Пр1, 9_Порт.Пр2 and so on, which tells rows left at their defaults
  // from loaded ones. A count of 0 leaves the list unsized.
  TParams* fresh(int kind, int mode = lmOwn, int count = 0) {
    TParams* l = TParams::Create(kind, ctx, ctx.tree.addChild(port->Node));
    l->ListMode = uint8_t(mode);
    if (count) l->SetCount(count, QStringLiteral("9_Порт"));
    return l;
  }
  // Returns a copy of the bytes between Start and the final write position, so a later save or
  // load may overwrite the image without changing a record already taken.
  Bytes save(TParams& l) {
    ctx.config.StartWrite(Start, ImageBuffer::Capacity);
    l.SaveConfig();
    EXPECT_FALSE(ctx.config.Overflow());
    return Bytes(ctx.image.data() + Start, ctx.image.data() + ctx.config.Pos);
  }
  void load(TParams& l, const Bytes& img) {
    std::memcpy(ctx.image.data() + Start, img.data(), img.size());
    // The read limit is the end of this record, so bytes left in the image by an earlier, longer
    // save lie outside it.
    ctx.config.StartRead(Start, Start + int(img.size()));
    l.LoadConfig();
  }
  // Payload size of a field of the list group in img, -1 when absent.
  int fieldSize(const Bytes& img, uint16_t tag) {
    // Overwrites the image and restarts reading, like load(). The result excludes the 8-byte field
    // header: two floats give 8, two one-byte values give 2.
    std::memcpy(ctx.image.data() + Start, img.data(), img.size());
    ctx.config.StartRead(Start, Start + int(img.size()));
    ctx.config.NextGroup();
    return ctx.config.FieldSize(tag);
  }
  static Bytes version() { return field(48, {1}); }
};

}  // namespace

// --- byte-exact groups --------------------------------------------------------

TEST_F(ListRecords, ReferenceTiiListStoresPositionsOnly) {
  // Own signals are needed only to give the storage three positions; the reference record itself
  // holds no names.
  own(pkTII, 3);
  TParams* ref = port->addRef(pkTII);
  st.Rebuild();
  ref->Items[0] = st.AcquireByIndex(pkTII, 2);
  ref->Items[1] = new TTII;  // a signal the storage does not list
  ref->Items[1]->Name = QStringLiteral("Нет такого");
  ref->Count = 2;
  // Sizes are little-endian and include the 8-byte header: 8 + 1 = 9 for the version, 8 + 2 = 10
  // for the count, 8 + 2 * 2 = 12 for the positions, and 8 + 9 + 10 + 12 = 39 for the group. The
  // missing position is -1, stored as FF FF.
  const Bytes expected = {
      0xF1, 0xFF, 214, 0, 39, 0, 0, 0,           // group ТИИ
      0xF2, 0xFF, 48,  0, 9,  0, 0, 0, 1,        // version
      0xF2, 0xFF, 75,  0, 10, 0, 0, 0, 2, 0,     // count
      0xF2, 0xFF, 1,   0, 12, 0, 0, 0, 2, 0, 0xFF, 0xFF,  // positions 2 and none
  };
  EXPECT_EQ(save(*ref), expected);
  // Saving also refreshes the list's own StorageIndex, so the positions in memory agree with those
  // just written.
  EXPECT_EQ(ref->StorageIndex[0], 2);
  EXPECT_EQ(ref->StorageIndex[1], -1);
}

// Saving a reference list is not read-only: a row whose signal the storage does not list is first
// matched by name, and the row's pointer changes.
TEST_F(ListRecords, SavingAReferenceMovesALostRowOntoTheSignalOfItsName) {
  TParams* tii = own(pkTII, 3);
  TParams* ref = port->addRef(pkTII);
  st.Rebuild();
  ref->Items[0] = new TTII;
  ref->Items[0]->Name = tii->Items[1]->Name;
  ref->Count = 1;
  const Bytes img = save(*ref);
  EXPECT_EQ(ref->Items[0], tii->Items[1]);
  // One reference belongs to the board's own list and one to the relinked row; a relink that did
  // not count its reference would leave 1 here.
  EXPECT_EQ(tii->Items[1]->RefCount, 2u);
  // The positions are the last field, so with a single row the final two bytes are that row's
  // position.
  EXPECT_EQ(Bytes(img.end() - 2, img.end()), i16s({1}));
}

TEST_F(ListRecords, OwnTsListWithPairAndInversion) {
  TParams* ts = own(pkTS, 3);
  ts->Items[0]->Position = 1;
  ts->Items[0]->Inversion = 4;
  ts->Items[1]->Position = 2;
  ts->Items[2]->Inversion = 4;
  ts->Items[2]->Name = QStringLiteral("1_Плата.Дверь");
  // Position and inversion share one byte per row in field 78: 1 + 4 = 5 for the inverted pair
  // start, 2 for its partner, 4 for the inverted single.
  const Bytes expected = group(211, {version(), field(13, u16le(3)),
                                     field(41, names65({"1_Плата.Пр1", "1_Плата.Пр2", "1_Плата.Дверь"})),
                                     field(78, {5, 2, 4})});
  EXPECT_EQ(save(*ts), expected);
}

TEST_F(ListRecords, OwnTiListWithGainOffsetAndGroup) {
  // The values are, in order, one that the list record does not carry, the relative aperture, the
  // upper threshold, the lower threshold and the name.
  table.Append({1.0f, 2.5f, 10.0f, -5.0f, QStringLiteral("Насос")});
  TParams* ti = own(pkTI, 2);
  ti->Items[0]->Gain = 2.0f;
  ti->Items[0]->Offset = 0.5f;
  ti->Items[0]->TIGroupName = QStringLiteral("Насос");
  ti->Items[1]->TIGroupName = QStringLiteral("Нет в таблице");
  // Thresholds and aperture come from the table entry named by the row, not from the row. Field 46
  // holds the table position counted from 1, so 0 means no group; row 1 names a group the table
  // lacks and gets 0 there and in the threshold fields.
  const Bytes expected = group(213, {version(), field(14, u16le(2)), field(41, names65({"1_Плата.Пр1", "1_Плата.Пр2"})),
                                     field(21, f32s({2.0f, 0})), field(42, f32s({0.5f, 0})),
                                     field(96, f32s({10.0f, 0})), field(97, f32s({-5.0f, 0})),
                                     field(98, {2, 0}),  // 2.5 rounds to the even 2
                                     field(46, {1, 0})});
  EXPECT_EQ(save(*ti), expected);
}

TEST_F(ListRecords, OwnTuListWithOneBlockingLink) {
  own(pkTS, 3);
  TParams* tu = fresh(pkTU, lmOwn, 2);
  st.Rebuild();
  tu->Items[0]->BlockOn = st.AcquireByIndex(pkTS, 1);
  // Field 110 holds the BlockOn positions and 111 the BlockOff positions, -1 for no link. One link
  // anywhere is enough for both fields to be written, here with 111 holding nothing but -1.
  const Bytes expected = group(212, {version(), field(15, u16le(2)), field(41, names65({"9_Порт.Пр1", "9_Порт.Пр2"})),
                                     field(110, i16s({1, -1})), field(111, i16s({-1, -1}))});
  EXPECT_EQ(save(*tu), expected);
  tu->Items[0]->BlockOn->Name = QStringLiteral("x");  // no links: no fields 110, 111
  // Gives back the reference taken by AcquireByIndex(). It has to happen before the pointer is
  // cleared, or the signal's count would stay one too high.
  TParam::Release(tu->Items[0]->BlockOn);
  tu->Items[0]->BlockOn = nullptr;
  const Bytes plain = save(*tu);
  EXPECT_EQ(fieldSize(plain, 110), -1);
  EXPECT_EQ(fieldSize(plain, 111), -1);
}

TEST_F(ListRecords, OldFirmwareLayout) {
  useOldFirmware();
  TParams* ti = own(pkTI, 2);
  ti->Items[1]->Offset = 3.0f;  // every gain 0: the row settings are still written
  ti->Items[1]->AlarmHigh = 90.0f;
  ti->Items[1]->SporadicPercent = 7;
  ti->Items[1]->TIGroupName = QStringLiteral("Насос");
  table.Append({0, 1, 2, 3, QStringLiteral("Насос")});
  // This layout takes 96, 97 and 98 from the row's own AlarmHigh, AlarmLow and SporadicPercent.
  // Row 1 names a group whose upper threshold is 2, yet 90 is written, and there is no field 46.
  const Bytes expected = group(213, {version(), field(14, u16le(2)), field(41, names65({"1_Плата.Пр1", "1_Плата.Пр2"})),
                                     field(21, f32s({0, 0})), field(42, f32s({0, 3.0f})), field(96, f32s({0, 90.0f})),
                                     field(97, f32s({0, 0})), field(98, {0, 7})});
  EXPECT_EQ(save(*ti), expected);

  TParams* ts = own(pkTS, 2);
  ts->Items[0]->Position = 1;
  ts->Items[0]->Inversion = 4;  // no inversion in this layout
  EXPECT_EQ(save(*ts), group(211, {version(), field(13, u16le(2)), field(41, names65({"1_Плата.Пр1", "1_Плата.Пр2"})),
                                   field(78, {1, 0})}));

  TParams* tu = fresh(pkTU, lmOwn, 1);
  st.Rebuild();
  tu->Items[0]->BlockOn = st.AcquireByIndex(pkTS, 0);
  // The link set above leaves no trace: fields 110 and 111 do not exist in this layout.
  EXPECT_EQ(save(*tu), group(212, {version(), field(15, u16le(1)), field(41, names65({"9_Порт.Пр1"}))}));
}

TEST_F(ListRecords, TiFieldsAppearOnlyWhenSomeRowNeedsThem) {
  TParams* ti = own(pkTI, 2);
  Bytes img = save(*ti);
  for (uint16_t tag : {21, 42, 96, 97, 98}) EXPECT_EQ(fieldSize(img, tag), -1) << tag;
  // The group indexes, one byte per row, are written even when no row has a group, unlike the
  // fields checked above.
  EXPECT_EQ(fieldSize(img, 46), 2);
  // An offset alone must survive a save: gains and offsets are written.
  ti->Items[1]->Offset = -1.5f;
  img = save(*ti);
  EXPECT_EQ(fieldSize(img, 21), 8);
  EXPECT_EQ(fieldSize(img, 42), 8);
  // The second list is sized to 2 beforehand because an own list keeps its own row count on
  // loading.
  TParams* back = fresh(pkTI, lmOwn, 2);
  load(*back, img);
  EXPECT_EQ(back->Items[1]->Offset, -1.5f);
  EXPECT_EQ(back->Items[1]->Gain, 0.0f);
}

TEST_F(ListRecords, RelativeApertureRoundsIntoAByte) {
  struct Case {
    float percent;
    uint8_t stored;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside 0 to 255 are
  // clamped, and NaN becomes 0.
  const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {0.4f, 0}, {254.6f, 255}, {300.0f, 255}, {-3.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  TParams* ti = own(pkTI, 1);
  ti->Items[0]->TIGroupName = QStringLiteral("G");
  for (const Case& c : cases) {
    table.Clear();
    table.Append({0, c.percent, 1.0f, 0, QStringLiteral("G")});
    const Bytes img = save(*ti);
    // With one row, field 46 takes 8 + 1 = 9 bytes at the end of the record, and field 98 the 9
    // bytes before it. Another field after 98 would shift this slice.
    const Bytes tail(img.end() - 8 - 1 - 9, img.end() - 9);  // field 98 sits before field 46
    // A byte that rounds to 0 drops field 98 altogether, even though the same group has an upper
    // threshold of 1.
    if (c.stored)
      EXPECT_EQ(tail, field(98, {c.stored})) << c.percent;
    else
      EXPECT_EQ(fieldSize(img, 98), -1) << c.percent;
  }
}

TEST_F(ListRecords, NameBytesAreReproducible) {
  TParams* ts = own(pkTS, 2);
  ts->Items[0]->Name = QStringLiteral("Ab");
  // The two fill patterns show through wherever a save skips bytes. A short name such as Ab leaves
  // most of its 65-byte slot unused, and that rest has to be written too for the two records to
  // match.
  std::memset(ctx.image.data(), 0xAA, 4096);
  const Bytes a = save(*ts);
  std::memset(ctx.image.data(), 0x55, 4096);
  EXPECT_EQ(save(*ts), a);
}

// --- loading ------------------------------------------------------------------

TEST_F(ListRecords, RoundTripsOfTheCurrentLayout) {
  table.Append({0, 5, 50, 10, QStringLiteral("Вода")});
  TParams* ts = own(pkTS, 3);
  ts->Items[1]->Position = 1;
  ts->Items[2]->Position = 2;
  ts->Items[2]->Inversion = 4;
  ts->Items[0]->Name = QStringLiteral("1_Плата.1_КП.Дверь");
  TParams* ti = own(pkTI, 2);
  ti->Items[0]->Gain = 0.25f;
  ti->Items[1]->TIGroupName = QStringLiteral("Вода");

  TParams* ts2 = fresh(pkTS, lmOwn, 3);
  load(*ts2, save(*ts));
  EXPECT_EQ(ts2->Count, 3);
  EXPECT_EQ(ts2->Items[0]->Name, QStringLiteral("1_Плата.1_КП.Дверь"));
  // The group is the part before the last dot, so a name with two dots keeps one of them in its
  // group.
  EXPECT_EQ(ts2->Items[0]->Group, QStringLiteral("1_Плата.1_КП"));
  EXPECT_EQ(ts2->Items[0]->DefName, QStringLiteral("9_Порт.Пр1"));  // the owner's key stays
  EXPECT_EQ(ts2->Items[1]->Position, 1);
  EXPECT_EQ(ts2->Items[2]->Position, 2);
  EXPECT_EQ(ts2->Items[2]->Inversion, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ts2->Items[size_t(i)]->Index, i);  // row numbers kept
  // An own ТС list holds no storage positions, so loading it leaves nothing to bind.
  EXPECT_FALSE(ts2->NeedsBinding);

  TParams* ti2 = fresh(pkTI, lmOwn, 2);
  load(*ti2, save(*ti));
  EXPECT_EQ(ti2->Items[0]->Gain, 0.25f);
  EXPECT_TRUE(ti2->Items[0]->TIGroupName.isEmpty());
  EXPECT_EQ(ti2->Items[1]->TIGroupName, QStringLiteral("Вода"));
  // The stored index 1 resolves to the existing entry; loading must not add a second copy of the
  // group.
  EXPECT_EQ(table.Count(), 1);
}

TEST_F(ListRecords, ReferenceListLoadsUnboundAndBindsByPosition) {
  TParams* tr = own(pkTR, 4);
  TParams* ref = port->addRef(pkTR);
  st.Rebuild();
  // The order 3, 0, 1 differs from the storage order, so a list that lost its row order would fail
  // the checks below.
  for (int i : {3, 0, 1}) ref->Items[size_t(ref->Count++)] = st.AcquireByIndex(pkTR, i);
  const Bytes img = save(*ref);

  TParams* back = fresh(pkTR, lmReference);
  load(*back, img);
  EXPECT_EQ(back->Count, 3);
  EXPECT_TRUE(back->NeedsBinding);
  // Between load and bind the rows are null although Count is already 3, so code running in that
  // interval cannot follow Items.
  EXPECT_EQ(back->Items[0], nullptr);
  back->BindToStorage();
  EXPECT_EQ(back->Items[0], tr->Items[3]);
  EXPECT_EQ(back->Items[2], tr->Items[1]);
  // Three holders: the board's own list, the saved reference list and the one just bound.
  EXPECT_EQ(tr->Items[3]->RefCount, 3u);
}

TEST_F(ListRecords, ReferenceListWithoutPositionsBindsToNothing) {
  own(pkTS, 2);
  st.Rebuild();
  // The record has a count but no positions field. Missing positions must not read as 0, since 0
  // is a valid storage position.
  const Bytes img = group(211, {version(), field(13, u16le(2))});
  TParams* ref = fresh(pkTS, lmReference);
  load(*ref, img);
  ref->BindToStorage();
  ASSERT_EQ(ref->Count, 2);
  // An unresolved row gets a placeholder of kind pkNone after binding, not a null pointer.
  EXPECT_EQ(ref->Items[0]->Kind(), pkNone);  // not storage ТС 0
  EXPECT_EQ(ref->Items[1]->Kind(), pkNone);
  EXPECT_EQ(st.Collection(pkTS)->Items[0]->RefCount, 1u);
}

// A reference list's record that holds names (an own list's record in its
// place) loses them at the next save: said.
TEST_F(ListRecords, NamesInAReferenceListAreSaid) {
  for (bool withPositions : {false, true}) {
    SCOPED_TRACE(withPositions);
    // Clears the message of the previous round, so that the check below cannot pass on an old one.
    driver.reset();
    const Bytes names = field(41, names65({"A", "B"}));
    const Bytes img = withPositions ? group(211, {version(), field(13, u16le(2)), names, field(1, Bytes{0, 0, 1, 0})})
                                    : group(211, {version(), field(13, u16le(2)), names});
    TParams* ref = fresh(pkTS, lmReference);
    load(*ref, img);
    EXPECT_TRUE(ctx.config.Skipped());
    ASSERT_FALSE(driver.errors().isEmpty());
    EXPECT_TRUE(driver.errors().last().endsWith(QStringLiteral("имена сигналов из файла не сохраняются: список ссылок хранит только номера сигналов.")))
        << driver.errors().join('|').toStdString();
  }
}

TEST_F(ListRecords, TuLinksRoundTripAndOldFirmwareBindsNone) {
  TParams* ts = own(pkTS, 3);
  TParams* tu = fresh(pkTU, lmOwn, 2);
  st.Rebuild();
  tu->Items[1]->BlockOff = st.AcquireByIndex(pkTS, 2);
  const Bytes current = save(*tu);
  useOldFirmware();
  const Bytes old = save(*tu);
  // Only Major goes back, while Type keeps the value set by useOldFirmware(); that is enough for
  // the link fields to be read again.
  ctx.Ident.Major = 2;

  TParams* back = fresh(pkTU, lmOwn, 2);
  load(*back, current);
  EXPECT_TRUE(back->NeedsBinding);
  back->BindToStorage();
  EXPECT_EQ(back->Items[0]->BlockOn, nullptr);
  EXPECT_EQ(back->Items[1]->BlockOff, ts->Items[2]);

  useOldFirmware();
  TParams* back1 = fresh(pkTU, lmOwn, 2);
  // Position 0 is a real signal. The old record has no link fields, so the load itself must clear
  // these leftovers, or binding would link both rows to ТС 0.
  for (size_t i = 0; i < 2; ++i) back1->LinkOnIndex[i] = back1->LinkOffIndex[i] = 0;  // left from earlier use
  load(*back1, old);
  back1->BindToStorage();
  EXPECT_EQ(back1->Items[0]->BlockOn, nullptr);
  EXPECT_EQ(back1->Items[1]->BlockOff, nullptr);
  // Still held by the board's list alone, so binding took no reference to it.
  EXPECT_EQ(ts->Items[0]->RefCount, 1u);
}

TEST_F(ListRecords, OldFirmwareRoundTripKeepsRowThresholds) {
  useOldFirmware();
  TParams* ti = own(pkTI, 2);
  ti->Items[0]->AlarmLow = -4.0f;  // no gain anywhere
  ti->Items[1]->SporadicPercent = 12;
  TParams* ts = own(pkTS, 2);
  // A second position without a first before it is stored and loaded as it stands; neither step
  // corrects pairs.
  ts->Items[1]->Position = 2;
  TParams* ti2 = fresh(pkTI, lmOwn, 2);
  load(*ti2, save(*ti));
  EXPECT_EQ(ti2->Items[0]->AlarmLow, -4.0f);
  EXPECT_EQ(ti2->Items[1]->SporadicPercent, 12);
  EXPECT_EQ(ti2->Items[0]->Name, QStringLiteral("1_Плата.Пр1"));
  TParams* ts2 = fresh(pkTS, lmOwn, 2);
  load(*ts2, save(*ts));
  EXPECT_EQ(ts2->Items[1]->Position, 2);
}

TEST_F(ListRecords, LoadTable) {
  // A complete record of eight rows, used by two cases: one loads it into a longer list and one
  // into a shorter list.
  const Bytes eight = [] {
    std::initializer_list<QString> n = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    return group(211, {field(48, {1}), field(13, u16le(8)), field(41, names65(n)), field(78, Bytes(8, 1))});
  }();
  struct Case {
    const char* what;
    Bytes image;
    int sized;            // rows given by the owner beforehand
    int count;            // rows afterwards
    const char* row0;     // name of row 0 afterwards
    const char* lastRow;  // name of the last row afterwards
    const char* error;    // the message, if any
  };
  // An own list keeps the row count its owner gave it. With 12 rows over 8 stored, rows 8 to 11
  // keep their default names, so the last is still 9_Порт.Пр12. A record of another kind or a
  // newer version changes no row, and only the newer version gives a message. When 2 names are
  // stored for 3 rows, the third name ends up empty instead of keeping its default.
  const Case cases[] = {
      {"owner's 12 rows win over 8 stored", eight, 12, 12, "A0", "9_Порт.Пр12", nullptr},
      {"owner's 2 rows win over 8 stored, and the rows lost are said", eight, 2, 2, "A0", "A1",
       "Список ТС: записано 8 сигналов, загружены первые 2."},
      {"another kind's group is not read", group(212, {field(48, {1}), field(15, u16le(1))}), 3, 3, "9_Порт.Пр1",
       "9_Порт.Пр3", nullptr},
      {"newer version", group(211, {field(48, {2}), field(13, u16le(1)), field(41, names65({"B"}))}), 2, 2,
       "9_Порт.Пр1", "9_Порт.Пр2", "Новая версия ТС"},
      {"no version field counts as known", group(211, {field(13, u16le(1)), field(41, names65({"B"}))}), 1, 1, "B",
       "B", nullptr},
      {"names for fewer rows than the count are said", group(211, {field(48, {1}), field(13, u16le(3)),
                                                                   field(41, names65({"C0", "C1"})), field(78, Bytes(3, 0))}),
       3, 3, "C0", "", "Список ТС: записи сигналов не совпадают с их числом (3), прочитано не всё."},
      {"flags for more rows than the count are said", group(211, {field(48, {1}), field(13, u16le(1)),
                                                                  field(41, names65({"D0"})), field(78, Bytes(2, 0))}),
       1, 1, "D0", "D0", "Список ТС: записи сигналов не совпадают с их числом (1), прочитано не всё."},
  };
  for (const Case& c : cases) {
    driver.reset();
    TParams* l = fresh(pkTS, lmOwn, c.sized);
    load(*l, c.image);
    EXPECT_EQ(l->Count, c.count) << c.what;
    EXPECT_EQ(l->Items[0]->Name, QString::fromUtf8(c.row0)) << c.what;
    EXPECT_EQ(l->Items[size_t(l->Count - 1)]->Name, QString::fromUtf8(c.lastRow)) << c.what;
    // Compares the whole message list, so a second message, or one where none is expected, also
    // fails.
    EXPECT_EQ(driver.errors(), c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList()) << c.what;
  }
}

TEST_F(ListRecords, StoredCountsAreBounded) {
  Bytes img = group(211, {version(), field(13, u16le(9000))});
  TParams* ref = fresh(pkTS, lmReference);
  load(*ref, img);
  // A reference list takes its count from the record, unlike an own list, so this bound is what
  // limits it.
  EXPECT_EQ(ref->Count, TParams::MaxCount);
  EXPECT_EQ(driver.errors().size(), 1);
  ref->BindToStorage();
  // Binding fills the rows up to the last allowed one, even though the record stored no positions
  // at all.
  EXPECT_EQ(ref->Items[TParams::MaxCount - 1]->Kind(), pkNone);
}

TEST_F(ListRecords, ListsWithoutGroupIndexesGetGroupsByThresholds) {
  // There is no field 46, so groups are derived from the values. Rows 0 and 1 share 10, 1 and 5
  // and therefore one group; row 2 with 20, 2 and 0 gets a second; row 3 has only zeros and gets
  // none.
  const Bytes img = group(213, {version(), field(14, u16le(4)), field(41, names65({"a", "b", "c", "d"})),
                                field(96, f32s({10, 10, 20, 0})), field(97, f32s({1, 1, 2, 0})), field(98, {5, 5, 0, 0})});
  TParams* ti = fresh(pkTI, lmOwn, 4);
  load(*ti, img);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.At(0).Name, QStringLiteral("Group0"));
  EXPECT_EQ(table.At(0).UpperThreshold, 10.0f);
  EXPECT_EQ(table.At(0).RelAperture, 5.0f);
  EXPECT_EQ(table.At(1).Name, QStringLiteral("Group1"));
  EXPECT_EQ(table.At(1).LowerThreshold, 2.0f);
  EXPECT_EQ(ti->Items[0]->TIGroupName, QStringLiteral("Group0"));
  EXPECT_EQ(ti->Items[1]->TIGroupName, QStringLiteral("Group0"));
  EXPECT_EQ(ti->Items[2]->TIGroupName, QStringLiteral("Group1"));
  EXPECT_TRUE(ti->Items[3]->TIGroupName.isEmpty());

  // A full table takes no more groups; the rows stay without one.
  table.Clear();
  // The filler entries have zero thresholds, so none of them matches a row and the rows cannot
  // reuse an existing group.
  for (int i = 0; i < TiGroupTable::MaxGroups; ++i) table.Append({0, 0, 0, 0, QString::number(i)});
  TParams* again = fresh(pkTI, lmOwn, 4);
  load(*again, img);
  EXPECT_EQ(table.Count(), TiGroupTable::MaxGroups);
  EXPECT_TRUE(again->Items[0]->TIGroupName.isEmpty());
  // The thresholds are lost to the next save: the load says so.
  EXPECT_EQ(driver.errors(), QStringList{QStringLiteral(
                                 "Список ТИ: пороги 3 сигналов не сохранены: в таблице групп ТИ нет места (не более 100).")});
}

TEST_F(ListRecords, GroupIndexesBeyondTheTableAreNotUsed) {
  table.Append({0, 0, 0, 0, QStringLiteral("Один")});
  const Bytes img =
      group(213, {version(), field(14, u16le(3)), field(41, names65({"a", "b", "c"})), field(46, {1, 2, 200})});
  TParams* ti = fresh(pkTI, lmOwn, 3);
  load(*ti, img);
  // Index 1 is the first entry, At(0). With one entry in the table, 2 is already out of range, as
  // is 200.
  EXPECT_EQ(ti->Items[0]->TIGroupName, QStringLiteral("Один"));
  EXPECT_TRUE(ti->Items[1]->TIGroupName.isEmpty());
  EXPECT_TRUE(ti->Items[2]->TIGroupName.isEmpty());
  // The next save writes them without a group: the load says so.
  EXPECT_EQ(driver.errors(),
            QStringList{QStringLiteral("Список ТИ: 2 сигналов ссылаются на группы ТИ, которых нет в таблице групп.")});
}

// A change of firmware across the older layout moves the thresholds and the
// sporadic percent between a signal's group and its own values, as each
// layout's record holds them; back again, a signal keeps the group it had.
TEST_F(ListRecords, AChangeOfLayoutCarriesTheTiSettings) {
  table.Append({0.5f, 2.4f, 100, -10, QStringLiteral("Токи")});
  TParams* ti = own(pkTI, 3);
  ti->Items[0]->TIGroupName = QStringLiteral("Токи");
  ti->Items[1]->TIGroupName = QStringLiteral("нет такой");
  CarryTiSettings(ctx, true);
  EXPECT_EQ(ti->Items[0]->AlarmHigh, 100.0f);
  EXPECT_EQ(ti->Items[0]->AlarmLow, -10.0f);
  // The older layout keeps the percent as a whole number, so 2.4 arrives as 2.
  EXPECT_EQ(ti->Items[0]->SporadicPercent, 2);
  EXPECT_EQ(ti->Items[1]->AlarmHigh, 0.0f);

  // The older frame edits the values of row 2; row 0 is left alone.
  ti->Items[2]->AlarmHigh = 7;
  CarryTiSettings(ctx, false);
  EXPECT_EQ(ti->Items[0]->TIGroupName, QStringLiteral("Токи"));
  EXPECT_TRUE(ti->Items[1]->TIGroupName.isEmpty());
  EXPECT_EQ(ti->Items[2]->TIGroupName, QStringLiteral("Group1"));
  // Row 0 now carries 2 against the table's 2.4, yet it keeps its group and adds no near copy.
  // Only the edited row 2 needs a new entry, named Group1 after its place in the table; row 1 has
  // no thresholds, so its unknown group name is simply cleared.
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.At(1).UpperThreshold, 7.0f);
  EXPECT_TRUE(driver.errors().isEmpty());
}

TEST_F(ListRecords, StorageCollectionsAreNeverSaved) {
  ctx.config.StartWrite(Start, ImageBuffer::Capacity);
  st.Collection(pkTS)->SaveConfig();
  // The collection's signals are already saved by the lists that own them, so its SaveConfig()
  // must not move the write position.
  EXPECT_EQ(ctx.config.Pos, Start);
}

// --- the ТИ group table ------------------------------------------------------------

TEST(TiGroups, EntriesAre81BytesFieldByField) {
  TiGroupTable t;
  ASSERT_TRUE(t.Append({1.0f, 2.0f, 3.0f, 4.0f, QStringLiteral("Ab")}));
  // Four floats of 4 bytes and a 65-byte name make 81 bytes with no padding between entries.
  Bytes expected = f32s({1.0f, 2.0f, 3.0f, 4.0f});
  const Bytes name = names65({"Ab"});
  expected.insert(expected.end(), name.begin(), name.end());
  EXPECT_EQ(t.ToBytes(), expected);
  EXPECT_EQ(expected.size(), 81u);

  TiGroupTable back;
  // The bytes contain no entry count, so the caller passes it separately.
  back.FromBytes(expected.data(), expected.size(), 1);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.At(0).LowerThreshold, 4.0f);
  EXPECT_EQ(back.At(0).Name, QStringLiteral("Ab"));
  // Positions count from 1 and 0 means not found, the same convention as field 46 of a list
  // record. The comparison is case-sensitive.
  EXPECT_EQ(back.IndexOf(QStringLiteral("Ab")), 1);
  EXPECT_EQ(back.IndexOf(QStringLiteral("ab")), 0);
}

TEST(TiGroups, CountsAreBounded) {
  TiGroupTable t;
  // Appending to a full table leaves it unchanged; the last 20 entries are dropped.
  for (int i = 0; i < 120; ++i) t.Append({0, 0, 0, 0, QString::number(i)});
  EXPECT_EQ(t.Count(), 100);
  const Bytes all = t.ToBytes();
  Bytes doubled = all;
  doubled.insert(doubled.end(), all.begin(), all.end());
  TiGroupTable back;
  // The data really holds 200 entries, so the result of 100 comes from the table's own limit and
  // not from running out of bytes.
  back.FromBytes(doubled.data(), doubled.size(), 150);
  EXPECT_EQ(back.Count(), 100);
  // The length is 242 bytes, one short of a third entry, so the claimed 5 is cut to 2. The earlier
  // 100 entries are replaced, not added to.
  back.FromBytes(all.data(), 2 * 81 + 80, 5);  // only two whole entries present
  EXPECT_EQ(back.Count(), 2);
  // A negative count reads as an empty table, whatever data comes with it.
  back.FromBytes(all.data(), all.size(), -1);
  EXPECT_EQ(back.Count(), 0);
}
