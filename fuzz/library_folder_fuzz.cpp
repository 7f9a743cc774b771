// A device-library folder on disk, made of arbitrary files: loaded, every
// type it names saved back and deleted, and a new type saved, in a scratch
// folder. The first byte picks the library (bit 0: Modbus or IEC-103) and
// whether the folder exists at all (bit 1); the rest is the files, parted by
// a form feed and a line feed ("\f\n"). What is saved reads back from disk
// as it was written, a deleted type is gone from its file while the file's
// other types stay, and a file the library did not read whole is never
// changed on disk. Must never crash or hang.
#include "devices/device_library.h"
#include "fuzz_files.h"
#include "devices/iec103_library.h"
#include "devices/modbus_library.h"
#include "devices/rtu.h"
#include "model/context.h"
#include "platform/inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

namespace {

using fuzzfiles::Check;

struct Scratch {
  QTemporaryDir dir{fuzzfiles::ScratchTemplate("library_folder")};
  QString folder = dir.path() + QStringLiteral("/LIB/");
};

// What a type's description is, as far as the library stores it.
struct Description {
  bool modbus;
  Iec103Tables tables;
  std::array<ModbusRow, TRTU::Rows> ts{}, tu{}, tr{};
  std::array<ModbusTIRow, TRTU::Rows> ti{};

  static Description Read(bool modbus, DeviceLibrary& lib, const QString& type, ModelContext& ctx, bool* ok) {
    Description d{modbus, {}, {}, {}, {}, {}};
    *ok = true;
    if (modbus) {
      TRTU device(ctx, nullptr);
      const IniFile* file = lib.TypeFile(type);
      if (!file) {
        *ok = false;
        return d;
      }
      modbus::ReadDescription(*file, device);
      // Only rows with a count are written.
      auto kept = [](auto rows) {
        for (auto& r : rows)
          if (r.Count == 0) r = {};
        return rows;
      };
      d.ts = kept(device.TS);
      d.tu = kept(device.TU);
      d.tr = kept(device.TR);
      d.ti = kept(device.TI);
    } else {
      QString error;
      *ok = iec103::TypeTables(lib, type, d.tables, &error);
      // Only rows with a function type are written.
      std::erase_if(d.tables.TS, [](const auto& r) { return r[0] == 0; });
      std::erase_if(d.tables.TI, [](const auto& r) { return r[0] == 0; });
      std::erase_if(d.tables.TU, [](const auto& r) { return r[0] == 0; });
    }
    return d;
  }
  bool operator==(const Description&) const = default;

  bool Save(DeviceLibrary& lib, const QString& type, ModelContext& ctx) const {
    QString error;
    if (!modbus) return iec103::SaveType(lib, type, tables, &error);
    TRTU device(ctx, nullptr);
    device.TS = ts;
    device.TU = tu;
    device.TR = tr;
    device.TI = ti;
    return lib.SaveType(type, [&](IniFile& f) { modbus::WriteDescription(device, f); }, &error);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  static ModelContext ctx;  // no box driver: messages go nowhere
  if (size == 0 || size > (1 << 16)) return 0;
  const bool modbus = (data[0] & 1) == 0;
  const bool folderExists = (data[0] & 2) == 0;
  const QByteArray all(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

  QDir(scratch.folder).removeRecursively();
  std::map<QString, QByteArray> written;
  if (folderExists) {
    QDir().mkpath(scratch.folder);
    const QList<QByteArray> files = all.split('\f');
    for (qsizetype i = 0; i < files.size() && i < 4; ++i) {
      QByteArray text = files[i];
      if (i > 0 && text.startsWith('\n')) text.remove(0, 1);
      const QString name = QStringLiteral("f%1.%2").arg(i).arg(i == 1 ? QStringLiteral("INI") : QStringLiteral("ini"));
      QFile f(scratch.folder + name);
      if (!f.open(QIODevice::WriteOnly)) return 0;
      f.write(text);
      written[name] = text;
    }
  }

  DeviceLibrary lib(scratch.folder);
  lib.Load();
  (void)lib.LoadNotices();
  std::map<QString, bool> whole;
  for (const QString& name : lib.FileNames()) whole[name] = lib.File(name)->writable();
  // Files read only in part keep their bytes whatever follows.
  auto untouched = [&] {
    for (const auto& [name, text] : written)
      if (!whole.count(name) || !whole[name]) Check(fuzzfiles::BytesOf(scratch.folder + name) == text);
  };

  const QStringList types = lib.TypeNames().mid(0, 4);
  for (const QString& type : types) {
    bool readable = false;
    const Description before = Description::Read(modbus, lib, type, ctx, &readable);
    if (!readable) continue;
    const DeviceLibrary::Type* t = lib.FindType(type);
    if (!t) continue;
    const QString file = t->FileName;
    const QByteArray onDisk = fuzzfiles::BytesOf(scratch.folder + file);
    if (!before.Save(lib, type, ctx)) {
      Check(fuzzfiles::BytesOf(scratch.folder + file) == onDisk);
      continue;
    }
    // What was saved reads back from disk.
    DeviceLibrary again(scratch.folder);
    again.Load();
    Check(again.TypesOfFile(file) == QStringList{type});
    bool ok = false;
    Check(Description::Read(modbus, again, type, ctx, &ok) == before && ok);
  }
  untouched();

  // A new type starts as a copy of the current file.
  const QString fresh = QStringLiteral("Новый");
  if (!lib.HasType(fresh)) {
    Description empty{modbus, {}, {}, {}, {}, {}};
    if (modbus)
      empty.ts[0] = {2, 0x10, 3};
    else
      empty.tables.TS.push_back({1, 16});
    if (empty.Save(lib, fresh, ctx)) {
      DeviceLibrary again(scratch.folder);
      again.Load();
      bool ok = false;
      Check(Description::Read(modbus, again, fresh, ctx, &ok) == empty && ok);
    }
  }

  // Deleting a type takes it out of its file; the file's other types stay.
  for (const QString& type : lib.TypeNames().mid(0, 2)) {
    const DeviceLibrary::Type* t = lib.FindType(type);
    if (!t) continue;
    const QString file = t->FileName;
    // Every key of that name goes, in any letter case.
    QStringList others;
    for (const QString& key : lib.TypesOfFile(file))
      if (key.compare(t->Name, Qt::CaseInsensitive) != 0) others << key;
    const QByteArray onDisk = fuzzfiles::BytesOf(scratch.folder + file);
    QString error;
    if (!lib.DeleteType(type, &error)) {
      Check(fuzzfiles::BytesOf(scratch.folder + file) == onDisk);
      continue;
    }
    DeviceLibrary again(scratch.folder);
    again.Load();
    Check(again.TypesOfFile(file) == others);
  }
  untouched();
  return 0;
}
