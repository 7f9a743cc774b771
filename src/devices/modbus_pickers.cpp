#include "devices/modbus_pickers.h"

#include <algorithm>
#include <map>

namespace {

// The order must follow the table constants, since the constructor indexes with table_ - 1.
// Columns are found by searching these texts, so the headers must keep "Функция", "Адрес" and
// "Кол-во" in them; nullptr marks a table with one column less.
const char* const kHeaders[][5] = {
    {"", " Функция", "  Адрес, hex", " Кол-во, бит", nullptr},
    {"", " Функция", "  Адрес, hex", " Кол-во, бит", nullptr},
    {"", " Тип ТИ", " Функция", "  Адрес, hex", " Кол-во, слов"},
    {"", " Функция", "  Адрес, hex", " Кол-во, парметров", nullptr},
};

// The function a run's first row takes in row 1.
uint8_t pickerFunction(int table) { return table == TRTU::tTI ? 3 : TRTU::DefaultFunction(table); }

QString hex4(int value) { return TRTU::RegisterKey(value, false); }

// In these rows the address counts 16-bit registers while the catalogue counts single bits, so
// callers convert by a factor of 16.
bool bitRow(int table, int function) { return table == TRTU::tTS && (function == 3 || function == 4); }

}  // namespace

// --- RegisterGrid ----------------------------------------------------------------

RegisterGrid::RegisterGrid(int table) : table_(std::clamp(table, int(TRTU::tTS), int(TRTU::tTR))) {
  const auto& headers = kHeaders[table_ - 1];
  std::vector<QString> top;
  for (const char* h : headers)
    if (h) top.push_back(QString::fromUtf8(h));
  cells_.assign(RowCount, std::vector<QString>(top.size()));
  cells_[0] = top;
  for (int r = 1; r < RowCount; ++r) cells_[size_t(r)][0] = QStringLiteral("   ") + QString::number(r);
}

int RegisterGrid::ColumnOf(const QString& header) const {
  for (int c = 0; c < ColumnCount(); ++c)
    if (cells_[0][size_t(c)].contains(header)) return c;
  return -1;
}

bool RegisterGrid::RowEmpty(int row) const {
  const int a = AddressColumn(), n = CountColumn();
  // The address is tested as text because 0000 is a valid register, which Number could not tell
  // from an empty cell.
  return Cell(row, a).trimmed().isEmpty() || Number(row, n) <= 0;
}

int RegisterGrid::Number(int row, int column) const {
  if (row < 0 || row >= RowCount || column < 0 || column >= ColumnCount()) return 0;
  const QString text = Cell(row, column).trimmed();
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok, column == AddressColumn() ? 16 : 10);
  // Values above the int range are held at its maximum and negative ones give 0. Text too large
  // for 64 bits fails to parse and so gives 0 as well.
  return ok && v > 0 ? int(std::min<qlonglong>(v, 0x7FFFFFFF)) : 0;
}

RegisterGrid RegisterGrid::Of(const TRTU& d, int table) {
  RegisterGrid g(table);
  const int f = g.FunctionColumn(), a = g.AddressColumn(), n = g.CountColumn();
  for (int i = 0; i < TRTU::Rows; ++i) {
    const int row = i + 1;
    if (table == TRTU::tTI) {
      const ModbusTIRow& r = d.TI[size_t(i)];
      if (r.Count == 0) continue;
      g.SetCell(row, 1, QString::number(r.Type));
      g.SetCell(row, f, QString::number(r.Function));
      g.SetCell(row, a, hex4(r.Address));
      g.SetCell(row, n, QString::number(r.Count));
    } else {
      const ModbusRow& r = d.RowsOf(table)[size_t(i)];
      if (r.Count == 0) continue;
      g.SetCell(row, f, QString::number(r.Function));
      g.SetCell(row, a, hex4(r.Address));
      g.SetCell(row, n, QString::number(r.Count));
    }
  }
  return g;
}

