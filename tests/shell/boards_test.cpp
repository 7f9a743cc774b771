// Record groups of the processor, COM-port and discrete boards, byte by byte,
// and their loading from damaged or older images.
#include "model/image.h"
#include "model/params.h"
#include "model/param.h"
#include "model/storage.h"
#include "../model/records_bytes.h"
#include "shell/configuration_root.h"
#include "shell/dido.h"
#include "shell/proc.h"
#include "shell/rs232.h"
#include "shell_fixture.h"

namespace {

// Checks the boards' records byte by byte: a test sets fields on a board, saves it alone into the
// shared image and compares the result with groups built by hand, or loads such groups and looks
// at the fields. Boards are reached by their place in the tree, which depends on the controller
// type, so they are looked up through the fixture after setType(). Some tests go through
// BuildImage and ParseImage instead, because those work on the whole configuration.
Bytes u8(uint8_t v) { return {v}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Boards : public ShellTest {
protected:
  ShellConfigurationRoot configRoot{frame};
  TProc& processor() { return *static_cast<TProc*>(proc()->data()); }
  TDI* di() { return dynamic_cast<TDI*>(root()->child(1)->data()); }
  // Gives null when the second child is not an output board, which is how a model without outputs
  // shows.
  TDO* dout() { return dynamic_cast<TDO*>(root()->child(2)->data()); }
  TRS232* com(int i) {
    int seen = 0;
    for (int k = 1; k < root()->count(); ++k)
      if (auto* b = dynamic_cast<TRS232*>(root()->child(k)->data()); b && seen++ == i) return b;
    return nullptr;
  }
  // What an item's SaveConfig writes, on its own.
  Bytes saved(TItem& item) {
    ctx.config.StartWrite(0, 200000);
    item.SaveConfig();
    // Copies the bytes out, so the result stays valid when the next save or load reuses the image.
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
  // Puts records into the image and lets the item load them (cursor at the start).
  void load(TItem& item, const Bytes& records, bool positionedOnGroup = false) {
    std::copy(records.begin(), records.end(), ctx.image.data());
    ctx.config.StartRead(0, int(records.size()));
    // The processor loads with the cursor at the start of the image; the other boards expect it to
    // stand on their own group already.
    if (positionedOnGroup) ctx.config.NextGroup();
    item.LoadConfig();
  }
  bool saveAndLoad() {
    if (!BuildImage(ctx, configRoot, QStringLiteral("test.cfg"))) return false;
    return ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("test.cfg"));
  }
  // A place is stored like a name, in a fixed 65 bytes, so an empty one still takes its full
  // width.
  Bytes place(const QString& text = {}) { return names65({text}); }
};

}  // namespace

// --- Processor board ---------------------------------------------------------------

TEST_F(Boards, ProcessorGroupOfANewConfiguration) {
  // The signal counts in the record come from the storage, so it has to be rebuilt before saving.
  // Here they match the 12 inputs and 6 outputs of the discrete boards.
  frame.RebuildStorage();
  // With no ТИ groups field 46 is still written, with an empty payload, behind the count of zero
  // in field 20.
  const Bytes expected = group(0, {field(48, u8(1)), field(77, place()), field(1, u16le(1)),
                                   field(2, u8(6)),    // processor, DI, DO and three COM boards
                                   field(3, u8(2)),    // IP and access port
                                   field(13, u16le(12)), field(99, u16le(0)), field(15, u16le(6)),
                                   field(14, u16le(0)), field(75, u16le(0)), field(74, u16le(0)),
                                   field(20, u8(0)), field(46, {}), field(34, {0, 1, 0, 0})});
  EXPECT_EQ(saved(processor()), expected);
}

TEST_F(Boards, ProcessorGroupWithTwoTiGroups) {
  processor().Place = QStringLiteral("ПС-110 Южная");
  processor().ControllerAddress = 0x1234;
  processor().PasswordFlags = {1, 0, 1, 1};
  processor().TiGroups.Append({0.5f, 2, 100, -10, QStringLiteral("Токи")});
  processor().TiGroups.Append({1, 0, 0, 0, QStringLiteral("U")});
  frame.RebuildStorage();
  const Bytes groups = cat({f32s({0.5f, 2, 100, -10}), names65({QStringLiteral("Токи")}), f32s({1, 0, 0, 0}),
                            names65({QStringLiteral("U")})});
  // Each entry is four 4-byte floats and a 65-byte name, 81 bytes, so two make 162.
  ASSERT_EQ(groups.size(), 162u);
  const Bytes expected =
      group(0, {field(48, u8(1)), field(77, place(QStringLiteral("ПС-110 Южная"))), field(1, u16le(0x1234)),
                field(2, u8(6)), field(3, u8(2)), field(13, u16le(12)), field(99, u16le(0)), field(15, u16le(6)),
                field(14, u16le(0)), field(75, u16le(0)), field(74, u16le(0)), field(20, u8(2)), field(46, groups),
                field(34, {1, 0, 1, 1})});
  EXPECT_EQ(saved(processor()), expected);

  // And back: the same table, flags and place.
  processor().TiGroups.Clear();
  processor().Place.clear();
  // Table, place and flags are wiped first; otherwise the checks below would pass even if nothing
  // were loaded.
  processor().PasswordFlags = {0, 0, 0, 0};
  load(processor(), expected);
  ASSERT_EQ(processor().TiGroups.Count(), 2);
  EXPECT_EQ(processor().TiGroups.At(0).Name, QStringLiteral("Токи"));
  // The lower threshold is the fourth stored float and the absolute aperture the first, so these
  // two checks cover both ends of the entry.
  EXPECT_EQ(processor().TiGroups.At(0).LowerThreshold, -10.0f);
  EXPECT_EQ(processor().TiGroups.At(1).AbsAperture, 1.0f);
  EXPECT_EQ(processor().Place, QStringLiteral("ПС-110 Южная"));
  EXPECT_EQ(processor().PasswordFlags, (std::array<uint8_t, 4>{1, 0, 1, 1}));
  EXPECT_EQ(frame.BlockCount, 6);
  EXPECT_EQ(frame.PortCount, 2);
}

TEST_F(Boards, ProcessorGroupWithoutFields20And34) {
  // The flags and the group start with values unlike the expected ones, so the checks can tell a
  // reset from a field left alone.
  processor().PasswordFlags = {1, 1, 1, 1};
  processor().TiGroups.Append({0, 0, 0, 0, QStringLiteral("old")});
  processor().ControllerAddress = 9;
  // Field 46 holds an entry, but without a count no group is read.
  load(processor(), group(0, {field(48, u8(1)), field(1, u16le(3)), field(2, u8(4)), field(3, u8(5)),
                              field(46, cat({f32s({1, 2, 3, 4}), names65({QStringLiteral("G")})}))}));
  EXPECT_EQ(processor().TiGroups.Count(), 0);
  // Without field 34 the flags return to the set a new processor has and do not keep the old ones.
  EXPECT_EQ(processor().PasswordFlags, (std::array<uint8_t, 4>{0, 1, 0, 0}));
  EXPECT_EQ(processor().ControllerAddress, 3);
  // The numbers are taken from fields 2 and 3 as stored, not counted from the tree, which still
  // holds six boards.
  EXPECT_EQ(frame.BlockCount, 4);
  EXPECT_EQ(frame.PortCount, 5);
}

TEST_F(Boards, ProcessorGroupCountLargerThanItsEntries) {
  // Count 3, but field 46 holds one entry and a half: one group, nothing read past the field.
  const Bytes one = cat({f32s({1, 2, 3, 4}), names65({QStringLiteral("G")})});
  // 81 bytes and 40 more: 121 / 81 gives one whole entry, and the rest is ignored.
  Bytes partial = cat({one, Bytes(40, 0x55)});
  load(processor(), group(0, {field(48, u8(1)), field(20, u8(3)), field(46, partial)}));
  ASSERT_EQ(processor().TiGroups.Count(), 1);
  EXPECT_EQ(processor().TiGroups.At(0).Name, QStringLiteral("G"));
}

// The table holds 100 groups and field 20 counts those stored: a count above
// the groups present counts those, groups present beyond the count or the
// table are said (the next Save asks for a name).
TEST_F(Boards, ProcessorGroupsBeyondTheCountOrTheTableAreSaid) {
  // What is loaded is the smallest of the count, the entries present and the table's 100. An error
  // follows when more entries are present than loaded, and it names the number present: count 3
  // with 5 entries reports 5 and 3. A count of 10 with 3 entries is silent, as no entry is lost.
  const struct Case {
    int count, inField, loaded;
    const char* error;
  } cases[] = {
      {120, 120, 100, "Процессор: групп ТИ записано 120, загружено 100."},
      {3, 5, 3, "Процессор: групп ТИ записано 5, загружено 3."},
      {10, 3, 3, nullptr},
      {3, 3, 3, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    // Errors of the previous row would otherwise be compared again in this one.
    boxes.reset();
    Bytes entries;
    for (int i = 0; i < k.inField; ++i)
      entries = cat({entries, f32s({1, 2, 3, float(i)}), names65({QStringLiteral("G%1").arg(i)})});
    load(processor(), group(0, {field(48, u8(1)), field(20, u8(uint8_t(k.count))), field(46, entries)}));
    ASSERT_EQ(processor().TiGroups.Count(), k.loaded);
    // The last group kept has the name of its position, so the groups dropped were those at the
    // end.
    EXPECT_EQ(processor().TiGroups.At(k.loaded - 1).Name, QStringLiteral("G%1").arg(k.loaded - 1));
    EXPECT_EQ(boxes.errors(), k.error ? QStringList{QString::fromUtf8(k.error)} : QStringList());
    // The quiet rows follow rows that skipped something, so the flag must start afresh with each
    // load.
    EXPECT_EQ(ctx.config.Skipped(), k.error != nullptr);
  }
}

TEST_F(Boards, NewerProcessorVersionIsRefusedAndChangesNothing) {
  processor().ControllerAddress = 7;
  // Version 2 is refused before the address behind it is used; otherwise the 7 would become 3.
  load(processor(), group(0, {field(48, u8(2)), field(1, u16le(3))}));
  EXPECT_EQ(processor().ControllerAddress, 7);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия Процессор")});
}

// --- COM-port boards -----------------------------------------------------------------

struct ComCase {
  uint8_t type;
  QStringList captions;
  // Expected board numbers and interface masks, in tree order and parallel to the captions.
  std::vector<int> codes;
  std::vector<int> masks;
};

// The case's name, so that a parameter's bytes never appear in the test names.
void PrintTo(const ComCase& c, std::ostream* os) { *os << "type" << int(c.type); }

class ComBoards : public Boards, public ::testing::WithParamInterface<ComCase> {};

TEST_P(ComBoards, CaptionsCodesAndInterfacesByModel) {
  const ComCase& c = GetParam();
  setType(c.type);
  QStringList captions;
  std::vector<int> codes, masks;
  // The loop ends at the first index without a board. Comparing whole lists afterwards therefore
  // catches an extra board as well as a missing one.
  for (int i = 0; TRS232* b = com(i); ++i) {
    captions << b->Node->text();
    codes.push_back(b->Number);
    masks.push_back(b->InterfaceMask);
  }
  EXPECT_EQ(captions, c.captions);
  EXPECT_EQ(codes, c.codes);
  EXPECT_EQ(masks, c.masks);
}

// The generator names the tests type18, type21 and type25. Such names must be unique and made of
// letters, digits or underscores, so a type listed twice would clash.
INSTANTIATE_TEST_SUITE_P(
    Models, ComBoards,
    ::testing::Values(ComCase{18, {"COM_0.1 RS485", "COM_0.2 RS485", "COM_0.3 RS485"}, {33, 34, 35}, {2, 2, 2}},
                      ComCase{21, {"COM_0.1 RS232", "COM_0.2 RS485"}, {33, 34}, {1, 2}},
                      ComCase{25, {"COM_0.1 RS485", "COM_0.2 RS485", "COM_0.3 RS485"}, {33, 34, 35}, {2, 2, 2}}),
    [](const auto& info) { return "type" + std::to_string(info.param.type); });

TEST_F(Boards, ComGroupBytesInFieldOrder) {
  TRS232& b = *com(1);
  b.Baud = 115200;
  b.Parity = 2;
  b.StopBits = 0;
  b.GapTime = 7;
  b.StartTime = 5;
  b.StopTime = 4;
  b.TcpPort = 4001;
  // The settings differ from a new board's, and nearly each has its own value, so two swapped
  // fields would show. The speed needs four bytes: 115200 does not fit in 16 bits.
  EXPECT_EQ(saved(b), group(200, {field(48, u8(1)), field(5, u8(34)), field(6, u32le(115200)), field(7, u8(2)),
                                  field(8, u8(1)), field(40, u8(0)), field(39, u8(7)), field(24, u8(5)),
                                  field(25, u8(4)), field(95, u16le(4001))}));
}

TEST_F(Boards, ComCaptionsOfStoredCodes) {
  TRS232& b = *com(0);
  // The caption splits the code into code / 16 - 2 and code % 16. 50 is 3 * 16 + 2 and gives 1.2;
  // 255 gives 13.15. For 21 the first part would be -1, and a question mark takes its place.
  for (auto [code, caption] : {std::pair{33, "COM_0.1 RS485"}, {50, "COM_1.2 RS485"}, {32, "COM_0.0 RS485"},
                               {21, "COM_?.5 RS485"}, {0, "COM_?.0 RS485"}, {255, "COM_13.15 RS485"}}) {
    load(b, group(200, {field(48, u8(1)), field(5, u8(uint8_t(code)))}), true);
    EXPECT_EQ(b.Node->text(), QString::fromUtf8(caption)) << code;
    // Offers are appended, so the list is new for each code and must end with exactly one entry.
    BoardChoiceList offered;
    b.OfferToPort(nullptr, ifRS485, offered);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].text, QString::fromUtf8(caption)) << code;
  }
}

