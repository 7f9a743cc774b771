#pragma once
// The typed table behind the table editor frame (TTableFrame): the cells as
// text, the column settings, the checks of typing and of reading back, the
// row operations and the tab-separated text of the table files. It is the
// Qt model the frame's view shows, and it holds no widget, so every rule is
// tested headless.
//
// Columns are numbered as in the editor: 0 holds the row numbers, 1..N the
// data. Rows are data rows numbered from 1; the titles are the header.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Boxes;

// Column types. Values in the owner's data, by type: ctByte, ctAddrBase one
// uint8_t; ctWord and ctMask one uint16_t; ctReal six bytes of a 48-bit real;
// ctByteList the column's maximum number of uint8_t; ctText a QString.
enum CellType : uint8_t {
  ctByte = 0,
  ctWord = 1,
  ctReal = 2,
  ctByteList = 3,
  ctMask = 4,
  ctAddrBase = 5,  // drives the ctAddress columns of its row
  ctText = 6,
  ctAddress = 7,   // 8 x (ctAddrBase value) + base number - 8, no data
  ctRowText = 8,   // text the owner's callback gives for the row, no data
};

// A cell whose text does not read back: what the invalid-value dialog shows.
struct InvalidCell {
  int col = 0;
  int row = 0;
  QString text;
  bool range = false;  // false: not a number at all
  int min = 0;
  int max = 0;
  // The dialog's lines, CR between them.
  QString Message() const;
};

enum class CellAnswer { Cancel, Ignore };

// The 48-bit real of the owner's data: exponent byte (bias 129, 0 for zero),
// 39 bits of fraction under a hidden leading 1, the sign in the top bit of
// the last byte.
using Real48 = std::array<uint8_t, 6>;
double Real48ToDouble(const Real48& r);
// False when the value does not fit (too large, not finite); r is then zero.
bool DoubleToReal48(double v, Real48& r);

class TableGrid : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int MaxText = 255;  // characters of a cell that are read

  explicit TableGrid(QObject* parent = nullptr);

  // Who shows the row-limit message and beeps on a refused key; none in a bare table.
  Boxes* boxes = nullptr;
  // Asked about an invalid cell at read-back; without one the read-back is cancelled.
  std::function<CellAnswer(const InvalidCell&)> InvalidCellPrompt;
  // The most data rows the table takes; the owner's record may hold fewer.
  int MaxRows = 8192;
  // Base number of the address columns.
  uint16_t BaseNumber = 0;

  // --- configuration, once after creation ---
  void SetColumnCount(int n);
  int ColumnCount() const { return int(types_.size()); }
  void SetColumnTitles(const QStringList& titles);
  void SetColumnWidths(const std::vector<int>& widths);
  void SetColumnTypes(const std::vector<uint8_t>& types);
  void SetColumnMins(const std::vector<uint16_t>& values);
  void SetColumnMaxs(const std::vector<uint16_t>& values);
  void SetListLimits(const std::vector<uint8_t>& values);
  void SetRowTextCallback(std::function<QString(int row)> callback);

  uint8_t ColumnType(int col) const;
  int ColumnWidth(int col) const;
  QString Title(int col) const;
  // Characters typing accepts in a column (beside Backspace and Enter); a
  // text column takes every key, computed columns none.
  bool KeyAllowed(int col, QChar c) const;
  // Number and computed columns: drawn on the button face, never selected.
  bool IsFixed(int col) const;

  // --- cells ---
  int RowCount() const { return int(rows_.size()); }
  // At least one row; more than MaxRows are not made.
  void SetRowCount(int n);
  QString Cell(int col, int row) const;
  void SetText(int col, int row, const QString& text);
  // Formats the owner's value by the column's type into the cell.
  void SetCell(int col, int row, const void* data);
  // Parses the cell into the owner's value. An invalid text asks
  // InvalidCellPrompt: Ignore stores 0 (the cell shows it) and returns
  // true, Cancel returns false and leaves the cell as it is.
  bool GetCell(int col, int row, void* data);
  bool RowIsEmpty(int row) const;
  // The rows that are not empty, in order.
  std::vector<int> FilledRows() const;
  // Row numbers into column 0 and the computed text columns refreshed.
  void Renumber();
  // Empties every cell (numbers too) and leaves `rows` rows.
  void Clear(int rows = 1);
  // The columns' settings and every cell of another table.
  void CopyFrom(const TableGrid& other);

  // --- typing ---
  // Whether the text a key leaves in a cell of the column may stand; beeps when not.
  bool CheckEditText(int col, const QString& text) const;
  // The text a typed character leaves: Backspace deletes the selection or
  // the character before the caret, another character replaces the
  // selection or is inserted at the caret.
  static QString TextAfterKey(const QString& text, int selStart, int selLength, int caret, QChar key);
  // The text Delete leaves: the selection or the character after the caret goes.
  static QString TextAfterDelete(const QString& text, int selStart, int selLength, int caret);

  // --- rows ---
  // One more row at the end, numbered; false (after the message) at MaxRows.
  bool AppendRow();
  // An empty row at `row`, the rows from there one down.
  bool InsertRow(int row);
  // The same, then the new row takes a copy of the row that stood there.
  bool InsertCopy(int row);
  // Removes the row; the last row is only emptied, so one row always remains.
  void DeleteRow(int row);
  // Enter: every selected cell takes the cell of its column in `source`.
  void CopyRowInto(int source, int top, int left, int bottom, int right);
  // Right arrow in the last column: the next cell, a new row behind the last one.
  // Returns false (position unchanged) when no row can be added.
  bool NextCell(int& col, int& row);

  // --- table text files ---
  // One line per row, each data cell followed by a tab, CR LF, code page 1251.
  QByteArray ToText() const;
  // Rows from such a text, every tab ending one cell; false (table unchanged,
  // *error set) when it holds no line or more lines than MaxRows.
  bool FromText(const QByteArray& bytes, QString* error);
  bool SaveToFile(const QString& path, QString* error) const;
  bool LoadFromFile(const QString& path, QString* error);

  // --- Qt model ---
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
  // A cell is about to be reported invalid: the view makes it current.
  void cellFocusRequested(int col, int row);

private:
  struct Column {
    uint8_t type = ctByte;
    QString title;
    int width = 36;
    uint16_t min = 0;
    uint16_t max = 0;
    uint8_t listLimit = 0;
  };
  using Row = std::vector<QString>;

  bool validCell(int col, int row) const;
  Row emptyRow() const { return Row(size_t(ColumnCount() + 1)); }
  void addressRule(int col, int row);
  bool refuseMoreRows() const;
  // Prompt for an invalid cell; true to go on (Ignore).
  bool reportInvalid(const InvalidCell& cell);
  void changedAll();

  std::vector<Column> types_;
  std::vector<Row> rows_;
  std::function<QString(int)> rowText_;
};
