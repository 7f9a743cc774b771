/*
 * Carries a Modbus device's description between a TRTU and an ini file, in both directions.
 * Reading checks each number against its field before narrowing it, so a bad entry falls back to a
 * default instead of wrapping. Writing erases the table, clock and log sections and puts back what
 * is in use, while signal names are merged into the catalogues. A count of 0 marks an unused row
 * on both sides: missing keys produce it and writing skips it.
 */
#include "devices/modbus_library.h"

#include "devices/device_library.h"
#include "devices/device_services.h"
#include "devices/rtu.h"
#include "model/params.h"
#include "platform/codec.h"
#include "platform/inifile.h"

namespace modbus {
namespace {

QString rowKey(int row, const char* what) { return QString::number(row) + QString::fromUtf8(what); }
QString hex(int value) { return QLatin1Char('$') + TRTU::RegisterKey(value, false); }

// Decimal, or hexadecimal after "$"; outside 0..max, or not a number: def.
int ranged(const IniFile& f, const QString& section, const QString& key, int def, int max) {
  const int v = f.readInteger(section, key, def);
  // Out of range means the default, not the nearest limit: a count of 300 becomes 0, whereas the
  // bare cast to uint8_t would leave 44.
  return v < 0 || v > max ? def : v;
}

ModbusRow readRow(const IniFile& f, const QString& section, int row, uint8_t function) {
  ModbusRow r;
  r.Function = uint8_t(ranged(f, section, rowKey(row, "_Функция"), function, 255));
  r.Address = uint16_t(ranged(f, section, rowKey(row, "_Адрес"), 0, 0xFFFF));
  r.Count = uint8_t(ranged(f, section, rowKey(row, "_Количество"), 0, 255));
  return r;
}

void readLog(const IniFile& f, const QString& section, ModbusLog& log) {
  // Clearing first also drops the event codes chosen earlier, which no key below restores.
  log = {};
  log.StartAddress = uint16_t(ranged(f, section, QStringLiteral("Адрес1"), 0, 0xFFFF));
  log.SelectAddress = uint16_t(ranged(f, section, QStringLiteral("Адрес2"), 0, 0xFFFF));
  log.Interval = uint16_t(ranged(f, section, QStringLiteral("Интервал"), 1, 0xFFFF));
  log.RecordCount = uint16_t(ranged(f, section, QStringLiteral("Записей"), 0, 0xFFFF));
  log.RecordString = cp1251::storable(f.readString(section, QStringLiteral("Строка")), TItem::MaxName);
}

void writeLog(IniFile& f, const QString& section, const ModbusLog& log) {
  // Without a record string nothing is written, not even the addresses. As the section was erased
  // beforehand, such a log reads back with an interval of 1 and zeros.
  if (log.RecordString.isEmpty()) return;
  f.writeString(section, QStringLiteral("Адрес1"), hex(log.StartAddress));
  f.writeString(section, QStringLiteral("Адрес2"), hex(log.SelectAddress));
  f.writeInteger(section, QStringLiteral("Интервал"), log.Interval);
  f.writeInteger(section, QStringLiteral("Записей"), log.RecordCount);
  f.writeString(section, QStringLiteral("Строка"), log.RecordString);
}

// The catalogue keys of a row, each named by the next signal of the list.
void writeNames(IniFile& f, const QString& catalogue, const QStringList& keys, const TParams* list, int& next) {
  // next runs on from row to row of one table: after a row with 4 keys, the following row starts
  // at signal 4 of the list. It advances even when a key has no signal, since otherwise later
  // names would land under wrong keys.
  for (const QString& key : keys) {
    const TParam* p = list ? list->Row(next) : nullptr;
    ++next;
    if (p) f.writeString(catalogue, QLatin1Char('$') + key, p->ShortName());
  }
}

}  // namespace

const QString& CatalogueOf(int table) {
  switch (table) {
    case TRTU::tTU: return ListTU;
    case TRTU::tTI: return ListTI;
    case TRTU::tTR: return ListTR;
    default: return ListTS;
  }
}

const QString& EventListOf(int log) { return log == 2 ? EventsAlarm : EventsSystem; }

DeviceLibrary& Library(TFrame1& frame) { return DeviceServices::Of(frame).Library(LibraryFolder); }

void ReadDescription(const IniFile& f, TRTU& d) {
  for (int i = 0; i < TRTU::Rows; ++i) {
    const int row = i + 1;
    d.TS[size_t(i)] = readRow(f, TableTS, row, TRTU::DefaultFunction(TRTU::tTS));
    const ModbusRow ti = readRow(f, TableTI, row, TRTU::DefaultFunction(TRTU::tTI));
    d.TI[size_t(i)] = {uint8_t(ranged(f, TableTI, rowKey(row, "_Тип"), 0, 255)), ti.Function, ti.Address, ti.Count};
    d.TR[size_t(i)] = readRow(f, TableTR, row, TRTU::DefaultFunction(TRTU::tTR));
    d.TU[size_t(i)] = readRow(f, TableTU, row, TRTU::DefaultFunction(TRTU::tTU));
  }
  d.TimeAddress = uint16_t(ranged(f, Time, QStringLiteral("1_Адрес"), 0, 0xFFFF));
  d.TimeString = cp1251::storable(f.readString(Time, QStringLiteral("1_Строка")), TItem::MaxName);
  readLog(f, LogSystem, d.SystemLog);
  readLog(f, LogAlarm, d.AlarmLog);
}

void WriteDescription(const TRTU& d, IniFile& f) {
  // Only rows in use are written, so without this a row the device no longer has would survive
  // from the old file. The catalogues are left out, which keeps entries added by hand.
  for (const QString* s : {&TableTS, &TableTU, &TableTI, &TableTR, &Time, &LogSystem, &LogAlarm}) f.eraseSection(*s);
  auto table = [&](int kind, const QString& section, const std::array<ModbusRow, TRTU::Rows>& rows, const TParams* list) {
    int next = 0;
    for (int i = 0; i < TRTU::Rows; ++i) {
      const ModbusRow& r = rows[size_t(i)];
      if (r.Count == 0) continue;
      f.writeString(section, rowKey(i + 1, "_Адрес"), hex(r.Address));
      f.writeInteger(section, rowKey(i + 1, "_Количество"), r.Count);
      f.writeInteger(section, rowKey(i + 1, "_Функция"), r.Function);
      writeNames(f, CatalogueOf(kind), TRTU::RowKeys(kind, r.Function, r.Address, r.Count), list, next);
    }
  };
  table(TRTU::tTS, TableTS, d.TS, d.ListTS);
  table(TRTU::tTU, TableTU, d.TU, d.ListTU);
  // ТИ needs its own pass because its rows also have a type, which is stored and handed to
  // RowKeys.
  int next = 0;
  for (int i = 0; i < TRTU::Rows; ++i) {
    const ModbusTIRow& r = d.TI[size_t(i)];
    if (r.Count == 0) continue;
    f.writeInteger(TableTI, rowKey(i + 1, "_Тип"), r.Type);
    f.writeString(TableTI, rowKey(i + 1, "_Адрес"), hex(r.Address));
    f.writeInteger(TableTI, rowKey(i + 1, "_Количество"), r.Count);
    f.writeInteger(TableTI, rowKey(i + 1, "_Функция"), r.Function);
    writeNames(f, ListTI, TRTU::RowKeys(TRTU::tTI, r.Function, r.Address, r.Count, r.Type), d.ListTI, next);
  }
  table(TRTU::tTR, TableTR, d.TR, d.ListTR);
  if (!d.TimeString.isEmpty()) {
    f.writeString(Time, QStringLiteral("1_Адрес"), hex(d.TimeAddress));
    f.writeString(Time, QStringLiteral("1_Строка"), d.TimeString);
  }
  writeLog(f, LogSystem, d.SystemLog);
  writeLog(f, LogAlarm, d.AlarmLog);
}

QStringList CatalogueLines(const IniFile& f, const QString& section) {
  QStringList lines;
  // The pickers split these lines again at the first "=", so the key comes first and unchanged,
  // "$" included.
  for (const QString& key : f.keys(section)) lines << key + QLatin1Char('=') + f.readString(section, key);
  return lines;
}

QStringList CatalogueLines(const QString& path, const QString& section) {
  IniFile f(path);
  // A file that cannot be read gives an empty list, which the caller cannot tell from an empty
  // section.
  return f.load() ? CatalogueLines(f, section) : QStringList();
}

}  // namespace modbus