TEST_F(Boards, ComLoadKeepsTheLowestBitOfField40AndAbsentFields) {
  TRS232& b = *com(0);
  b.GapTime = 9;
  // Only bit 0 of the stored byte counts: 3 gives 1, while 0xFE gives 0 although it is not zero.
  for (auto [stored, expected] : {std::pair{3, 1}, {2, 0}, {0xFE, 0}, {1, 1}}) {
    load(b, group(200, {field(48, u8(1)), field(40, u8(uint8_t(stored)))}), true);
    EXPECT_EQ(b.StopBits, expected) << stored;
  }
  EXPECT_EQ(b.GapTime, 9);  // absent: unchanged
  // The records above have no field 5 either, so the board keeps its code.
  EXPECT_EQ(b.Number, 33);
}

TEST_F(Boards, Rs232StoredAtAnRs485PositionLoadsAsRs232AndSavesAsRs485) {
  TRS232& b = *com(0);
  // Field 8 holds the interface, and 0 is RS232. Loading takes it as stored even though this model
  // has an RS485 board in that position.
  load(b, group(200, {field(48, u8(1)), field(5, u8(33)), field(8, u8(0))}), true);
  EXPECT_EQ(b.Name, QStringLiteral("RS232"));
  EXPECT_EQ(b.InterfaceMask, ifRS232);
  EXPECT_EQ(b.Node->text(), QStringLiteral("COM_0.1 RS232"));
  // Saving applies the model first: the board is an RS-485 board again.
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("t.cfg")));
  // The board is looked up again instead of using `b`, since building the image applied the model
  // to the tree.
  EXPECT_EQ(com(0)->Interface, 1);
  EXPECT_EQ(com(0)->Node->text(), QStringLiteral("COM_0.1 RS485"));
  ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("t.cfg")));
  EXPECT_EQ(com(0)->Name, QStringLiteral("RS485"));  // what the image holds
}

