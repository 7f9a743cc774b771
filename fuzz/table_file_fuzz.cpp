// Reads arbitrary bytes as a table file, from memory and from disk, into a
// table of 1 to 8 columns (the first byte). A table that took the file is
// written out and read back: the second text must be the first, row for
// row. Must never crash or hang.
#include "devices/table_grid.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  if (size == 0 || size > (1 << 20)) return 0;
  const int columns = 1 + data[0] % 8;
  const QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

  TableGrid table;
  table.SetColumnCount(columns);
  QString error;
  const bool took = table.FromText(text, &error);
  check(took || !error.isEmpty());

  // The same through a file on disk.
  const QString path = dir.filePath(QStringLiteral("_2026_03_04.txt"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(text);
  }
  TableGrid fromDisk;
  fromDisk.SetColumnCount(columns);
  check(fromDisk.LoadFromFile(path, &error) == took);
  if (!took) return 0;
  check(fromDisk.ToText() == table.ToText());

  const QByteArray once = table.ToText();
  TableGrid again;
  again.SetColumnCount(columns);
  check(again.FromText(once, &error));
  check(again.RowCount() == table.RowCount());
  check(again.ToText() == once);
  return 0;
}
