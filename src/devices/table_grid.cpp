#include "devices/table_grid.h"

#include "model/boxes.h"
#include "model/strutil.h"
#include "platform/codec.h"
#include "platform/safefile.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString Blank = QStringLiteral(" ");

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A number of digits only, as typing leaves it; false when it is none or too long.
bool digitsValue(const QString& s, qulonglong& value) {
  // Eighteen digits stay below 2^63, so the conversion cannot overflow, nor can the multiplication
  // by 8 in addressRule.
  if (s.isEmpty() || s.size() > 18) return false;
  for (QChar c : s)
    if (!isDigit(c)) return false;
  value = s.toULongLong();
  return true;
}

// Runs of blanks and a trailing blank yield no words: "3  5 " gives "3" and "5".
QStringList words(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString formatReal(double v) {
  // Eight decimals, then the zeros at the end go: 2.5 passes through "2.50000000" to "2.5", and 3
  // through "3." to "3".
  QString s = QString::number(v, 'f', 8);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  // A tiny negative value rounds to "-0.00000000", which the trimming above turns into "-0".
  if (s == QStringLiteral("-0")) s = QStringLiteral("0");
  return s;
}

QString fileName(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// --- 48-bit real ---------------------------------------------------------------

double Real48ToDouble(const Real48& r) {
  // A zero exponent byte means 0 whatever the other five bytes hold.
  if (r[0] == 0) return 0.0;
  // The fraction lies low byte first in r[1] to r[5]; the top bit of r[5] is the sign and is
  // masked off, which leaves 39 bits.
  const uint64_t fraction = (uint64_t(r[5] & 0x7F) << 32) | (uint64_t(r[4]) << 24) | (uint64_t(r[3]) << 16) |
                            (uint64_t(r[2]) << 8) | uint64_t(r[1]);
  const double m = 1.0 + std::ldexp(double(fraction), -39);
  // Example: r[0] = 130 and r[5] = 0x40 with the rest 0 give the fraction 2^38, so m = 1.5 and v =
  // 1.5 * 2^1 = 3.
  const double v = std::ldexp(m, int(r[0]) - 129);
  return (r[5] & 0x80) ? -v : v;
}

bool DoubleToReal48(double v, Real48& r) {
  r.fill(0);
  if (!std::isfinite(v)) return false;
  if (v == 0.0) return true;
  const bool negative = v < 0;
  int exp = 0;
  // frexp gives m in [0.5, 1), while the format wants 1.f, so m is doubled and the exponent bias
  // becomes 128 instead of 129. Example: 3.0 gives m = 0.75 and exp = 2, hence the fraction 0.5 *
  // 2^39 = 2^38 and e = 130.
  const double m = std::frexp(std::fabs(v), &exp);  // m in [0.5, 1)
  uint64_t fraction = uint64_t(std::llround(std::ldexp(2.0 * m - 1.0, 39)));
  int e = exp + 128;
  // Rounding can carry the fraction up to 2^39, that is a mantissa of 2.0; this is the same as 1.0
  // with the next exponent. It has to come before the range checks on e.
  if (fraction >> 39) {
    fraction = 0;
    ++e;
  }
  if (e < 1) return true;  // below the smallest real48: zero
  // r is still all zero here, since its bytes are written only after both range checks.
  if (e > 255) return false;
  r[0] = uint8_t(e);
  r[1] = uint8_t(fraction);
  r[2] = uint8_t(fraction >> 8);
  r[3] = uint8_t(fraction >> 16);
  r[4] = uint8_t(fraction >> 24);
  r[5] = uint8_t((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0);
  return true;
}

// --- InvalidCell ---------------------------------------------------------------

QString InvalidCell::Message() const {
  // The limits appear only when the text was a number outside them; otherwise the message says
  // that it could not be converted.
  const QChar cr(13);
  QString s = QStringLiteral("Ячейка таблицы (строка %1, колонка %2)").arg(row).arg(col) + cr;
  s += QStringLiteral("содержит недопустимое значение: \"%1\"").arg(text) + cr;
  s += (range ? QStringLiteral("Допустимый диапазон значений: %1..%2.").arg(min).arg(max)
              : QStringLiteral("которое невозможно преобразовать в число.")) +
       cr;
  s += QStringLiteral("Дальнейшие действия:") + cr;
  s += QStringLiteral("Cancel - возврат к редактированию (рекомендуется);") + cr;
  s += QStringLiteral("Ignore - обнулить данную ячейку и продолжить (на свой страх и риск).");
  return s;
}

// --- TableGrid: configuration ----------------------------------------------------

TableGrid::TableGrid(QObject* parent) : QAbstractTableModel(parent) { rows_.push_back(emptyRow()); }

// Gives every column default settings, so it has to run before the other column setters. Existing
// rows are resized to the new width plus the number column and keep the text of the columns that
// remain.
void TableGrid::SetColumnCount(int n) {
  beginResetModel();
  types_.assign(size_t(std::max(0, n)), Column{});
  for (Row& r : rows_) r.resize(size_t(ColumnCount() + 1));
  endResetModel();
}

namespace {
// Pairs columns with values up to the shorter of the two: surplus values are ignored, and columns
// without a value keep their setting.
template <typename T, typename F>
void eachColumn(std::vector<T>& columns, const auto& values, F set) {
  for (size_t i = 0; i < columns.size() && i < values.size(); ++i) set(columns[i], values[i]);
}
}  // namespace

void TableGrid::SetColumnTitles(const QStringList& titles) {
  for (int i = 0; i < ColumnCount() && i < titles.size(); ++i) types_[size_t(i)].title = titles[i];
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount());
}

void TableGrid::SetColumnWidths(const std::vector<int>& widths) {
  eachColumn(types_, widths, [](Column& c, int w) { c.width = w; });
}

void TableGrid::SetColumnTypes(const std::vector<uint8_t>& types) {
  eachColumn(types_, types, [](Column& c, uint8_t t) { c.type = t; });
  changedAll();
}

void TableGrid::SetColumnMins(const std::vector<uint16_t>& values) {
  eachColumn(types_, values, [](Column& c, uint16_t v) { c.min = v; });
}

void TableGrid::SetColumnMaxs(const std::vector<uint16_t>& values) {
  eachColumn(types_, values, [](Column& c, uint16_t v) { c.max = v; });
}

// The limit is the number of words CheckEditText lets stand in a ctByteList cell. It starts at 0,
// which refuses any word, so such a column needs a value here.
void TableGrid::SetListLimits(const std::vector<uint8_t>& values) {
  eachColumn(types_, values, [](Column& c, uint8_t v) { c.listLimit = v; });
}

void TableGrid::SetRowTextCallback(std::function<QString(int)> callback) { rowText_ = std::move(callback); }

// Column 0 and columns out of range report ctRowText, so callers treat them as computed without a
// check of their own.
uint8_t TableGrid::ColumnType(int col) const {
  return col >= 1 && col <= ColumnCount() ? types_[size_t(col - 1)].type : uint8_t(ctRowText);
}

int TableGrid::ColumnWidth(int col) const { return col >= 1 && col <= ColumnCount() ? types_[size_t(col - 1)].width : 36; }

QString TableGrid::Title(int col) const {
  if (col == 0) return QStringLiteral("N");
  return col <= ColumnCount() ? Blank + types_[size_t(col - 1)].title : QString();
}

// Judges the single character, not its place: "1-2" can be typed into a ctReal column and is found
// invalid only by GetCell.
bool TableGrid::KeyAllowed(int col, QChar c) const {
  switch (ColumnType(col)) {
    case ctByte:
    case ctWord:
    case ctAddrBase:
      return isDigit(c);
    case ctReal:
      return isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.');
    case ctByteList:
    case ctMask:
      return isDigit(c) || c == QLatin1Char(' ');
    case ctText:
      return true;
    default:
      return false;
  }
}

bool TableGrid::IsFixed(int col) const {
  const uint8_t t = ColumnType(col);
  return col == 0 || t == ctAddress || t == ctRowText;
}

// --- cells ---------------------------------------------------------------------

bool TableGrid::validCell(int col, int row) const {
  // Column 0 passes, as it is a real cell of the row; SetCell and GetCell exclude it themselves
  // because types_ has no entry for it.
  return row >= 1 && row <= RowCount() && col >= 0 && col <= ColumnCount();
}

void TableGrid::changedAll() {
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount()));
}