TEST_F(Boards, ComBoardOffersItselfOnlyWhenFreeAndMatching) {
  StubPort* a = addPort(102, 3);
  StubPort* other = addPort(112, 4);
  BoardChoiceList items;
  com(0)->OfferToPort(a, ifRS485, items);
  com(0)->OfferToPort(a, ifRS232, items);  // interface does not fit
  // Two offers were made and one entry came of them: the call with the wrong interface added
  // nothing.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, QStringLiteral("COM_0.1 RS485"));
  EXPECT_EQ(items[0].board, com(0));
  ASSERT_TRUE(a->AttachFromCombo(1, com(0)));
  items.clear();
  com(0)->OfferToPort(other, ifRS485, items);  // taken by another port
  com(0)->OfferToPort(a, ifRS485, items);      // its own port still sees it
  // Again one entry from two calls. The other port gets nothing, while the owner still finds its
  // board and can keep it selected.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(com(0)->Node->imageIndex(), 8);
}

TEST_F(Boards, ComDefaultsKeepCodeInterfaceAndTcpPort) {
  TRS232& b = *com(2);
  b.Baud = 600;
  b.Parity = 4;
  b.StopBits = 0;
  b.GapTime = 50;
  b.StartTime = 60;
  b.StopTime = 70;
  b.TcpPort = 5000;
  b.SetDefaults();
  EXPECT_EQ(b.Baud, 9600u);
  EXPECT_EQ(b.Parity, 0);
  EXPECT_EQ(b.StopBits, 1);
  EXPECT_EQ(b.GapTime, 3);
  EXPECT_EQ(b.StartTime, 3);
  EXPECT_EQ(b.StopTime, 0);
  // The network port and the board's code say where the board is, not how its line is set, and
  // stay as they were.
  EXPECT_EQ(b.TcpPort, 5000);
  EXPECT_EQ(b.Number, 35);
}

