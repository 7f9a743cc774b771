#pragma once
// What the link needs to know before it opens: the mode, the COM port and the
// device behind it, both IP addresses and ports, and the time-outs. The shell
// fills it from "Velto.ini"; tests set short time-outs and free ports.

#include "link/ipaddr.h"

#include <QMap>
#include <QString>

class IniFile;

struct SerialTimeouts {
  // A read ends ReadInterval ms after its last byte, or
  // ReadTotalMultiplier * Max + ReadTotalConstant ms after it began.
  int ReadInterval = 20;
  int ReadTotalMultiplier = 2;
  int ReadTotalConstant = 500;
  // A write of Count bytes gives up after WriteTotalMultiplier * Count + WriteTotalConstant ms.
  int WriteTotalMultiplier = 10;
  int WriteTotalConstant = 1000;
};

struct LinkSettings {
  static constexpr uint16_t ControllerPort = 208;
  static constexpr int MinComNumber = 1;
  static constexpr int MaxComNumber = 8;
  // The reader asks for this many bytes of a serial reply.
  static constexpr int ReplyMax = 1000;

  // 0 COM port, 1 UDP; any other value means no link.
  int LinkMode = 0;

  int ComNumber = 1;
  int ComBaud = 57600;
  int ComByteSize = 8;
  int ComParity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int ComStopBits = 0;  // 0 one, 1 one and a half, 2 two
  SerialTimeouts ComTimeouts;
  // Device behind "COMn" where it is not /dev/ttyS(n-1): a USB adapter, a test pty.
  QMap<int, QString> ComDevices;

  IPv4 SelfIP{};
  IPv4 DestIP{};
  uint16_t LocalPort = ControllerPort;
  uint16_t RemotePort = ControllerPort;
  int UdpReplyTimeout = 2000;  // ms, on a monotonic clock

  // The device file opened for "COMn".
  QString ComDevice(int n) const;
};

// Section and keys of the COM device map in "Velto.ini":
//   [ComDevices]
//   COM1=/dev/ttyUSB0
// Keys "COM1".."COM8"; a missing or empty key keeps /dev/ttyS(n-1).
inline constexpr const char* ComDevicesSection = "ComDevices";
QMap<int, QString> ReadComDevices(const IniFile& ini);