void TableGrid::SetRowCount(int n) {
  // The inner max keeps the bounds of clamp in order even when MaxRows is below 1; at least one
  // row always remains.
  n = std::clamp(n, 1, std::max(1, MaxRows));
  if (n == RowCount()) return;
  if (n > RowCount()) {
    // Qt requires the announced range to match the rows really added. The new rows have no number
    // until Renumber runs.
    beginInsertRows({}, RowCount(), n - 1);
    rows_.resize(size_t(n), emptyRow());
    endInsertRows();
  } else {
    beginRemoveRows({}, n, RowCount() - 1);
    rows_.resize(size_t(n));
    endRemoveRows();
  }
}

QString TableGrid::Cell(int col, int row) const { return validCell(col, row) ? rows_[size_t(row - 1)][size_t(col)] : QString(); }

// Stores the text unchecked and does not touch the address columns; callers that may have changed
// a ctAddrBase cell call addressRule afterwards.
void TableGrid::SetText(int col, int row, const QString& text) {
  if (!validCell(col, row)) return;
  rows_[size_t(row - 1)][size_t(col)] = text;
  Q_EMIT dataChanged(index(row - 1, col), index(row - 1, col));
}

// Recomputes the ctAddress cells of a row from its ctAddrBase cell: with BaseNumber 100 and the
// value 3 they show 8 * 3 + 100 - 8 = 116. An empty or non-numeric base leaves the old addresses
// standing. The sum is signed, so the value 0 with BaseNumber 0 shows -8.
void TableGrid::addressRule(int col, int row) {
  if (ColumnType(col) != ctAddrBase) return;
  qulonglong v = 0;
  const QString text = Cell(col, row);
  if (text.isEmpty() || !digitsValue(TrimShort(text), v)) return;
  for (int c = 1; c <= ColumnCount(); ++c)
    if (ColumnType(c) == ctAddress) SetText(c, row, QString::number(qlonglong(8 * v) + BaseNumber - 8));
}

