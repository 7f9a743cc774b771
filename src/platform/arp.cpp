/*
 * Builds netlink messages that delete an IPv4 neighbour entry and sends one for each network
 * interface over a single route socket. DeleteArpEntry walks the interface list and passes each
 * index to DeleteNeighbourRequest, which returns the finished message as bytes. The caller gets no
 * result, whether or not an entry was deleted.
 */
#include "platform/arp.h"

#include <cstring>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arp {

QByteArray DeleteNeighbourRequest(int ifIndex, const std::array<uint8_t, 4>& ip, uint32_t seq) {
  struct Request {
    nlmsghdr header;
    ndmsg neighbour;
    char attrs[RTA_SPACE(4)];
  };
  Request req;
  std::memset(&req, 0, sizeof req);
  // 36 bytes in total: 16 for the netlink header, 12 for ndmsg and 8 for one attribute (4 of
  // header, 4 of address).
  req.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg)) + RTA_SPACE(4);
  req.header.nlmsg_type = RTM_DELNEIGH;
  req.header.nlmsg_flags = NLM_F_REQUEST;
  req.header.nlmsg_seq = seq;
  req.neighbour.ndm_family = AF_INET;
  req.neighbour.ndm_ifindex = ifIndex;
  auto* rta = reinterpret_cast<rtattr*>(req.attrs);
  rta->rta_type = NDA_DST;
  rta->rta_len = RTA_LENGTH(4);
  std::memcpy(RTA_DATA(rta), ip.data(), 4);  // network order is the dotted order
  return QByteArray(reinterpret_cast<const char*>(&req), int(req.header.nlmsg_len));
}

void DeleteArpEntry(const std::array<uint8_t, 4>& ip) {
  if (ip == std::array<uint8_t, 4>{255, 255, 255, 255}) return;
  // Non-blocking, so a send cannot stall the caller.
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return;
  sockaddr_nl kernel;
  std::memset(&kernel, 0, sizeof kernel);
  kernel.nl_family = AF_NETLINK;
  if (struct if_nameindex* names = ::if_nameindex()) {
    uint32_t seq = 1;
    // The list ends with an entry whose index is 0.
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
      const QByteArray req = DeleteNeighbourRequest(int(n->if_index), ip, seq++);
      // No answer is awaited: a missing entry or a missing right changes nothing.
      (void)::sendto(fd, req.constData(), size_t(req.size()), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    }
    ::if_freenameindex(names);
  }
  ::close(fd);
}

}  // namespace arp
