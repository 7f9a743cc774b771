#pragma once
// What the IEC-103 signal picker decides, without its widgets: the lines of
// a catalogue section as the file on disk holds them, which of them a table
// already has, and appending chosen lines to a copy of the table.

#include <QSet>
#include <QString>
#include <QStringList>

class TableGrid;

namespace iec103 {

// "key=name" for every line of the section in file order; empty when the
// file or the section is missing.
QStringList CatalogueLines(const QString& path, const QString& section);
// The text before the first "=".
QString LineKey(const QString& line);
// The data cells of every row whose column 1 holds text, joined by one blank.
QSet<QString> TableRowKeys(const TableGrid& table);
// Each line's key words into the data columns of the first row whose column
// 1 is empty (a new row at the end when none is), then one row more at the
// end while the table takes it. Stops, after the table's message, at a line
// for which no row can be made; false then.
bool AppendCatalogueLines(TableGrid& table, const QStringList& lines);

}  // namespace iec103
