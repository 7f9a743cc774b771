#pragma once
// The PC's own IPv4 addresses, read from its network interfaces (a host-name
// lookup would give 127.0.1.1 on Debian). Interfaces that are up, in the
// platform's order, with loopback addresses after all others.

#include <QList>
#include <array>
#include <cstdint>

namespace netif {

QList<std::array<uint8_t, 4>> localIPv4Addresses();

}  // namespace netif
