/*
 * Stores where the controller gets its time and how often, as plain fields written and read under
 * matching tags. RegisterPortGPS supplies the factory for new ports, which asks DefaultTimeServer
 * for the starting address each time; LoadConfig may then replace it with the stored one.
 */
#include "ports/port_gps.h"

#include "model/context.h"
#include "model/tree.h"
#include "platform/inifile.h"
#include "ports/local_port.h"
#include "shell/models.h"
#include "shell/treeframe.h"

#include <QHostAddress>

namespace {

enum Tag : uint16_t {
  tagNumber = 1,
  tagUdpPort = 120,
  tagPeriod = 31,
  tagProtocol = 27,
  tagServer = 49,
  tagTimeZone = 24,
};

}  // namespace

TPortGPS::TPortGPS(TFrame1& frame, TreeNode* node, uint32_t defaultServer)
    : TPort(frame.ctx(), node), ServerAddress(defaultServer) {
  SetUpLocalPort(*this, QStringLiteral("TGPSFrame"), QStringLiteral("установки времени"), 17);
}

TPortGPS::~TPortGPS() {
  // While a whole tree is freed the processor may already be gone.
  LinkedBlock = nullptr;
}

void TPortGPS::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint8_t>(tagNumber, Number);
  c.Write<uint16_t>(tagUdpPort, UdpPort);
  c.Write<uint32_t>(tagPeriod, TimeSyncPeriod);
  c.Write<uint8_t>(tagProtocol, Protocol);
  c.Write<uint32_t>(tagServer, ServerAddress);
  c.Write<uint8_t>(tagTimeZone, TimeZone);
  c.EndGroup(start);
}

void TPortGPS::LoadConfig() {
  TConfig& c = ctx().config;
  // A rejected version leaves the values set at construction in place, including the default
  // server.
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(tagNumber, Number);
  c.Find<uint16_t>(tagUdpPort, UdpPort);
  c.Find<uint32_t>(tagPeriod, TimeSyncPeriod);
  c.Find<uint8_t>(tagProtocol, Protocol);
  c.Find<uint32_t>(tagServer, ServerAddress);
  c.Find<uint8_t>(tagTimeZone, TimeZone);
  UpdateCaption();
}

uint32_t DefaultTimeServer(const IniFile* settings) {
  if (!settings) return TPortGPS::BuiltInServer;
  const QString text = settings->readString(QStringLiteral("GPS"), QStringLiteral("SntpServer")).trimmed();
  QHostAddress address;
  // Three dots are required because QHostAddress also accepts shortened IPv4 forms such as "10.1";
  // missing text fails here too.
  if (text.count(QLatin1Char('.')) != 3 || !address.setAddress(text) ||
      address.protocol() != QAbstractSocket::IPv4Protocol)
    return TPortGPS::BuiltInServer;
  return address.toIPv4Address();
}

void RegisterPortGPS(ItemRegistry& registry, const IniFile* settings) {
  // The lambda keeps the raw settings pointer, so a non-null object must outlive the registered
  // factory.
  registry.addPort(models::TagPortGPS, [settings](TFrame1& f, TreeNode* node, int) -> TItem* {
    return new TPortGPS(f, node, DefaultTimeServer(settings));
  });
}
