// The table editor's core: reading cells back by column type with the
// invalid-value dialog, formatting, the checks of typing, the row operations
// and the tab-separated table files.
#include "devices/table_grid.h"
#include "model/boxes.h"
#include "support/recording_boxes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Table : public ::testing::Test {
protected:
  // One column of a type with its limits.
  void column(uint8_t type, uint16_t min, uint16_t max, uint8_t limit = 0) {
    t.SetColumnCount(1);
    t.SetColumnTypes({type});
    t.SetColumnMins({min});
    t.SetColumnMaxs({max});
    t.SetListLimits({limit});
  }
  // Two byte columns, as the device tables have them.
  void bytes2() {
    t.SetColumnCount(2);
    t.SetColumnTypes({ctByte, ctByte});
    t.SetColumnMins({0, 0});
    t.SetColumnMaxs({255, 255});
  }
  // Takes rows from index 0 and writes them to grid cells that count from 1, since column 0 holds
  // the row number. Renumber comes last to fill that column for the new rows.
  void fill(const std::vector<QStringList>& rows) {
    t.SetRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
      for (int c = 0; c < rows[size_t(r)].size(); ++c) t.SetText(c + 1, r + 1, rows[size_t(r)][c]);
    t.Renumber();
  }
  // Snapshot of the whole grid with column 0 included, so each expected row starts with its
  // number: {"2", "", ""} is an empty second row.
  std::vector<QStringList> cells() const {
    std::vector<QStringList> out;
    for (int r = 1; r <= t.RowCount(); ++r) {
      QStringList row;
      for (int c = 0; c <= t.ColumnCount(); ++c) row << t.Cell(c, r);
      out.push_back(row);
    }
    return out;
  }

  RecordingBoxes recording;
  // Declared ahead of the grid, which keeps a pointer to it; members are destroyed in reverse
  // order, so the pointer stays valid for the grid's whole life.
  Boxes boxes{&recording, QStringLiteral("Velto")};
  TableGrid t;
  std::vector<InvalidCell> asked;
  CellAnswer answer = CellAnswer::Ignore;

  Table() {
    t.boxes = &boxes;
    t.InvalidCellPrompt = [this](const InvalidCell& c) {
      asked.push_back(c);
      return answer;
    };
  }
};

// One cell text with the outcome expected under the Ignore answer. Where invalid is not 0 the
// value is 0, because Ignore takes a zero.
struct ReadCase {
  uint8_t type;
  uint16_t min, max;
  const char* text;
  int invalid;  // 0 valid, 1 conversion, 2 range
  uint32_t value;
};

}  // namespace