void RegisterGrid::ReadInto(TRTU& d) const {
  const int f = FunctionColumn(), a = AddressColumn(), n = CountColumn();
  auto byte = [this](int row, int column) { return uint8_t(std::min(Number(row, column), 255)); };
  // A row that still shows what the device holds keeps it as it is (an empty
  // row its function and address), so a look at the grid changes nothing.
  const RegisterGrid shown = Of(d, table_);
  auto unchanged = [&](int row) {
    for (int c = 1; c < ColumnCount(); ++c)
      if (Cell(row, c).trimmed() != shown.Cell(row, c)) return false;
    return true;
  };
  for (int i = 0; i < TRTU::Rows; ++i) {
    const int row = i + 1;
    if (unchanged(row)) continue;
    const uint16_t address = uint16_t(std::min(Number(row, a), 0xFFFF));
    if (table_ == TRTU::tTI)
      d.TI[size_t(i)] = {byte(row, 1), byte(row, f), address, byte(row, n)};
    else
      d.RowsOf(table_)[size_t(i)] = {byte(row, f), address, byte(row, n)};
  }
}

std::optional<int> CatalogueAddress(const QString& line, bool decimalOnly) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  // A line without "=" is taken as a key in full. "$0010=x" gives 16, "0010=x" gives 10.
  QString key = (eq < 0 ? line : line.left(eq)).trimmed();
  int base = 10;
  if (key.startsWith(QLatin1Char('$'))) {
    if (decimalOnly) return std::nullopt;
    key.remove(0, 1);
    base = 16;
  }
  bool ok = false;
  const qlonglong v = key.toLongLong(&ok, base);
  if (!ok || v < 0 || v > 0x7FFFFFFF) return std::nullopt;
  return int(v);
}

// --- RegisterPicker --------------------------------------------------------------

RegisterPicker::RegisterPicker(RegisterGrid grid, QStringList lines, QString prefix)
    : grid_(std::move(grid)), lines_(std::move(lines)), prefix_(std::move(prefix)) {}

bool RegisterPicker::Covered(int line) const {
  const std::optional<int> address = CatalogueAddress(lines_.value(line));
  if (!address) return false;
  const int f = grid_.FunctionColumn(), a = grid_.AddressColumn(), n = grid_.CountColumn();
  for (int row = 1; row < RegisterGrid::RowCount; ++row) {
    if (grid_.Cell(row, a).trimmed().isEmpty()) continue;
    long long start = grid_.Number(row, a);
    // Function 3 at address 0010 with count 32 covers bits 256 to 287.
    if (bitRow(grid_.Table(), grid_.Number(row, f))) start *= 16;
    if (start <= *address && *address < start + grid_.Number(row, n)) return true;
  }
  return false;
}

bool RegisterPicker::TooLong(int line) const { return prefix_.size() + lines_.value(line).size() > MaxShownName; }

// Carries over the function and, for ТИ, the type; address and count are left for the caller to
// set.
void RegisterPicker::copyRow(int from, int to) {
  const int a = grid_.AddressColumn(), n = grid_.CountColumn();
  for (int c = 1; c < grid_.ColumnCount(); ++c)
    if (c != a && c != n) grid_.SetCell(to, c, grid_.Cell(from, c));
}

bool RegisterPicker::AddRun(const std::vector<bool>& selected) {
  int from = -1, to = -1;
  for (int i = 0; i < int(selected.size()) && i < lines_.size(); ++i) {
    if (selected[size_t(i)]) {
      if (from < 0) from = i;
      to = i;
    } else if (from >= 0) {
      break;
    }
  }
  if (from < 0) return false;
  long long low = -1, high = -1;
  for (int i = from; i <= to; ++i)
    if (const std::optional<int> address = CatalogueAddress(lines_[i])) {
      // Lines whose key is no number are passed over; a run made only of them leaves low at -1 and
      // nothing is added.
      if (low < 0 || *address < low) low = *address;
      high = std::max<long long>(high, *address);
    }
  const int f = grid_.FunctionColumn(), a = grid_.AddressColumn(), n = grid_.CountColumn();
  if (low < 0 || f < 0 || a < 0 || n < 0) return false;

  long long first = low, remaining = high - low + 1;
  int previous = -1;
  bool changed = false;
  for (int row = 1; row < RegisterGrid::RowCount && remaining > 0; ++row) {
    if (!grid_.RowEmpty(row)) continue;
    if (previous > 0)
      copyRow(previous, row);
    else if (row > 1)
      copyRow(row - 1, row);
    else
      grid_.SetCell(row, f, QString::number(pickerFunction(grid_.Table())));
    long long address = 0, count = 0;
    if (bitRow(grid_.Table(), grid_.Number(row, f))) {
      // Whole registers: the first row from the run's register on, every
      // further row from the next register.
      const long long offset = first % 16;
      // For bits 20 to 319 (first 20, remaining 300) offset is 4, the rounded 304 is cut to 192
      // and address is 1. The row takes 188 wanted bits, leaving first at 208 and 112 bits, so the
      // next row starts at register 13 with count 112. MaxRowCount must stay a multiple of 16, or
      // a full row would end inside a register.
      count = std::min<long long>((offset + remaining + 15) / 16 * 16, MaxRowCount);
      address = first / 16;
      const long long taken = count - offset;
      first += taken;
      // Rounding up may take more bits than were left; the min then stops remaining at 0.
      remaining -= std::min(taken, remaining);
    } else {
      count = std::min<long long>(remaining, MaxRowCount);
      address = first;
      first += count;
      remaining -= count;
    }
    if (address > 0xFFFF) break;  // no register of the table can hold it
    grid_.SetCell(row, a, hex4(int(address)));
    grid_.SetCell(row, n, QString::number(count));
    previous = row;
    changed = true;
  }
  return changed;
}

