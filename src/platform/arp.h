#pragma once
// Forgetting the controller's hardware address, so that the next transfer
// resolves it afresh (a controller replaced on site keeps its IP address).
// Best effort: deleting a neighbour entry needs CAP_NET_ADMIN, and every
// failure is ignored.

#include <QByteArray>
#include <array>
#include <cstdint>

namespace arp {

// Deletes the neighbour (ARP) entry of `ip` on every interface; nothing for
// 255.255.255.255.
void DeleteArpEntry(const std::array<uint8_t, 4>& ip);

// The RTM_DELNEIGH request for one interface, as sent on a NETLINK_ROUTE socket.
QByteArray DeleteNeighbourRequest(int ifIndex, const std::array<uint8_t, 4>& ip, uint32_t seq);

}  // namespace arp
