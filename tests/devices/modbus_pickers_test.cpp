// The register grids of a Modbus device and the two pickers' decisions:
// runs of catalogue lines into table rows (chunks of 192, copied cells,
// empty rows only, whole registers for bit rows, unsorted catalogues),
// covered lines, row deletion, and the events a log keeps.
#include "devices/modbus_pickers.h"
#include "model/context.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>

namespace {

// Cell texts as a user would type them; row counts from 1, as the grid's rows do. The type stands
// last with an empty default because the ТИ table alone has that column, so rows of the other
// tables leave it out.
struct Row {
  int row;
  QString function, address, count, type = {};
};

// Fills the listed rows and leaves the others as the constructor made them. The column positions
// are asked of the grid because the type column of ТИ pushes function, address and count one place
// to the right.
RegisterGrid gridWith(int table, std::initializer_list<Row> rows) {
  RegisterGrid g(table);
  for (const Row& r : rows) {
    if (table == TRTU::tTI) g.SetCell(r.row, 1, r.type);
    g.SetCell(r.row, g.FunctionColumn(), r.function);
    g.SetCell(r.row, g.AddressColumn(), r.address);
    g.SetCell(r.row, g.CountColumn(), r.count);
  }
  return g;
}

// Lines "$XXXX=Пр" for the addresses first .. first + n - 1.
QStringList lines(int first, int n) {
  QStringList out;
  // toUpper works on the finished line, so digits and text both come out in capitals: address 0xAB
  // gives "$00AB=ПР".
  for (int a = first; a < first + n; ++a) out << QStringLiteral("$%1=Пр").arg(a, 4, 16, QLatin1Char('0')).toUpper();
  return out;
}

std::vector<bool> all(const QStringList& l) { return std::vector<bool>(size_t(l.size()), true); }

// Row r of the grid as "function address count" (ТИ: "type function address count").
QString rowText(const RegisterGrid& g, int r) {
  QStringList cells;
  // Column 0 holds the row's number, not a value, and is left out.
  for (int c = 1; c < g.ColumnCount(); ++c) cells << g.Cell(r, c);
  // An empty row joins to nothing but spaces, so trimming makes it equal to an empty string. A gap
  // between filled cells stays visible: "2", "", "5" gives "2  5".
  return cells.join(QLatin1Char(' ')).trimmed();
}

}  // namespace

TEST(RegisterGrid, ShowsRowsOfCountZeroEmptyAndReadsCellsBack) {
  RecordingBoxes boxes;
  ModelContext ctx{&boxes};
  TRTU d(ctx, nullptr);
  d.TS[0] = {3, 0x00AB, 16};
  // Device rows count from 0 and grid rows from 1, so TI[1] is read back below as grid row 2.
  d.TI[1] = {2, 4, 0x1F, 4};
  RegisterGrid ts = RegisterGrid::Of(d, TRTU::tTS);
  EXPECT_EQ(ts.Cell(0, 1), QStringLiteral(" Функция"));
  EXPECT_EQ(ts.Cell(0, 3), QStringLiteral(" Кол-во, бит"));
  EXPECT_EQ(ts.Cell(4, 0), QStringLiteral("   4"));
  EXPECT_EQ(rowText(ts, 1), QStringLiteral("3 00AB 16"));
  EXPECT_EQ(rowText(ts, 2), QString());
  EXPECT_EQ(RegisterGrid::Of(d, TRTU::tTR).Cell(0, 3), QStringLiteral(" Кол-во, парметров"));
  RegisterGrid ti = RegisterGrid::Of(d, TRTU::tTI);
  EXPECT_EQ(ti.Cell(0, 1), QStringLiteral(" Тип ТИ"));
  EXPECT_EQ(rowText(ti, 2), QStringLiteral("2 4 001F 4"));

  // Out-of-range input is clamped on reading: function 999 and count 300 both become 255. The
  // address is read as hexadecimal in either case, and the function cell emptied in row 1 becomes
  // 0.
  ts.SetCell(2, 1, QStringLiteral("999"));
  ts.SetCell(2, 2, QStringLiteral("ffff"));
  ts.SetCell(2, 3, QStringLiteral("300"));
  ts.SetCell(1, 1, QString());
  ts.ReadInto(d);
  EXPECT_EQ((d.TS[0]), (ModbusRow{0, 0x00AB, 16}));
  EXPECT_EQ((d.TS[1]), (ModbusRow{255, 0xFFFF, 255}));
  EXPECT_EQ((d.TS[2]), (ModbusRow{1, 0, 0}));  // untouched: the device's empty row as it was
}

