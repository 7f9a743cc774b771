#pragma once
// The Modbus device's register grids as text cells, and the two pickers that
// fill a device from its type's catalogues, without their widgets: the
// register picker turns a run of catalogue lines into table rows, the event
// picker turns ticked catalogue lines into a log's event codes.

#include "devices/rtu.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One register table as its grid shows it: row 0 the headers, rows 1..8 the
// table rows (column 0 their titles); ТИ has the type column first.
class RegisterGrid {
public:
  static constexpr int RowCount = TRTU::Rows + 1;

  explicit RegisterGrid(int table = TRTU::tTS);
  // The device's table: a row of count 0 shows empty cells, others their
  // numbers in decimal and the address as four upper-case hexadecimal digits.
  static RegisterGrid Of(const TRTU& device, int table);
  // Into the device's table: an empty cell reads as 0, the address as
  // hexadecimal, a number above 255 as 255; a row that shows what the
  // device's row shows is left as it is.
  void ReadInto(TRTU& device) const;

  int Table() const { return table_; }
  int ColumnCount() const { return int(cells_[0].size()); }
  const QString& Cell(int row, int column) const { return cells_[size_t(row)][size_t(column)]; }
  void SetCell(int row, int column, const QString& text) { cells_[size_t(row)][size_t(column)] = text; }
  // The first column whose header holds the text, or -1.
  int ColumnOf(const QString& header) const;
  int FunctionColumn() const { return ColumnOf(QStringLiteral("Функция")); }
  int AddressColumn() const { return ColumnOf(QStringLiteral("Адрес")); }
  int CountColumn() const { return ColumnOf(QStringLiteral("Кол-во")); }
  // A row without address or without a count above 0.
  bool RowEmpty(int row) const;

  // A cell's number: hexadecimal for the address column, decimal otherwise; 0 when empty or not a number.
  int Number(int row, int column) const;

private:
  int table_;
  std::vector<std::vector<QString>> cells_;
};

// The catalogue key of a line ("key=value") as a number: "$" marks
// hexadecimal, else decimal; nothing for a key that is no number.
std::optional<int> CatalogueAddress(const QString& line, bool decimalOnly = false);

class RegisterPicker {
public:
  static constexpr int MaxRowCount = 192;  // registers or bits one row takes
  static constexpr int MaxShownName = 70;  // prefix and line longer: drawn red

  RegisterPicker(RegisterGrid grid, QStringList lines, QString prefix);

  const RegisterGrid& Grid() const { return grid_; }
  RegisterGrid& Grid() { return grid_; }
  const QStringList& Lines() const { return lines_; }

  // Whether some row reads the line's address (ТС rows of functions 3 and 4 count bits of their registers).
  bool Covered(int line) const;
  // Whether the prefix and the line's text are longer than MaxShownName.
  bool TooLong(int line) const;

  // "Добавить параметры в таблицу": the first run of consecutive selected
  // lines, from its lowest to its highest address (gaps included, in
  // whatever order the catalogue lists them), goes into the table's empty
  // rows in chunks of at most 192. The first row of the run takes the
  // table's default function in row 1, else the cells of the row above; a
  // further row takes those of the run's previous row. ТС rows of functions
  // 3 and 4 cover whole registers, and each further row starts on the next
  // register, so no two rows overlap. Addresses that find no empty row are
  // dropped. Returns whether a row changed.
  bool AddRun(const std::vector<bool>& selected);
  // The rows below `row` (1..8) move up; the last one becomes empty.
  void DeleteRow(int row);
  // A Ctrl click keeps its line selected only beside another selected line.
  static bool KeepsCtrlClick(const std::vector<bool>& selected, int line);

private:
  void copyRow(int from, int to);

  RegisterGrid grid_;
  QStringList lines_;
  QString prefix_;
};

class EventPicker {
public:
  // Lines of the event list ("code=text"); the lines of the log's codes are
  // ticked. A code of the log the list lacks gets a ticked line of its own
  // (UnlistedText), right behind the line of the log's code before it, so
  // that it keeps its place and can be taken off like any other.
  EventPicker(const ModbusLog& log, QStringList lines);

  static QString UnlistedText(uint16_t code);

  const QStringList& Lines() const { return lines_; }
  bool Ticked(int line) const { return ticked_[size_t(line)]; }
  // "Выбрать" (on) and "Стереть" (off) for the highlighted lines.
  void Tick(const std::vector<int>& lines, bool on);
  // "Принять": the codes of the ticked lines in list order, at most 512.
  void Accept(ModbusLog& log) const;

private:
  QStringList lines_;
  std::vector<bool> ticked_;
};
