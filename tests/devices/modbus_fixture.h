/*
 * Gives a test a devices tree whose Modbus library lives in a temporary folder and whose address
 * picker answers from data instead of a dialog. The constructor copies the library files and
 * installs the PickAddresses callback before a test adds its port. From then on addDevices fills
 * picks and runs the frame's add command, and the callback replays the picks on the choice and
 * returns acceptPicker. The callback also updates pickerShown and lastChoiceTypes, through which
 * tests see how the picker was used.
 */
#pragma once
// The devices tree with the Modbus ports, a copy of the sample library
// (tests/devices/data/MODBUS, code page 1251) in a program folder of the
// test's own, and an address picker that marks the addresses of `picks`.

#include "devices/address_choice.h"
#include "devices/device_library.h"
#include "devices/device_services.h"
#include "devices/modbus_library.h"
#include "devices/port_modbus.h"
#include "devices/rtu.h"
#include "devices_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class ModbusTest : public DevicesTest {
protected:
  ModbusTest() {
    QDir(home.path()).mkpath(QStringLiteral("MODBUS"));
    const QDir source(QStringLiteral(VELTO_TEST_DATA "/MODBUS"));
    for (const QString& name : source.entryList({QStringLiteral("*.ini")}, QDir::Files))
      QFile::copy(source.filePath(name), libraryFolder() + name);
    DeviceServices& s = DeviceServices::Of(frame);
    s.ProgramFolder = home.path() + QLatin1Char('/');
    s.PickAddresses = [this](DeviceAddressChoice& choice) {
      ++pickerShown;
      // Taken before the clicks, so a test sees the offered types even when it picks nothing.
      lastChoiceTypes = choice.Types();
      for (const auto& [address, type] : picks) {
        choice.ChosenType = type;
        choice.Click(address);
      }
      return acceptPicker;
    };
  }

  QString libraryFolder() const { return home.path() + QStringLiteral("/MODBUS/"); }
  DeviceLibrary& library() { return modbus::Library(frame); }

  template <typename Port>
  Port* addModbusPort(uint8_t number) {
    frame.AddPortClick(Port::Tag);
    auto* p = dynamic_cast<Port*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(number);
    return p;
  }
  // "Добавить устройство" on the port with these addresses and types picked.
  std::vector<TRTU*> addDevices(TPortMODBUS* port, std::vector<std::pair<int, QString>> picked) {
    picks = std::move(picked);
    frame.SelectNode(port->Node);
    // New nodes go to the end, so those from this index on are the added ones. On an empty port
    // the index is 0 and child 0 becomes the ТС node, which the cast below skips.
    const int before = port->Node->count();
    frame.AddRTUClick(0);
    std::vector<TRTU*> out;
    for (int i = before; i < port->Node->count(); ++i)
      if (auto* d = dynamic_cast<TRTU*>(port->Node->child(i)->data())) out.push_back(d);
    picks.clear();
    return out;
  }
  TRTU* addDevice(TPortMODBUS* port, int address, const QString& type = {}) {
    const auto added = addDevices(port, {{address, type}});
    return added.empty() ? nullptr : added.back();
  }
  // No picks are needed here: the new device is read back as the port's last child.
  TRTUTCP* addTcpDevice(TPortRTUTCP* port) {
    frame.SelectNode(port->Node);
    frame.AddRTUClick(0);
    return dynamic_cast<TRTUTCP*>(port->Node->lastChild()->data());
  }

  QTemporaryDir home;
  std::vector<std::pair<int, QString>> picks;
  bool acceptPicker = true;
  int pickerShown = 0;
  QStringList lastChoiceTypes;
};