// Opening and accepting the grids must not alter a device. A row of count 0 shows blank cells, so
// reading those back literally would wipe the function and address it still holds.
TEST(RegisterGrid, ARowThatShowsWhatTheDeviceHoldsKeepsIt) {
  RecordingBoxes boxes;
  ModelContext ctx{&boxes};
  TRTU d(ctx, nullptr);
  // Rows of count 0 show empty, whatever function and address they hold.
  d.TS[2] = {1, 0x0010, 0};
  d.TI[0] = {7, 3, 0x0020, 0};
  d.TU[1] = {5, 0x0030, 2};
  const TRTU::Names before = d.GenerateNames(nullptr);
  // Steps through the table constants as consecutive numbers from tTS to tTR.
  for (int table = TRTU::tTS; table <= TRTU::tTR; ++table) RegisterGrid::Of(d, table).ReadInto(d);
  EXPECT_EQ((d.TS[2]), (ModbusRow{1, 0x0010, 0}));
  EXPECT_EQ((d.TI[0]), (ModbusTIRow{7, 3, 0x0020, 0}));
  EXPECT_EQ((d.TU[1]), (ModbusRow{5, 0x0030, 2}));
  EXPECT_EQ(d.GenerateNames(nullptr).TS, before.TS);

  // A row the user fills is read as it stands.
  RegisterGrid ts = RegisterGrid::Of(d, TRTU::tTS);
  // The count alone is typed. The row no longer matches what the device shows, so its blank
  // function and address are read as 0 and replace the hidden 1 and 0x0010.
  ts.SetCell(3, ts.CountColumn(), QStringLiteral("4"));
  ts.ReadInto(d);
  EXPECT_EQ((d.TS[2]), (ModbusRow{0, 0, 4}));
}