// data must point to the C++ type that belongs to the column's type, since the casts below cannot
// check it. A null pointer, column 0 or a cell outside the table is ignored.
void TableGrid::SetCell(int col, int row, const void* data) {
  if (!validCell(col, row) || col == 0 || !data) return;
  const Column& c = types_[size_t(col - 1)];
  QString text;
  switch (c.type) {
    case ctByte:
    case ctAddrBase:
      text = QString::number(*static_cast<const uint8_t*>(data));
      break;
    case ctWord:
      text = QString::number(*static_cast<const uint16_t*>(data));
      break;
    case ctReal: {
      Real48 r;
      std::memcpy(r.data(), data, r.size());
      text = formatReal(Real48ToDouble(r));
      break;
    }
    case ctByteList: {
      const auto* bytes = static_cast<const uint8_t*>(data);
      // Reads max bytes from the owner and skips zeros, so positions are not kept: 5, 0, 7 shows
      // as "5 7" and reads back as 5, 7, 0.
      for (int k = 0; k < c.max; ++k)
        if (bytes[k] != 0) text += QString::number(bytes[k]) + Blank;
      break;
    }
    case ctMask: {
      const uint16_t mask = *static_cast<const uint16_t*>(data);
      // Bits are shown by their numbers from 1: the mask 0x0005 gives "1 3".
      for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit)) text += QString::number(bit + 1) + Blank;
      break;
    }
    case ctText:
      text = static_cast<const QString*>(data)->left(MaxText);
      break;
    default:
      return;
  }
  SetText(col, row, TrimShort(text));
  addressRule(col, row);
}

