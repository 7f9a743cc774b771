// Reads arbitrary bytes as a Modbus library file: the types it names (and
// whether each could be a type's file name), the description applied to a
// device, the names its catalogues give the device's signals, and both
// pickers over its catalogue and event lines. What the device took is
// written as a description again and read back: the same tables must come
// back, and the names of every list must be distinct as stored. Must never
// crash, hang or read outside the file's text.
#include "devices/device_library.h"
#include "devices/modbus_library.h"
#include "devices/modbus_pickers.h"
#include "devices/rtu.h"
#include "model/context.h"
#include "platform/inifile.h"

#include <QSet>

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void unique(QStringList names, int room) {
  MakeNamesUnique(names, room);
  QSet<QString> seen;
  for (const QString& n : names) {
    const QString stored = n.left(room);
    check(!seen.contains(stored));
    seen.insert(stored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelContext ctx;  // no box driver: messages go nowhere
  IniFile file;
  file.loadData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 1 << 16))));
  for (const QString& type : file.keys(DeviceLibrary::DevicesSection())) (void)DeviceLibrary::NameProblem(type);

  TRTU device(ctx, nullptr);
  modbus::ReadDescription(file, device);
  const TRTU::Names names = device.GenerateNames(&file);
  for (const QStringList* list : {&names.TS, &names.MTS, &names.TU, &names.TI, &names.TR}) {
    unique(*list, TItem::MaxName);
    unique(*list, 20);
  }

  for (int table = TRTU::tTS; table <= TRTU::tTR; ++table) {
    const QStringList lines = modbus::CatalogueLines(file, modbus::CatalogueOf(table));
    RegisterPicker picker(RegisterGrid::Of(device, table), lines, QStringLiteral("2_Порт.1_RTU."));
    for (int i = 0; i < lines.size(); ++i) (void)picker.Covered(i);
    picker.AddRun(std::vector<bool>(size_t(lines.size()), true));
    picker.Grid().ReadInto(device);
  }
  for (int log = 1; log <= 2; ++log) {
    const QStringList lines = modbus::CatalogueLines(file, modbus::EventListOf(log));
    ModbusLog& target = log == 1 ? device.SystemLog : device.AlarmLog;
    EventPicker picker(target, lines);
    std::vector<int> all(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) all[size_t(i)] = i;
    picker.Tick(all, true);
    picker.Accept(target);
    check(target.EventCount <= ModbusLog::MaxEvents);
  }

  // What was written reads back as it stood, row for row.
  IniFile written;
  modbus::WriteDescription(device, written);
  TRTU again(ctx, nullptr);
  modbus::ReadDescription(written, again);
  for (int i = 0; i < TRTU::Rows; ++i) {
    for (int table : {int(TRTU::tTS), int(TRTU::tTU), int(TRTU::tTR)}) {
      const ModbusRow& a = device.RowsOf(table)[size_t(i)];
      if (a.Count) check(again.RowsOf(table)[size_t(i)] == a);
    }
    if (device.TI[size_t(i)].Count) check(again.TI[size_t(i)] == device.TI[size_t(i)]);
  }
  return 0;
}
