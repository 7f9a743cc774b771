/*
 * Carries signals from a catalogue into a table grid. CatalogueLines reads "key=name" lines from
 * disk, LineKey cuts out the key, and TableRowKeys joins a table's cells in the same form, so the
 * two can be compared as text. AppendCatalogueLines then splits the chosen keys back into cells.
 */
#include "devices/iec103_picker.h"

#include "devices/table_grid.h"
#include "platform/inifile.h"

namespace iec103 {

QStringList CatalogueLines(const QString& path, const QString& section) {
  IniFile file(path);
  QStringList out;
  if (!file.load()) return out;
  for (const auto& [key, value] : file.sectionLines(section)) out << key + QLatin1Char('=') + value;
  return out;
}

QString LineKey(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? line : line.left(eq);
}

QSet<QString> TableRowKeys(const TableGrid& table) {
  QSet<QString> keys;
  for (int r = 1; r <= table.RowCount(); ++r) {
    if (table.Cell(1, r).isEmpty()) continue;
    QStringList cells;
    for (int c = 1; c <= table.ColumnCount(); ++c) cells << table.Cell(c, r);
    keys.insert(cells.join(QLatin1Char(' ')));
  }
  return keys;
}

bool AppendCatalogueLines(TableGrid& table, const QStringList& lines) {
  for (const QString& line : lines) {
    // The search starts from the top for each line, so gaps are filled before the table grows.
    int row = 1;
    while (row <= table.RowCount() && !table.Cell(1, row).isEmpty()) ++row;
    if (row > table.RowCount() && !table.AppendRow()) return false;
    const QStringList words = LineKey(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value() yields an empty string past the last word, so a short key clears the remaining
    // cells.
    for (int c = 1; c <= table.ColumnCount(); ++c) table.SetText(c, row, words.value(c - 1));
    table.SetText(0, row, QString::number(row));
    if (table.RowCount() < table.MaxRows) table.AppendRow();
  }
  return true;
}

}  // namespace iec103
