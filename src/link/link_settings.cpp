/*
 * Turns a COM number into the device file to open, taken from the map read out of the ini file or,
 * without an entry there, counted from zero, so that COM3 gives /dev/ttyS2.
 */
#include "link/link_settings.h"

#include "platform/inifile.h"

QString LinkSettings::ComDevice(int n) const {
  const QString mapped = ComDevices.value(n).trimmed();
  if (!mapped.isEmpty()) return mapped;
  return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QMap<int, QString> ReadComDevices(const IniFile& ini) {
  QMap<int, QString> out;
  const QString section = QString::fromLatin1(ComDevicesSection);
  for (int n = LinkSettings::MinComNumber; n <= LinkSettings::MaxComNumber; ++n) {
    const QString device = ini.readString(section, QStringLiteral("COM%1").arg(n)).trimmed();
    if (!device.isEmpty()) out.insert(n, device);
  }
  return out;
}
