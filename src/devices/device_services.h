#pragma once
// What the polling ports of one run share beyond the model: the program's
// folder, the device libraries that lie in it (each read once, on first use,
// and kept for the run) and the device address picker, which the UI supplies.
// One object per tree frame, made on first use and freed with it, so tests
// with trees of their own never share a library.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class DeviceAddressChoice;
class DeviceLibrary;
class TFrame1;

class DeviceServices : public QObject {
  Q_OBJECT
public:
  static DeviceServices& Of(TFrame1& frame);
  ~DeviceServices() override;

  // Ends with a separator; the program's own folder unless set.
  QString ProgramFolder;

  // The library in the folder `name` ("MODBUS", "IEC_103") of the program's
  // folder, read when first asked for.
  DeviceLibrary& Library(const QString& name);
  // Whether that library has been read in this run.
  bool LibraryLoaded(const QString& name) const;

  // Shows the device address picker for `choice` modally and returns
  // whether it was accepted ("Добавить"). The UI sets it; without one
  // nothing is ever picked.
  std::function<bool(DeviceAddressChoice& choice)> PickAddresses;
  bool RunAddressPicker(DeviceAddressChoice& choice) const { return PickAddresses && PickAddresses(choice); }

private:
  explicit DeviceServices(QObject* parent);
  std::map<QString, std::unique_ptr<DeviceLibrary>> libraries_;
};