// The focus signal goes out before the question, so a directly connected view has already moved to
// the cell when the prompt opens.
bool TableGrid::reportInvalid(const InvalidCell& cell) {
  Q_EMIT cellFocusRequested(cell.col, cell.row);
  return InvalidCellPrompt && InvalidCellPrompt(cell) == CellAnswer::Ignore;
}

// Returns false only when an invalid cell is not ignored. By then the owner's value has already
// been overwritten with zeros, although the cell keeps its text, so a caller that must preserve
// old values should read into a copy. For a cell outside the table, column 0 or null data it
// returns true and writes nothing.
bool TableGrid::GetCell(int col, int row, void* data) {
  if (!validCell(col, row) || col == 0 || !data) return true;
  const Column& c = types_[size_t(col - 1)];
  const QString raw = Cell(col, row).left(MaxText);
  const QString text = TrimShort(raw);
  InvalidCell bad{col, row, raw, false, c.min, c.max};
  // Tells the two kinds of error apart: with limits 1 to 32, "40" sets bad.range, while "4x" or an
  // empty cell fails as not a number.
  auto integer = [&](qlonglong& v) {
    bool ok = false;
    v = text.toLongLong(&ok);
    if (!ok) return false;
    if (v < c.min || v > c.max) bad.range = true;
    return !bad.range;
  };
  switch (c.type) {
    case ctByte:
    case ctAddrBase: {
      // The narrowing to one byte relies on the column's max being at most 255, as only the
      // column's own limits are checked.
      qlonglong v = 0;
      auto* out = static_cast<uint8_t*>(data);
      if (integer(v)) {
        *out = uint8_t(v);
        return true;
      }
      *out = 0;
      break;
    }
    case ctWord: {
      qlonglong v = 0;
      auto* out = static_cast<uint16_t*>(data);
      if (integer(v)) {
        *out = uint16_t(v);
        return true;
      }
      *out = 0;
      break;
    }
    case ctReal: {
      bool ok = false;
      // The C locale keeps the point as decimal separator whatever the user's settings. The
      // column's min and max are not applied to reals; a value too large for Real48 is reported as
      // not convertible.
      const double v = QLocale::c().toDouble(text, &ok);
      Real48 r{};
      if (ok && DoubleToReal48(v, r)) {
        std::memcpy(data, r.data(), r.size());
        return true;
      }
      std::memset(data, 0, r.size());
      break;
    }
    case ctByteList: {
      auto* out = static_cast<uint8_t*>(data);
      // The owner's buffer must hold max bytes, however few words the cell has. Words beyond max
      // are dropped, and an empty cell is a valid list of zeros.
      std::memset(out, 0, c.max);
      const QStringList w = words(text);
      bool ok = true;
      for (int k = 0; k < w.size() && k < c.max && ok; ++k) out[k] = uint8_t(w[k].toInt(&ok));
      if (ok) return true;
      // One word that does not parse voids the whole list, including the bytes already stored.
      std::memset(out, 0, c.max);
      break;
    }
    case ctMask: {
      auto* out = static_cast<uint16_t*>(data);
      uint16_t mask = 0;
      bool ok = true;
      // "1 3" sets bits 0 and 2, giving 0x0005; a repeated number changes nothing, and an empty
      // cell gives 0. The first bad word ends the loop and voids the mask.
      for (const QString& word : words(text)) {
        const int n = word.toInt(&ok);
        if (!ok) break;
        if (n < 1 || n > 16) {
          // The message has to show the limits of a bit number, 1 to 16, in place of the column's
          // own.
          bad.range = true;
          bad.min = 1;
          bad.max = 16;
          ok = false;
          break;
        }
        mask |= uint16_t(1u << (n - 1));
      }
      *out = ok ? mask : 0;
      if (ok) return true;
      break;
    }
    case ctText:
      *static_cast<QString*>(data) = raw;
      return true;
    default:
      return true;
  }
  // On Ignore, SetCell formats the zeros just stored: a number cell then shows "0", and a list or
  // mask cell becomes empty.
  if (!reportInvalid(bad)) return false;
  // "Ignore" zeroes the cell as well, so that it is not reported again.
  SetCell(col, row, data);
  return true;
}