void RegisterPicker::DeleteRow(int row) {
  if (row < 1 || row >= RegisterGrid::RowCount) return;
  // Runs from the deleted row downwards, so each row is read before it is overwritten. Column 0
  // stays because it holds the row titles.
  for (int r = row; r + 1 < RegisterGrid::RowCount; ++r)
    for (int c = 1; c < grid_.ColumnCount(); ++c) grid_.SetCell(r, c, grid_.Cell(r + 1, c));
  for (int c = 1; c < grid_.ColumnCount(); ++c) grid_.SetCell(RegisterGrid::RowCount - 1, c, QString());
}

bool RegisterPicker::KeepsCtrlClick(const std::vector<bool>& selected, int line) {
  const auto at = [&](int i) { return i >= 0 && i < int(selected.size()) && selected[size_t(i)]; };
  return at(line - 1) || at(line + 1);
}

// --- EventPicker -----------------------------------------------------------------

EventPicker::EventPicker(const ModbusLog& log, QStringList lines) {
  const int stored = std::min<int>(log.EventCount, ModbusLog::MaxEvents);
  std::vector<std::optional<int>> codes(size_t(lines.size()));
  for (int i = 0; i < lines.size(); ++i) codes[size_t(i)] = CatalogueAddress(lines[i], true);
  // Each code the list lacks goes behind the line of the nearest listed code
  // before it in the log (-1: before the first line).
  std::vector<bool> tickedLines(size_t(lines.size()), false);
  std::multimap<int, uint16_t> unlisted;
  int anchor = -1;
  for (int k = 0; k < stored; ++k) {
    const uint16_t code = log.Codes[size_t(k)];
    int line = -1;
    for (int i = 0; i < lines.size(); ++i)
      if (codes[size_t(i)] == int(code)) {
        if (line < 0) line = i;
        tickedLines[size_t(i)] = true;
      }
    if (line >= 0)
      anchor = line;
    else
      unlisted.emplace(anchor, code);
  }
  auto emitUnlisted = [this, &unlisted](int after) {
    const auto range = unlisted.equal_range(after);
    for (auto it = range.first; it != range.second; ++it) {
      lines_ << UnlistedText(it->second);
      ticked_.push_back(true);
    }
  };
  emitUnlisted(-1);
  for (int i = 0; i < lines.size(); ++i) {
    lines_ << lines[i];
    ticked_.push_back(tickedLines[size_t(i)]);
    emitUnlisted(i);
  }
}

QString EventPicker::UnlistedText(uint16_t code) {
  return QStringLiteral("%1=(нет в списке)").arg(code);
}

void EventPicker::Tick(const std::vector<int>& lines, bool on) {
  for (int i : lines)
    if (i >= 0 && i < int(ticked_.size())) ticked_[size_t(i)] = on;
}

void EventPicker::Accept(ModbusLog& log) const {
  std::vector<uint16_t> codes;
  for (int i = 0; i < lines_.size() && codes.size() < size_t(ModbusLog::MaxEvents); ++i) {
    if (!ticked_[size_t(i)]) continue;
    const std::optional<int> code = CatalogueAddress(lines_[i], true);
    if (code && *code <= 0xFFFF) codes.push_back(uint16_t(*code));
  }
  log.Codes.fill(0);
  std::copy(codes.begin(), codes.end(), log.Codes.begin());
  log.EventCount = uint16_t(codes.size());
}