// --- Discrete boards ------------------------------------------------------------------

TEST_F(Boards, DiscreteListsAreRenumberedOnEveryModelPass) {
  auto defNames = [](TParams* list) {
    QStringList out;
    for (int i = 0; i < list->Count; ++i) out << list->Row(i)->DefName;
    return out;
  };
  QStringList twelve, eight;
  for (int i = 1; i <= 12; ++i) twelve << QStringLiteral("Узел сигнализации.ТС%1").arg(i);
  eight = twelve.mid(0, 8);
  EXPECT_EQ(defNames(di()->List), twelve);
  // Name is what the user gives, DefName what the model generates. Row 3 lies within the first 8,
  // so it exists under both types and its name must survive the change to 25 and back.
  di()->List->Row(3)->Name = QStringLiteral("Узел сигнализации.Дверь");
  setType(25);
  EXPECT_EQ(defNames(di()->List), eight);
  EXPECT_EQ(dout(), nullptr);  // type 25 has no outputs
  setType(18);
  EXPECT_EQ(defNames(di()->List), twelve);
  EXPECT_EQ(di()->List->Row(3)->Name, QStringLiteral("Узел сигнализации.Дверь"));
  ASSERT_NE(dout(), nullptr);
  EXPECT_EQ(dout()->List->Count, 6);
  EXPECT_EQ(dout()->List->Row(5)->DefName, QStringLiteral("Узел управления.ТУ6"));
}