// The comparison with ctText relies on the order of CellType, where the computed types follow the
// data types; a new data type has to be placed before ctAddress. A cell holding only a blank
// counts as filled.
bool TableGrid::RowIsEmpty(int row) const {
  for (int c = 1; c <= ColumnCount(); ++c)
    if (ColumnType(c) <= ctText && !Cell(c, row).isEmpty()) return false;
  return true;
}

std::vector<int> TableGrid::FilledRows() const {
  std::vector<int> out;
  for (int r = 1; r <= RowCount(); ++r)
    if (!RowIsEmpty(r)) out.push_back(r);
  return out;
}

// Has to follow SetRowCount and Clear, which leave rows without numbers. The callback receives the
// 1-based row; without one, the ctRowText cells stay as they are.
void TableGrid::Renumber() {
  for (int r = 1; r <= RowCount(); ++r) {
    rows_[size_t(r - 1)][0] = QString::number(r);
    if (rowText_)
      for (int c = 1; c <= ColumnCount(); ++c)
        if (ColumnType(c) == ctRowText) rows_[size_t(r - 1)][size_t(c)] = rowText_(r);
  }
  // Only the columns that changed: a view refreshes the open cell editor of a changed cell.
  for (int c = 0; c <= ColumnCount(); ++c)
    if (c == 0 || (rowText_ && ColumnType(c) == ctRowText)) Q_EMIT dataChanged(index(0, c), index(RowCount() - 1, c));
}

void TableGrid::Clear(int rows) {
  // Rows come and go one by one, so that a view keeps its current cell where it still exists.
  SetRowCount(rows);
  for (Row& r : rows_)
    for (QString& cell : r) cell.clear();
  changedAll();
}

// Takes over settings and cells but not boxes or InvalidCellPrompt, which stay those of this
// table. A full model reset is needed because the number of columns may differ.
void TableGrid::CopyFrom(const TableGrid& other) {
  if (&other == this) return;
  beginResetModel();
  types_ = other.types_;
  rows_ = other.rows_;
  BaseNumber = other.BaseNumber;
  MaxRows = other.MaxRows;
  rowText_ = other.rowText_;
  endResetModel();
}

// --- typing --------------------------------------------------------------------

bool TableGrid::CheckEditText(int col, const QString& text) const {
  // Only upper limits are checked while typing, since a number below min may be unfinished: with
  // min 10, "1" is on its way to "12". GetCell applies min for the integer columns. For the same
  // reason an empty cell may stand here.
  const Column* c = col >= 1 && col <= ColumnCount() ? &types_[size_t(col - 1)] : nullptr;
  if (!c) return true;
  bool ok = true;
  qulonglong v = 0;
  switch (c->type) {
    case ctByte:
    case ctWord:
    case ctAddrBase:
      ok = text.isEmpty() || (digitsValue(text, v) && v <= c->max);
      break;
    case ctByteList:
    case ctMask: {
      const QStringList w = words(text);
      for (const QString& word : w) ok = ok && digitsValue(word, v) && v <= c->max;
      if (c->type == ctByteList) ok = ok && w.size() <= c->listLimit;
      break;
    }
    default:
      break;
  }
  if (!ok && boxes) boxes->Beep();
  return ok;
}

