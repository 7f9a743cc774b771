/*
 * Goes through the network interfaces once, sorts their distinct IPv4 addresses into a loopback
 * and a non-loopback list, and returns the two joined.
 */
#include "platform/netif.h"

#include <QNetworkInterface>

namespace netif {

QList<std::array<uint8_t, 4>> localIPv4Addresses() {
  QList<std::array<uint8_t, 4>> own, loopback;
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& nif : interfaces) {
    if (!(nif.flags() & QNetworkInterface::IsUp)) continue;
    const bool isLoopback = nif.flags() & QNetworkInterface::IsLoopBack;
    for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
      bool v4 = false;
      const quint32 a = entry.ip().toIPv4Address(&v4);
      if (!v4) continue;
      // toIPv4Address gives host byte order, the first octet in the top byte: 0xC0A80001 becomes
      // 192, 168, 0, 1.
      const std::array<uint8_t, 4> bytes{uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
      auto& list = isLoopback || entry.ip().isLoopback() ? loopback : own;
      if (!list.contains(bytes)) list << bytes;
    }
  }
  return own + loopback;
}

}  // namespace netif
