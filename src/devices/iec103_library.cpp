/*
 * Moves the three IEC 60870-5-103 signal tables between an INI file and Iec103Tables. Reading runs
 * from TypeTables, which makes the type's file current in the library, through ReadTables to one
 * readTable call per table; saving runs from SaveType through WriteTables to writeTable. The same
 * templates handle rows of two and of three numbers, the width W following from the row type of
 * the table passed in. Reader and writer take section names from the same accessor functions, so
 * the two sides stay in step.
 */
#include "devices/iec103_library.h"

#include "devices/device_library.h"
#include "devices/device_services.h"
#include "platform/inifile.h"

namespace iec103 {

namespace {

struct TableSpec {
  // A reference, so the name must outlive the spec; the accessors below return function-local
  // statics, which do.
  const QString& section;
  const char* keyPrefix;  // UTF-8, "ТС"
  int words;
};

// One table's lines into rows; false with the reason for the first bad line.
template <size_t W>
bool readTable(const IniFile& file, const TableSpec& spec, std::vector<std::array<uint8_t, W>>& rows, QString* error) {
  const QString prefix = QString::fromUtf8(spec.keyPrefix);
  rows.clear();
  for (const auto& line : file.sectionLines(spec.section)) {
    const QString& key = line.first;
    const QString& value = line.second;
    // Skipped lines take no row, and the number in a key is not read. With only ТС_1 and ТС_5
    // filled, ТС_5 becomes the second row.
    if (value.isEmpty() || !key.startsWith(prefix, Qt::CaseSensitive)) continue;
    auto refuse = [&](const QString& why) {
      if (error) *error = QStringLiteral("в разделе [%1] строка \"%2=%3\" %4").arg(spec.section, key, value, why);
      return false;
    };
    if (int(rows.size()) >= Iec103Tables::MaxRows)
      return refuse(QStringLiteral("лишняя: таблица вмещает не больше %1 строк").arg(Iec103Tables::MaxRows));
    const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words past the first W are ignored: "1 2 3" in a two-number table gives the row 1, 2.
    if (words.size() < int(W)) return refuse(QStringLiteral("содержит меньше %1 чисел").arg(W));
    std::array<uint8_t, W> row{};
    for (size_t k = 0; k < W; ++k) {
      bool ok = false;
      const int n = words[qsizetype(k)].toInt(&ok, 10);
      if (!ok) return refuse(QStringLiteral("содержит не число \"%1\"").arg(words[qsizetype(k)]));
      // The word number of a ТИ row is 1 to 32, as the editor takes it.
      const int lo = k == 2 ? 1 : 0, hi = k == 2 ? 32 : 255;
      if (n < lo || n > hi) return refuse(QStringLiteral("содержит число %1 вне диапазона %2..%3").arg(n).arg(lo).arg(hi));
      row[k] = uint8_t(n);
    }
    rows.push_back(row);
  }
  return true;
}

template <size_t W>
void writeTable(IniFile& file, const QString& section, const char* keyPrefix, const std::vector<std::array<uint8_t, W>>& rows) {
  // Erasing first removes the lines of rows that are gone from the table. The catalogues sit in
  // sections of their own and are not touched.
  file.eraseSection(section);
  const QString prefix = QString::fromUtf8(keyPrefix) + QLatin1Char('_');
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // An unused row is left out, but later rows keep their own number: with rows 1 and 3 filled,
    // the keys end in _1 and _3.
    if (r[0] == 0) continue;
    QString value = QStringLiteral("%1 %2").arg(r[0]).arg(r[1]);
    if constexpr (W > 2) value += QStringLiteral(" %1").arg(r[2]);
    file.writeString(section, prefix + QString::number(i + 1), value);
  }
}

}  // namespace

const QString& FolderName() {
  static const QString s = QStringLiteral("IEC_103");
  return s;
}
const QString& TableTS() {
  static const QString s = QStringLiteral("Таблица ТС");
  return s;
}
const QString& TableTI() {
  static const QString s = QStringLiteral("Таблица ТИ");
  return s;
}
const QString& TableTU() {
  static const QString s = QStringLiteral("Таблица ТУ");
  return s;
}
const QString& CatalogueTS() {
  static const QString s = QStringLiteral("Список ТС");
  return s;
}
const QString& CatalogueTU() {
  static const QString s = QStringLiteral("Список ТУ");
  return s;
}
const QString& CatalogueTI() {
  static const QString s = QStringLiteral("Список ТИ");
  return s;
}

DeviceLibrary& LibraryOf(TFrame1& frame) { return DeviceServices::Of(frame).Library(FolderName()); }

bool ReadTables(const IniFile& file, Iec103Tables& out, QString* error) {
  // Filled aside so that a bad line in the last table cannot leave `out` half replaced. The ||
  // chain stops at the first table that fails, so *error describes that one.
  Iec103Tables t;
  if (!readTable(file, {TableTS(), "ТС", 2}, t.TS, error) || !readTable(file, {TableTI(), "ТИ", 3}, t.TI, error) ||
      !readTable(file, {TableTU(), "ТУ", 2}, t.TU, error))
    return false;
  out = std::move(t);
  return true;
}

bool TypeTables(DeviceLibrary& library, const QString& type, Iec103Tables& out, QString* error) {
  const DeviceLibrary::Type* t = library.FindType(type);
  if (!t || !library.MakeCurrent(type)) {
    // The empty text is how a caller tells a type that is unknown or cannot be made current from a
    // bad line, which comes with a message.
    if (error) error->clear();
    return false;
  }
  QString why;
  if (ReadTables(*library.Current(), out, &why)) return true;
  if (error)
    *error = QStringLiteral("Описание устройства %1 не применено: в файле  %2  %3.").arg(t->Name, t->FileName, why);
  return false;
}

void WriteTables(IniFile& file, const Iec103Tables& tables) {
  writeTable(file, TableTS(), "ТС", tables.TS);
  writeTable(file, TableTI(), "ТИ", tables.TI);
  writeTable(file, TableTU(), "ТУ", tables.TU);
}

bool SaveType(DeviceLibrary& library, const QString& type, const Iec103Tables& tables, QString* error) {
  return library.SaveType(type, [&](IniFile& f) { WriteTables(f, tables); }, error);
}

}  // namespace iec103