// QChar(8) is Backspace. Example: in "1234" with two characters selected from position 1, the key
// 9 leaves "194" and Backspace leaves "14".
QString TableGrid::TextAfterKey(const QString& text, int selStart, int selLength, int caret, QChar key) {
  QString s = text;
  if (selLength > 0) {
    s.remove(selStart, selLength);
    if (key != QChar(8)) s.insert(selStart, key);
  } else if (key == QChar(8)) {
    if (caret > 0) s.remove(caret - 1, 1);
  } else {
    // Inserting past the end would lengthen the text up to that position, so the caret is clamped.
    s.insert(std::clamp(caret, 0, int(s.size())), key);
  }
  return s;
}

QString TableGrid::TextAfterDelete(const QString& text, int selStart, int selLength, int caret) {
  QString s = text;
  if (selLength > 0)
    s.remove(selStart, selLength);
  else
    s.remove(caret, 1);
  return s;
}

// --- rows ----------------------------------------------------------------------

bool TableGrid::refuseMoreRows() const {
  // Without boxes the refusal is silent, but the caller still gets true and must not add a row.
  if (RowCount() < MaxRows) return false;
  if (boxes) boxes->ShowError(QStringLiteral("Таблица не может содержать больше %1 строк.").arg(MaxRows));
  return true;
}

bool TableGrid::AppendRow() {
  if (refuseMoreRows()) return false;
  beginInsertRows({}, RowCount(), RowCount());
  rows_.push_back(emptyRow());
  endInsertRows();
  Renumber();
  return true;
}

bool TableGrid::InsertRow(int row) {
  if (row < 1 || row > RowCount() || refuseMoreRows()) return false;
  // The model announces a new row at the end, and the texts then move down inside the existing
  // rows.
  beginInsertRows({}, RowCount(), RowCount());
  rows_.push_back(emptyRow());
  endInsertRows();
  // Runs from the bottom up so that each row is copied before it is overwritten. Inserting at row
  // 2 of A, B, C gives A, B, B, C, and clearing row 2 leaves A, empty, B, C.
  for (int r = RowCount(); r > row; --r)
    for (int c = 1; c <= ColumnCount(); ++c) rows_[size_t(r - 1)][size_t(c)] = rows_[size_t(r - 2)][size_t(c)];
  for (int c = 1; c <= ColumnCount(); ++c) rows_[size_t(row - 1)][size_t(c)].clear();
  Renumber();
  return true;
}

bool TableGrid::InsertCopy(int row) {
  if (!InsertRow(row)) return false;
  // After InsertRow the original stands one row lower, at index row of rows_. The ctRowText cells
  // are left out because Renumber has just computed them for their new rows.
  for (int c = 1; c <= ColumnCount(); ++c)
    if (ColumnType(c) != ctRowText) rows_[size_t(row - 1)][size_t(c)] = rows_[size_t(row)][size_t(c)];
  changedAll();
  return true;
}

void TableGrid::DeleteRow(int row) {
  if (row < 1 || row > RowCount()) return;
  if (row == RowCount()) {
    for (QString& cell : rows_[size_t(row - 1)]) cell.clear();
    changedAll();
    return;
  }
  // Runs from the top down, so each source row is read before it is overwritten: deleting row 1 of
  // A, B, C gives B, C, C, and the surplus last row is then removed.
  for (int r = row; r < RowCount(); ++r)
    for (int c = 1; c <= ColumnCount(); ++c) rows_[size_t(r - 1)][size_t(c)] = rows_[size_t(r)][size_t(c)];
  beginRemoveRows({}, RowCount() - 1, RowCount() - 1);
  rows_.pop_back();
  endRemoveRows();
  Renumber();
}

// The rectangle is clipped to the table, and the source row may lie inside it, where it is
// skipped.
void TableGrid::CopyRowInto(int source, int top, int left, int bottom, int right) {
  if (source < 1 || source > RowCount()) return;
  top = std::max(top, 1);
  bottom = std::min(bottom, RowCount());
  left = std::max(left, 1);
  right = std::min(right, ColumnCount());
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      if (ColumnType(c) > ctText || r == source) continue;
      SetText(c, r, Cell(c, source));
      // Computed columns are not copied, so the addresses of the target row are derived again from
      // its new base.
      addressRule(c, r);
    }
}

