#pragma once
// Puts the simulated controller on loopback (any free port) and points a
// link at it over UDP, the way most link tests need it; or on a
// pseudo-terminal behind COM1.

#include "link/controller_link.h"
#include "support/controller_sim.h"

#include <QHostAddress>

inline bool ConnectLinkToSim(ControllerLink& link, ControllerSim& sim, int replyTimeoutMs = 100) {
  if (sim.udpPort() == 0 && !sim.listenUdp(QHostAddress::LocalHost, 0)) return false;
  LinkSettings& s = link.Settings();
  s.LinkMode = 1;
  s.SelfIP = {127, 0, 0, 1};
  s.DestIP = {127, 0, 0, 1};
  s.LocalPort = 0;  // any free port; the controller side is fixed
  s.RemotePort = sim.udpPort();
  s.UdpReplyTimeout = replyTimeoutMs;
  link.SetAddressSource([] { return QList<IPv4>{{127, 0, 0, 1}}; });
  return true;
}

// A reply ends silenceMs after its last byte; a read gives up after totalMs.
inline bool ConnectLinkToSimPty(ControllerLink& link, ControllerSim& sim, int totalMs, int silenceMs = 5) {
  const QString pty = sim.openPty();
  if (pty.isEmpty()) return false;
  LinkSettings& s = link.Settings();
  s.LinkMode = 0;
  s.ComNumber = 1;
  s.ComDevices.insert(1, pty);
  s.ComTimeouts.ReadInterval = silenceMs;
  s.ComTimeouts.ReadTotalMultiplier = 0;
  s.ComTimeouts.ReadTotalConstant = totalMs;
  return true;
}