// A run spans its lowest to its highest address, gaps included. Function and type come from the
// row above the first free one, or from the table's default. Bits under a register function are
// widened to whole registers: 0x25 to 0x38 touches registers 2 and 3, hence "0002 32". 300 bits
// from 0x25 touch registers 2 to 21, or 320 bits: 192 from register 2, then 128 from register 14
// (000E).
TEST(RegisterPicker, RunsOfCatalogueLinesBecomeRowsOfTheEmptyRows) {
  const QStringList unsorted = {"$0030=В", "$0010=А", "$0020=Б"};
  QStringList sixteenBits = lines(0x100, 16), twentyBits = lines(0x25, 20), threeHundredBits = lines(0x25, 300);
  // Two neighbouring lines far apart in address: 0x0000 to 0x01F3 is 500 addresses, split into 192
  // + 192 + 116 starting at 0x0000, 0x00C0 and 0x0180.
  const QStringList ends = {"$0000=Начало", "$01F3=Конец"};
  const struct Case {
    const char* what;
    int table;
    RegisterGrid grid;
    QStringList lines;
    std::vector<bool> selected;
    // Usually ends with an empty text, which proves that the run wrote no further row.
    std::vector<QString> rows;  // rows 1.. after the run, as rowText gives them
  } cases[] = {
      {"bits on an empty table take coils", TRTU::tTS, RegisterGrid(TRTU::tTS), sixteenBits, all(sixteenBits),
       {"1 0100 16", ""}},
      {"bits below a register row", TRTU::tTS, gridWith(TRTU::tTS, {{1, "3", "0000", "16"}}), sixteenBits,
       all(sixteenBits), {"3 0000 16", "3 0010 16", ""}},
      {"bits off a register boundary", TRTU::tTS, gridWith(TRTU::tTS, {{1, "4", "0000", "16"}}), twentyBits,
       all(twentyBits), {"4 0000 16", "4 0002 32", ""}},
      {"a long bit run off a boundary: whole registers, no overlap", TRTU::tTS,
       gridWith(TRTU::tTS, {{1, "3", "0000", "16"}}), threeHundredBits, all(threeHundredBits),
       {"3 0000 16", "3 0002 192", "3 000E 128", ""}},
      {"500 addresses in chunks of 192", TRTU::tTI, RegisterGrid(TRTU::tTI), ends, all(ends),
       {"3 0000 192", "3 00C0 192", "3 0180 116", ""}},
      {"rows 1 and 2 filled: row 3 copies row 2", TRTU::tTI,
       gridWith(TRTU::tTI, {{1, "4", "0000", "2", "2"}, {2, "3", "0010", "2", "6"}}), lines(0x40, 3),
       all(lines(0x40, 3)), {"2 4 0000 2", "6 3 0010 2", "6 3 0040 3", ""}},
      {"only two rows free: the rest is dropped", TRTU::tTR,
       gridWith(TRTU::tTR, {{1, "6", "0001", "1"}, {2, "6", "0002", "1"}, {3, "6", "0003", "1"},
                            {4, "6", "0004", "1"}, {5, "6", "0005", "1"}, {6, "16", "0006", "1"}}),
       ends, all(ends), {"6 0001 1", "6 0002 1", "6 0003 1", "6 0004 1", "6 0005 1", "16 0006 1", "16 0000 192",
                         "16 00C0 192"}},
      {"a filled row below the first free one stays", TRTU::tTU,
       gridWith(TRTU::tTU, {{1, "5", "0100", "1"}, {3, "6", "0200", "1"}}), ends, all(ends),
       {"5 0100 1", "5 0000 192", "6 0200 1", "5 00C0 192", "5 0180 116", ""}},
      {"an unsorted catalogue", TRTU::tTU, RegisterGrid(TRTU::tTU), unsorted, all(unsorted), {"5 0010 33", ""}},
      {"the first run only", TRTU::tTR, RegisterGrid(TRTU::tTR), lines(0x10, 4), {true, true, false, true},
       {"6 0010 2", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterPicker picker(c.grid, c.lines, QStringLiteral("3_Порт.5_RTU."));
    // The result is true even when the free rows run out and the last chunk is dropped.
    EXPECT_TRUE(picker.AddRun(c.selected));
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rowText(picker.Grid(), int(i) + 1), c.rows[i]) << "row " << i + 1;
  }

  // Nothing selected, or no line with an address: nothing changes.
  RegisterPicker none(RegisterGrid(TRTU::tTS), {"$0001=А", "текст=Б"}, {});
  EXPECT_FALSE(none.AddRun({false, false}));
  EXPECT_FALSE(none.AddRun({false, true}));
  EXPECT_EQ(rowText(none.Grid(), 1), QString());
}

TEST(RegisterPicker, CoveredLinesLongNamesDeletedRowsAndCtrlClicks) {
  // Row 1 reads 16 bits from register 0x10, which are bit addresses 0x100 to 0x10F. Row 2 reads
  // coils 0x10 to 0x12. Row 3 has no address and covers nothing, so "$0000" must not count as
  // covered.
  RegisterGrid g = gridWith(TRTU::tTS, {{1, "3", "0010", "16"}, {2, "1", "0010", "3"}, {3, "2", "", "5"}});
  const QStringList l = {"$0100=a", "$010F=b", "$0110=c", "$0012=d", "$0013=e", "$0000=f", "нет=g"};
  RegisterPicker p(g, l, QString(20, QLatin1Char('x')));
  const std::vector<bool> covered = {true, true, false, true, false, false, false};
  for (int i = 0; i < l.size(); ++i) EXPECT_EQ(p.Covered(i), covered[size_t(i)]) << l[i].toStdString();

  // The prefix has 20 characters in both checks: 70 together still pass, 71 do not.
  RegisterPicker names(g, {QString(50, QLatin1Char('n')), QString(51, QLatin1Char('n'))}, QString(20, QLatin1Char('x')));
  EXPECT_FALSE(names.TooLong(0));
  EXPECT_TRUE(names.TooLong(1));

  // The rows below move up and the last row becomes empty, but the numbers in column 0 stay where
  // they are.
  p.DeleteRow(1);
  EXPECT_EQ(rowText(p.Grid(), 1), QStringLiteral("1 0010 3"));
  EXPECT_EQ(rowText(p.Grid(), 2), QStringLiteral("2  5"));
  EXPECT_EQ(rowText(p.Grid(), 8), QString());
  EXPECT_EQ(p.Grid().Cell(1, 0), QStringLiteral("   1"));

  EXPECT_TRUE(RegisterPicker::KeepsCtrlClick({false, true, true}, 2));
  EXPECT_TRUE(RegisterPicker::KeepsCtrlClick({true, true, false}, 0));
  EXPECT_FALSE(RegisterPicker::KeepsCtrlClick({false, true, false}, 1));
  EXPECT_FALSE(RegisterPicker::KeepsCtrlClick({false, false, true, false, false}, 4));
}

TEST(EventPicker, StoredCodesAreTickedAndCodesTheListLacksKeepTheirPlaceUntilTakenOff) {
  ModbusLog log;
  // EventCount says how many entries of Codes are in use. The list below lacks 3 and 77: 3 has no
  // code before it and goes to the front, 77 follows 5 and goes behind that line.
  log.EventCount = 4;
  log.Codes[0] = 3;
  log.Codes[1] = 5;
  log.Codes[2] = 77;
  log.Codes[3] = 9;
  const QStringList l = {"1=Включение", "5=Перегрев", "9=Обрыв датчика", "x=Без кода"};
  EventPicker picker(log, l);
  // Each code the list lacks has a ticked line behind the line of the code before it.
  EXPECT_EQ(picker.Lines(), (QStringList{EventPicker::UnlistedText(3), "1=Включение", "5=Перегрев",
                                         EventPicker::UnlistedText(77), "9=Обрыв датчика", "x=Без кода"}));
  EXPECT_EQ(EventPicker::UnlistedText(77), QStringLiteral("77=(нет в списке)"));
  std::vector<bool> ticks;
  for (int i = 0; i < picker.Lines().size(); ++i) ticks.push_back(picker.Ticked(i));
  EXPECT_EQ(ticks, (std::vector<bool>{true, false, true, true, true, false}));
  // Accepted as it opened, the log stays as it was.
  ModbusLog same = log;
  picker.Accept(same);
  EXPECT_EQ(same, log);

  // The indices refer to Lines() with the inserted lines counted: 1 is "1=Включение", 5 is the
  // line without a code, 0 is the unlisted 3.
  picker.Tick({1, 5}, true);
  picker.Tick({0}, false);
  ModbusLog out = log;
  picker.Accept(out);
  // Ticked lines in list order (a line without a code gives none); the code taken off is gone.
  EXPECT_EQ(out.EventCount, 4);
  EXPECT_EQ((std::vector<int>{out.Codes[0], out.Codes[1], out.Codes[2], out.Codes[3], out.Codes[4]}),
            (std::vector<int>{1, 5, 77, 9, 0}));

  QStringList many;
  for (int i = 1; i <= 600; ++i) many << QStringLiteral("%1=Событие").arg(i);
  EventPicker full(ModbusLog{}, many);
  std::vector<int> every(600);
  for (int i = 0; i < 600; ++i) every[size_t(i)] = i;
  full.Tick(every, true);
  ModbusLog taken;
  full.Accept(taken);
  // A log takes 512 codes at most. The ticked lines are taken from the top, so codes 513 to 600
  // are dropped and the last place holds 512.
  EXPECT_EQ(taken.EventCount, 512);
  EXPECT_EQ(taken.Codes[511], 512);
}