bool TableGrid::NextCell(int& col, int& row) {
  if (col < ColumnCount()) {
    ++col;
    return true;
  }
  // A row is appended only when leaving the last one; col and row change only after that has
  // succeeded.
  if (row >= RowCount() && !AppendRow()) return false;
  col = 1;
  ++row;
  return true;
}

// --- table text files ------------------------------------------------------------

QByteArray TableGrid::ToText() const {
  QByteArray out;
  for (int r = 1; r <= RowCount(); ++r) {
    QString line;
    // Computed columns are written as well, so that a cell's place in the line matches its column
    // number; the row number is not written.
    for (int c = 1; c <= ColumnCount(); ++c) line += Cell(c, r) + QLatin1Char('\t');
    out += cp1251::encode(line);
    out += "\r\n";
  }
  return out;
}

bool TableGrid::FromText(const QByteArray& bytes, QString* error) {
  QStringList lines = cp1251::decode(bytes).split(QLatin1Char('\n'));
  // The line feed after the last row leaves an empty piece at the end, which is not a row.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) {
    if (error) *error = QStringLiteral("не содержит ни одной строки таблицы");
    return false;
  }
  if (lines.size() > MaxRows) {
    if (error)
      *error = QStringLiteral("содержит %1 строк, а таблица вмещает не больше %2").arg(lines.size()).arg(MaxRows);
    return false;
  }
  // Rows are built aside and moved in only at the end, so a refused text leaves the table
  // unchanged.
  std::vector<Row> rows;
  rows.reserve(size_t(lines.size()));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // MaxText limits the whole line here, tabs included. The tab after the last cell yields one
    // empty piece more, which the loop below drops: "5\t7\t" in two columns gives "5" and "7".
    // Cells missing from a short line stay empty.
    const QStringList pieces = line.left(MaxText).split(QLatin1Char('\t'));
    Row row = emptyRow();
    for (int k = 0; k < pieces.size() && k < ColumnCount(); ++k) row[size_t(k + 1)] = pieces[k];
    rows.push_back(std::move(row));
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  // The text carries no row numbers, and the ctRowText cells it does carry are replaced by the
  // callback's text.
  Renumber();
  return true;
}

bool TableGrid::SaveToFile(const QString& path, QString* error) const { return safefile::write(path, ToText(), error); }

bool TableGrid::LoadFromFile(const QString& path, QString* error) {
  // A table file is short; anything larger than its rows could fill is not one.
  const qint64 limit = qint64(MaxRows + 1) * (MaxText + 2);
  const safefile::ReadResult r = safefile::read(path, limit);
  QString why;
  if (r.status == safefile::ReadStatus::TooLarge) {
    why = QStringLiteral("слишком велик для таблицы");
  } else if (!r.ok()) {
    if (error) *error = QStringLiteral("Не удалось прочитать файл \"%1\": %2.").arg(fileName(path), r.reason);
    return false;
  } else if (FromText(r.data, &why)) {
    return true;
  }
  if (error) *error = QStringLiteral("Файл \"%1\" %2. Таблица не изменена.").arg(fileName(path), why);
  return false;
}

// --- Qt model ------------------------------------------------------------------

int TableGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

// One column more than ColumnCount, for the row numbers. A valid parent has no children, as Qt
// expects of a table.
int TableGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount() + 1; }

QVariant TableGrid::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  // Model columns equal the table's own numbers, but rows are shifted by one.
  return Cell(index.column(), index.row() + 1);
}

// Stores the text without CheckEditText or the column limits; an invalid value is found when
// GetCell reads it.
bool TableGrid::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || IsFixed(index.column())) return false;
  const int col = index.column(), row = index.row() + 1;
  SetText(col, row, value.toString());
  // A non-empty address base sets the address columns of its row.
  addressRule(col, row);
  return true;
}

Qt::ItemFlags TableGrid::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (IsFixed(index.column())) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TableGrid::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return Title(section);
  return QString::number(section + 1);
}