TEST_F(Boards, DiscreteGroupHoldsItsSettingAndExactlyOneListGroup) {
  di()->Setting = 1200;
  const Bytes bytes = saved(*di());
  const Bytes head = cat({field(48, u8(1)), field(17, u16le(1200))});
  // Makes sure that the head and the header of the list group are there before iterators are moved
  // over them.
  ASSERT_GT(bytes.size(), 8 + head.size() + 8);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), cat({u16le(0xFFF1), u16le(121)}));
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + long(head.size())), head);
  // The list's group follows and fills the rest of the board's group.
  const auto listAt = bytes.begin() + 8 + long(head.size());
  EXPECT_EQ(Bytes(listAt, listAt + 4), cat({u16le(0xFFF1), u16le(211)}));
  uint32_t listLength = 0;
  // The four length bytes are copied because their address need not be aligned for a 32-bit read.
  std::memcpy(&listLength, &*(listAt + 4), 4);
  // The list's length includes its own 8-byte header, so the board's header, its fields and this
  // one group must add up to the whole. A second list group would leave bytes over.
  EXPECT_EQ(8 + head.size() + listLength, bytes.size());

  dout()->Setting = 500;
  const Bytes outBytes = saved(*dout());
  // The output board stores its setting under tag 19, the input board under 17, and its list is
  // group 212 instead of 211.
  const Bytes outHead = cat({field(48, u8(1)), field(19, u16le(500))});
  const auto outList = outBytes.begin() + 8 + long(outHead.size());
  EXPECT_EQ(Bytes(outBytes.begin() + 8, outList), outHead);
  EXPECT_EQ(Bytes(outList, outList + 4), cat({u16le(0xFFF1), u16le(212)}));
}

TEST_F(Boards, DiscreteListLoadsIntoTheModelsCount) {
  // An image of type 25 (8 inputs) loaded into type 18 keeps 12 rows; its names fill the first 8.
  setType(25);
  di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Ввод");
  di()->Setting = 120;
  const Bytes stored = saved(*di());
  setType(18);
  // Setting and name are changed after saving, so the values checked below can only come from the
  // stored record.
  di()->Setting = 40;
  di()->List->Row(0)->Name = QStringLiteral("x");
  load(*di(), stored, true);
  EXPECT_EQ(di()->Setting, 120);
  ASSERT_EQ(di()->List->Count, 12);
  EXPECT_EQ(di()->List->Row(0)->Name, QStringLiteral("Узел сигнализации.Ввод"));
  // Row 11 has no counterpart in the record of 8 and keeps the name the model gave it.
  EXPECT_EQ(di()->List->Row(11)->DefName, QStringLiteral("Узел сигнализации.ТС12"));
}

TEST_F(Boards, NewerDiscreteVersionKeepsSettingAndList) {
  di()->Setting = 400;
  // The record would set 40; the refused version leaves the 400 in place.
  load(*di(), group(121, {field(48, u8(2)), field(17, u16le(40))}), true);
  EXPECT_EQ(di()->Setting, 400);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия Узел сигнализации")});
}