TEST_F(Table, CellsReadBackByColumnTypeWithRangeAndConversionChecks) {
  // A mask lists bit numbers from 1: "1 16" sets bits 0 and 15, giving 0x8001. An empty mask is a
  // valid 0, while an empty byte cell fails conversion. A leading space is accepted.
  const ReadCase cases[] = {
      {ctByte, 0, 255, "255", 0, 255},     {ctByte, 0, 255, "256", 2, 0},      {ctByte, 0, 255, "", 1, 0},
      {ctByte, 0, 255, "1a", 1, 0},        {ctByte, 1, 32, "0", 2, 0},         {ctByte, 1, 32, " 32", 0, 32},
      {ctAddrBase, 0, 10, "7", 0, 7},      {ctWord, 0, 65535, "65535", 0, 65535}, {ctWord, 100, 2000, "99", 2, 0},
      {ctMask, 0, 16, "1 16", 0, 0x8001}, {ctMask, 0, 16, "", 0, 0},          {ctMask, 0, 16, "3 17", 2, 0},
      {ctMask, 0, 16, "x", 1, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    column(c.type, c.min, c.max);
    t.SetText(1, 1, QString::fromUtf8(c.text));
    asked.clear();
    // Both outputs start with all bits set, so a read that writes nothing can't pass for a 0.
    uint16_t word = 0xFFFF;
    uint8_t byte = 0xFF;
    // GetCell writes through an untyped pointer, so the target must match the column: two bytes
    // for a word or mask, one for a byte or address base.
    void* out = (c.type == ctWord || c.type == ctMask) ? static_cast<void*>(&word) : static_cast<void*>(&byte);
    EXPECT_TRUE(t.GetCell(1, 1, out));  // Ignore goes on
    EXPECT_EQ((c.type == ctWord || c.type == ctMask) ? word : byte, c.value);
    ASSERT_EQ(asked.size(), c.invalid ? 1u : 0u);
    if (c.invalid) {
      EXPECT_EQ(asked[0].range, c.invalid == 2);
      // Ignore zeroed the cell: it shows what was taken, and reads back
      // without a question where 0 is allowed.
      EXPECT_EQ(t.Cell(1, 1), c.type == ctMask ? QString() : QStringLiteral("0"));
      asked.clear();
      EXPECT_TRUE(t.GetCell(1, 1, out));
      // Zeroing does not make a cell valid where the minimum is above 0: with limits 1..32 the
      // cell now shows 0, which is out of range, and the question comes again.
      EXPECT_EQ(asked.size(), c.min == 0 ? 0u : 1u);
    }
  }
}

TEST_F(Table, ListRealAndTextColumnsReadBack) {
  column(ctByteList, 0, 4, 3);
  // The double space adds no entry. The first four numbers fill the four bytes and the fifth, 6,
  // is dropped. The 9 is taken without a question although the column maximum is 4.
  t.SetText(1, 1, QStringLiteral("3  9 7 5 6"));
  uint8_t list[4] = {1, 1, 1, 1};
  EXPECT_TRUE(t.GetCell(1, 1, list));
  EXPECT_EQ(std::vector<uint8_t>(list, list + 4), (std::vector<uint8_t>{3, 9, 7, 5}));

  column(ctReal, 0, 0);
  t.SetText(1, 1, QStringLiteral("-12.375"));
  Real48 r{};
  EXPECT_TRUE(t.GetCell(1, 1, r.data()));
  EXPECT_DOUBLE_EQ(Real48ToDouble(r), -12.375);
  // A minus inside the number fails conversion, and Ignore then yields the all-zero Real48. This
  // is the only question so far; the list and -12.375 raised none.
  t.SetText(1, 1, QStringLiteral("1-2"));
  EXPECT_TRUE(t.GetCell(1, 1, r.data()));
  EXPECT_EQ(r, Real48{});
  EXPECT_EQ(asked.size(), 1u);

  column(ctText, 0, 0);
  t.SetText(1, 1, QStringLiteral("Ячейка 3"));
  // For a text column the output pointer must point to a QString, not to raw bytes.
  QString text;
  EXPECT_TRUE(t.GetCell(1, 1, &text));
  EXPECT_EQ(text, QStringLiteral("Ячейка 3"));
}

// Cancel makes GetCell return false, so a caller can stop its loop, and the grid asks for focus on
// the bad cell as column, then row. The valid cell before it raises no request.
TEST_F(Table, CancelStopsTheReadBackAndMakesTheCellCurrent) {
  bytes2();
  fill({{"1", "16"}, {"4", "x"}});
  QSignalSpy focus(&t, &TableGrid::cellFocusRequested);
  answer = CellAnswer::Cancel;
  uint8_t v = 9;
  EXPECT_TRUE(t.GetCell(2, 1, &v));
  EXPECT_FALSE(t.GetCell(2, 2, &v));
  ASSERT_EQ(focus.size(), 1);
  EXPECT_EQ(focus[0][0].toInt(), 2);
  EXPECT_EQ(focus[0][1].toInt(), 2);
  // Without a dialog nothing invalid is taken.
  t.InvalidCellPrompt = nullptr;
  EXPECT_FALSE(t.GetCell(2, 2, &v));
}

// The fields run column, row, text, range flag, minimum, maximum, while the message names the row
// first: {3, 7, ...} gives строка 7, колонка 3. The limits appear only for a range error; a
// conversion error has its own sentence.
TEST_F(Table, InvalidValueMessageNamesCellTextAndRange) {
  const QString tail = QStringLiteral(
      "\rДальнейшие действия:\rCancel - возврат к редактированию (рекомендуется);\r"
      "Ignore - обнулить данную ячейку и продолжить (на свой страх и риск).");
  EXPECT_EQ((InvalidCell{3, 7, QStringLiteral("0"), true, 1, 32}.Message()),
            QStringLiteral("Ячейка таблицы (строка 7, колонка 3)\rсодержит недопустимое значение: \"0\"\r"
                           "Допустимый диапазон значений: 1..32.") +
                tail);
  EXPECT_EQ((InvalidCell{1, 2, QString(), false, 0, 255}.Message()),
            QStringLiteral("Ячейка таблицы (строка 2, колонка 1)\rсодержит недопустимое значение: \"\"\r"
                           "которое невозможно преобразовать в число.") +
                tail);
}

TEST_F(Table, ValuesAreShownByColumnType) {
  struct Case {
    uint8_t type;
    uint16_t max;
    std::vector<uint8_t> data;
    const char* shown;
  };
  Real48 half{}, big{};
  DoubleToReal48(-0.5, half);
  DoubleToReal48(1234.125, big);
  // Words and masks are stored low byte first: 0x39, 0x30 is 0x3039 = 12345, and 0x05, 0x80 is
  // 0x8005, bits 0, 2 and 15, shown as 1 3 16. Zero bytes in a list are unused places and are left
  // out.
  const Case cases[] = {
      {ctByte, 255, {200}, "200"},
      {ctWord, 65535, {0x39, 0x30}, "12345"},
      {ctByteList, 4, {3, 0, 7, 0}, "3 7"},
      {ctMask, 16, {0x05, 0x80}, "1 3 16"},
      {ctReal, 0, {half.begin(), half.end()}, "-0.5"},
      {ctReal, 0, {big.begin(), big.end()}, "1234.125"},
      {ctReal, 0, {0, 0, 0, 0, 0, 0}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    column(c.type, 0, c.max);
    t.SetCell(1, 1, c.data.data());
    EXPECT_EQ(t.Cell(1, 1), QString::fromUtf8(c.shown));
  }
}

// The first byte is the exponent with a bias of 129, and the last holds the sign bit above the top
// of the fraction, whose leading 1 is implied. So 1.0 has exponent 0x81, and -3.0 = -1.5 * 2^1 has
// 0x82 with 0x80 for the sign and 0x40 for the half.
TEST_F(Table, Real48LayoutAndRoundTrip) {
  Real48 r{};
  ASSERT_TRUE(DoubleToReal48(1.0, r));
  EXPECT_EQ(r, (Real48{0x81, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(DoubleToReal48(-3.0, r));
  EXPECT_EQ(r, (Real48{0x82, 0, 0, 0, 0, 0xC0}));
  for (double v : {0.1, 1e-20, 123456.789, -1e30}) {
    ASSERT_TRUE(DoubleToReal48(v, r));
    // The fraction has 39 bits, a relative error of around 1e-12, so the tolerance of 1e-11 leaves
    // some room.
    EXPECT_NEAR(Real48ToDouble(r), v, std::fabs(v) * 1e-11);
  }
  // An 8-bit exponent ends near 1e38, so 1e300 can't be stored and the conversion reports it by
  // returning false.
  EXPECT_FALSE(DoubleToReal48(1e300, r));
}

// The address column is computed from the base column beside it as BaseNumber + (value - 1) * 8:
// 100 + 2 * 8 = 116 for 3, and 100 + 4 * 8 = 132 for 5. It must follow both SetCell and an edit
// through the model.
TEST_F(Table, AddressColumnsFollowTheirBase) {
  t.SetColumnCount(2);
  t.SetColumnTypes({ctAddrBase, ctAddress});
  t.SetColumnMaxs({255, 0});
  t.BaseNumber = 100;
  const uint8_t v = 3;
  t.SetCell(1, 1, &v);
  EXPECT_EQ(t.Cell(2, 1), QStringLiteral("116"));
  // Model indexes count rows from 0 but keep the number column as 0, so index(0, 1) is the cell
  // that Cell(1, 1) reads.
  EXPECT_TRUE(t.setData(t.index(0, 1), QStringLiteral("5"), Qt::EditRole));
  EXPECT_EQ(t.Cell(2, 1), QStringLiteral("132"));
  EXPECT_FALSE(t.setData(t.index(0, 2), QStringLiteral("1"), Qt::EditRole));
  EXPECT_FALSE(t.flags(t.index(0, 2)) & Qt::ItemIsSelectable);
  EXPECT_FALSE(t.flags(t.index(0, 0)) & Qt::ItemIsSelectable);
}

// Typing is checked more loosely than reading back: an empty byte cell passes here, since the user
// may be about to type. In a list the maximum bounds each number and the limit bounds how many
// there are, so "1 2 3" fails at limit 2 and "201" at maximum 200.
TEST_F(Table, TypingIsCheckedAgainstMaximumAndListLimit) {
  struct Case {
    uint8_t type;
    uint16_t max;
    uint8_t limit;
    const char* text;
    bool passes;
  };
  const Case cases[] = {
      {ctByte, 255, 0, "255", true},  {ctByte, 255, 0, "2555", false}, {ctByte, 255, 0, "", true},
      {ctByte, 32, 0, "0", true},     {ctWord, 2000, 0, "2001", false}, {ctByteList, 200, 2, "10 200", true},
      {ctByteList, 200, 2, "1 2 3", false}, {ctByteList, 200, 2, "201", false}, {ctMask, 16, 0, "1 17", false},
      {ctReal, 0, 0, "-1.5", true},   {ctText, 0, 0, "что угодно", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    column(c.type, 0, c.max, c.limit);
    // Reset for each case, since a refused text must beep exactly once and an accepted one not at
    // all.
    recording.beeps = 0;
    EXPECT_EQ(t.CheckEditText(1, QString::fromUtf8(c.text)), c.passes);
    EXPECT_EQ(recording.beeps, c.passes ? 0 : 1);
  }
  column(ctByte, 0, 255);
  EXPECT_TRUE(t.KeyAllowed(1, QLatin1Char('7')));
  EXPECT_FALSE(t.KeyAllowed(1, QLatin1Char('a')));
  column(ctReal, 0, 0);
  EXPECT_TRUE(t.KeyAllowed(1, QLatin1Char('-')));
  EXPECT_FALSE(t.KeyAllowed(1, QLatin1Char(' ')));
}

// The numbers are selection start, selection length and cursor. Without a selection the cursor
// alone decides: backspace at 2 turns "123" into "13". With start 1 and length 2 it removes "23"
// instead. At the edge of the text, where there is nothing to remove, the text stays as it is.
TEST_F(Table, TextAfterKeysAndDelete) {
  EXPECT_EQ(TableGrid::TextAfterKey(QStringLiteral("25"), 0, 0, 2, QLatin1Char('5')), QStringLiteral("255"));
  EXPECT_EQ(TableGrid::TextAfterKey(QStringLiteral("255"), 0, 3, 3, QLatin1Char('7')), QStringLiteral("7"));
  EXPECT_EQ(TableGrid::TextAfterKey(QStringLiteral("123"), 0, 0, 2, QChar(8)), QStringLiteral("13"));
  EXPECT_EQ(TableGrid::TextAfterKey(QStringLiteral("123"), 1, 2, 3, QChar(8)), QStringLiteral("1"));
  EXPECT_EQ(TableGrid::TextAfterKey(QStringLiteral("5"), 0, 0, 0, QChar(8)), QStringLiteral("5"));
  EXPECT_EQ(TableGrid::TextAfterDelete(QStringLiteral("123"), 0, 0, 0), QStringLiteral("23"));
  EXPECT_EQ(TableGrid::TextAfterDelete(QStringLiteral("123"), 1, 1, 2), QStringLiteral("13"));
  EXPECT_EQ(TableGrid::TextAfterDelete(QStringLiteral("7"), 0, 0, 1), QStringLiteral("7"));
}

TEST_F(Table, RowsAreInsertedCopiedAndDeleted) {
  bytes2();
  fill({{"1", "1"}, {"2", "2"}, {"3", "3"}});
  ASSERT_TRUE(t.InsertRow(2));
  EXPECT_EQ(cells(), (std::vector<QStringList>{{"1", "1", "1"}, {"2", "", ""}, {"3", "2", "2"}, {"4", "3", "3"}}));
  ASSERT_TRUE(t.InsertCopy(3));
  EXPECT_EQ(cells()[2], (QStringList{"3", "2", "2"}));
  EXPECT_EQ(cells()[3], (QStringList{"4", "2", "2"}));
  // Removing the first row moves the others up and renumbers them, so the empty row inserted
  // earlier becomes row 1.
  t.DeleteRow(1);
  EXPECT_EQ(cells()[0], (QStringList{"1", "", ""}));
  EXPECT_EQ(t.RowCount(), 4);
  // The last row is only emptied, its number too.
  t.DeleteRow(4);
  EXPECT_EQ(t.RowCount(), 4);
  EXPECT_EQ(cells()[3], (QStringList{"", "", ""}));
  EXPECT_TRUE(t.RowIsEmpty(4));
  // Row numbers count from 1, and rows 1 and 4 are skipped as empty; the number in column 0 of row
  // 1 does not make it filled.
  EXPECT_EQ(t.FilledRows(), (std::vector<int>{2, 3}));
}

TEST_F(Table, MovingOnFromTheLastCellAddsARowUpToTheLimit) {
  bytes2();
  t.MaxRows = 2;
  t.Renumber();
  // NextCell takes the position by reference and moves it: from the last column of row 1 it adds
  // row 2 and returns its first column.
  int col = 2, row = 1;
  ASSERT_TRUE(t.NextCell(col, row));
  EXPECT_EQ(std::make_pair(col, row), std::make_pair(1, 2));
  EXPECT_EQ(t.Cell(0, 2), QStringLiteral("2"));
  col = 2;
  EXPECT_FALSE(t.NextCell(col, row));
  EXPECT_FALSE(t.AppendRow());
  EXPECT_FALSE(t.InsertRow(1));
  EXPECT_EQ(t.RowCount(), 2);
  // NextCell, AppendRow and InsertRow each meet the limit once and each report it, hence three
  // messages.
  EXPECT_EQ(recording.errors(), QStringList(3, QStringLiteral("Таблица не может содержать больше 2 строк.")));
}

TEST_F(Table, EnterCopiesTheSourceRowIntoTheSelection) {
  bytes2();
  fill({{"0", "0"}, {"0", "0"}, {"5", "9"}, {"6", "7"}, {"", ""}, {"1", "1"}});
  // Row 3 is the source, and column 2 of rows 4 to 6 takes its 9, even in the empty row 5. Column
  // 1 lies outside the selection and keeps its values, as do the rows above the source.
  t.CopyRowInto(3, 3, 2, 6, 2);
  EXPECT_EQ(cells()[3], (QStringList{"4", "6", "9"}));
  EXPECT_EQ(cells()[4], (QStringList{"5", "", "9"}));
  EXPECT_EQ(cells()[5], (QStringList{"6", "1", "9"}));
  EXPECT_EQ(cells()[1], (QStringList{"2", "0", "0"}));
}

TEST_F(Table, ExportWritesEveryRowAndImportKeepsEmptyCells) {
  bytes2();
  fill({{"1", "16"}, {"4", "144"}, {"", "5"}, {"", ""}});
  // Every cell is followed by a tab, the last one too, and every row ends with CR LF. The row
  // number is not written, and an empty row still gives its tabs, so row positions survive the
  // round trip.
  const QByteArray golden = "1\t16\t\r\n4\t144\t\r\n\t5\t\r\n\t\t\r\n";
  EXPECT_EQ(t.ToText(), golden);
  TableGrid back;
  back.SetColumnCount(2);
  QString error;
  ASSERT_TRUE(back.FromText(golden, &error));
  EXPECT_EQ(back.ToText(), golden);
  EXPECT_EQ(back.Cell(0, 4), QStringLiteral("4"));
  // Pieces beyond the columns are ignored; a line without its last tab or CR is taken too.
  ASSERT_TRUE(back.FromText("7\t8\t9\t\n3", &error));
  EXPECT_EQ(back.ToText(), QByteArray("7\t8\t\r\n3\t\t\r\n"));
}

TEST_F(Table, TableFilesInCodePage1251AndRefusedImports) {
  QTemporaryDir dir;
  column(ctText, 0, 0);
  fill({{"Пуск"}, {""}});
  const QString path = dir.filePath(QStringLiteral("_2024_05_17.txt"));
  QString error;
  ASSERT_TRUE(t.SaveToFile(path, &error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\xCF\xF3\xF1\xEA\t\r\n\t\r\n"));
  f.close();

  const QString empty = dir.filePath(QStringLiteral("empty.txt"));
  QFile e(empty);
  ASSERT_TRUE(e.open(QIODevice::WriteOnly));
  e.close();
  // Each refusal below must leave the table as it was, so the cells are compared with this copy at
  // the end.
  const auto before = cells();
  EXPECT_FALSE(t.LoadFromFile(empty, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не содержит ни одной строки таблицы")));
  EXPECT_FALSE(t.LoadFromFile(dir.filePath(QStringLiteral("missing.txt")), &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось прочитать файл")));
  // The limit is now below the two rows of the saved file, which is refused as a whole, not cut to
  // fit. Lowering it does not remove rows already in the grid.
  t.MaxRows = 1;
  EXPECT_FALSE(t.LoadFromFile(path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("содержит 2 строк")));
  EXPECT_EQ(cells(), before);
}
