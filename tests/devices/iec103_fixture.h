#pragma once
// A headless tree whose program folder is a scratch copy of the hand-written
// IEC-103 library fixture (tests/devices/data/IEC_103, code page 1251), with
// the IEC-103 port and a stand-in for the address picker.

#include "devices/address_choice.h"
#include "devices/device_library.h"
#include "devices/device_services.h"
#include "devices/iec103_library.h"
#include "devices/port103.h"
#include "devices/rtu103.h"
#include "devices_fixture.h"
#include "support/image_patch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class Iec103Test : public DevicesTest {
protected:
  Iec103Test() {
    const QDir fixtures(QStringLiteral(IEC103_FIXTURES));
    QDir(dir.path()).mkpath(QStringLiteral("IEC_103"));
    for (const QString& f : fixtures.entryList({QStringLiteral("*.ini")}, QDir::Files))
      QFile::copy(fixtures.filePath(f), libraryPath(f));
    DeviceServices::Of(frame).ProgramFolder = dir.path() + QLatin1Char('/');
  }

  QString libraryPath(const QString& file) const { return dir.path() + QStringLiteral("/IEC_103/") + file; }
  QByteArray libraryFile(const QString& file) const {
    QFile f(libraryPath(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  DeviceLibrary& library() { return iec103::LibraryOf(frame); }

  TPort103* addPort103(uint8_t number) {
    frame.AddPortClick(TPort103::Tag);
    auto* p = dynamic_cast<TPort103*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(number);
    return p;
  }
  // "Добавить устройство" with the picker marking these addresses, each
  // after choosing its type; the port's devices afterwards.
  std::vector<TRTU103*> addDevices(TPort103* port, const std::vector<std::pair<int, QString>>& picks) {
    DeviceServices::Of(frame).PickAddresses = [picks](DeviceAddressChoice& c) {
      for (const auto& [address, type] : picks) {
        c.ChosenType = type;
        c.Click(address);
      }
      return true;
    };
    frame.SelectNode(port->Node);
    frame.AddRTUClick(0);
    std::vector<TRTU103*> out;
    for (TPollingDevice* d : port->Devices()) out.push_back(dynamic_cast<TRTU103*>(d));
    return out;
  }
  TPort103* port103(int i) {
    for (int c = 0; c < proc()->count(); ++c)
      if (auto* p = dynamic_cast<TPort103*>(proc()->child(c)->data()); p && i-- == 0) return p;
    return nullptr;
  }

  QTemporaryDir dir;
};
