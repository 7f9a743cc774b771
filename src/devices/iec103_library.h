#pragma once
// The IEC 60870-5-103 device library: the DeviceLibrary in the folder
// "IEC_103" beside the program. A file's "Устройства" names the types it
// serves; its tables ("Таблица ТС", "Таблица ТИ", "Таблица ТУ": keys "ТС_%d"
// and so on, values "%d %d" or "%d %d %d") fill a device's tables, and its
// catalogues ("Список ТС", "Список ТУ", "Список ТИ": keys "%d %d" or
// "%d %d %d", values signal names) name the device's signals. Catalogues
// are written by hand; the program only reads them and carries them into
// new files.

#include "devices/rtu103.h"

#include <QString>

class DeviceLibrary;
class IniFile;
class TFrame1;

namespace iec103 {

const QString& FolderName();
const QString& TableTS();
const QString& TableTI();
const QString& TableTU();
const QString& CatalogueTS();
const QString& CatalogueTU();
const QString& CatalogueTI();

// The run's library of the tree frame, read on first use.
DeviceLibrary& LibraryOf(TFrame1& frame);

// The tables a file describes. Lines count in file order when their key
// begins with "ТС" ("ТИ", "ТУ") and their value is not empty; each needs its
// two (three) whole numbers of 0 to 255, a word number of 1 to 32, and a
// table holds at most 255 rows. A bad line refuses the whole file: false,
// `out` untouched and *error naming the section and the line.
bool ReadTables(const IniFile& file, Iec103Tables& out, QString* error);
// The type's tables; its file becomes current. False without an error for
// a type the library does not have; with one (naming the file) for a bad line.
bool TypeTables(DeviceLibrary& library, const QString& type, Iec103Tables& out, QString* error);
// The three table sections anew, rows whose function type is not 0, numbered by their row.
void WriteTables(IniFile& file, const Iec103Tables& tables);
// Writes the type with these tables (DeviceLibrary::SaveType).
bool SaveType(DeviceLibrary& library, const QString& type, const Iec103Tables& tables, QString* error);

}  // namespace iec103
