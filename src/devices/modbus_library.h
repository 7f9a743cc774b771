#pragma once
// The Modbus device library: the DeviceLibrary in the folder "MODBUS" beside
// the program, and how a Modbus device's description stands in one of its
// files. Per row n (1..8) of a register table the keys "n_Адрес" ("$" and
// four hexadecimal digits), "n_Количество" and "n_Функция" (ТИ: "n_Тип"
// first); the clock in "Дата Время", the logs in "Журнал Системы" and
// "Журнал Аварий"; catalogues "Список ТС" ... "Список ТР" keyed by "$" and
// the signal's address key, and the event lists "Список Событий" and
// "Список Аварий" keyed by the decimal event code, written by hand.

#include <QString>
#include <QStringList>

class DeviceLibrary;
class IniFile;
class TFrame1;
class TRTU;

namespace modbus {

inline const QString LibraryFolder = QStringLiteral("MODBUS");

inline const QString TableTS = QStringLiteral("Таблица ТС");
inline const QString TableTU = QStringLiteral("Таблица ТУ");
inline const QString TableTI = QStringLiteral("Таблица ТИ");
inline const QString TableTR = QStringLiteral("Таблица ТР");
inline const QString Time = QStringLiteral("Дата Время");
inline const QString LogSystem = QStringLiteral("Журнал Системы");
inline const QString LogAlarm = QStringLiteral("Журнал Аварий");
inline const QString ListTS = QStringLiteral("Список ТС");
inline const QString ListTU = QStringLiteral("Список ТУ");
inline const QString ListTI = QStringLiteral("Список ТИ");
inline const QString ListTR = QStringLiteral("Список ТР");
inline const QString EventsSystem = QStringLiteral("Список Событий");
inline const QString EventsAlarm = QStringLiteral("Список Аварий");

// The register catalogue of a table (TRTU::Table), and the event list of a log (1 system, 2 alarm).
const QString& CatalogueOf(int table);
const QString& EventListOf(int log);

// The run's Modbus library, read on first use.
DeviceLibrary& Library(TFrame1& frame);

// A file's description into the device: the four tables (rows the file
// lacks are empty with the table's default function), the clock, and the
// logs' addresses and strings with no chosen events. A value that is not a
// number, or does not fit its field, reads as its default.
void ReadDescription(const IniFile& file, TRTU& device);
// The device's description into a file: the table, clock and log sections
// are written anew, the catalogues get the short names of the device's
// signals under their address keys (other keys stay where they stand).
void WriteDescription(const TRTU& device, IniFile& file);

// "key=value" of every line of a section of the file on disk, in file order.
QStringList CatalogueLines(const QString& path, const QString& section);
QStringList CatalogueLines(const IniFile& file, const QString& section);

}  // namespace modbus
