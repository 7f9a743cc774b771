#include "devices/device_services.h"

#include "devices/device_library.h"
#include "model/context.h"
#include "shell/treeframe.h"

#include <QCoreApplication>

DeviceServices::DeviceServices(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("DeviceServices"));
  ProgramFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

DeviceServices::~DeviceServices() = default;

DeviceServices& DeviceServices::Of(TFrame1& frame) {
  if (auto* s = frame.findChild<DeviceServices*>(QString(), Qt::FindDirectChildrenOnly)) return *s;
  // The frame becomes the parent, which frees the object and lets the next call find it.
  return *new DeviceServices(&frame);
}

DeviceLibrary& DeviceServices::Library(const QString& name) {
  std::unique_ptr<DeviceLibrary>& lib = libraries_[name];
  if (!lib) {
    lib = std::make_unique<DeviceLibrary>(ProgramFolder + name);
    lib->Load();
    // One box for the whole folder: it grows with its text.
    const QStringList notices = lib->LoadNotices();
    if (!notices.isEmpty()) static_cast<TFrame1*>(parent())->ctx().boxes.ShowError(notices.join(QLatin1Char('\n')));
  }
  return *lib;
}

// Uses count because operator[] would add an empty entry and make the next answer true.
bool DeviceServices::LibraryLoaded(const QString& name) const { return libraries_.count(name) != 0; }
