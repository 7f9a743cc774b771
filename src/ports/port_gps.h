#pragma once
// The time-synchronisation port: where the controller takes precise time
// from (an SNTP server, or a source of NMEA 0183 sentences, over UDP) and how
// often it sets its clock. It carries no signals; several may exist.

#include "model/item.h"

#include <cstdint>

class IniFile;
class ItemRegistry;
class TFrame1;

class TPortGPS : public TPort {
public:
  static constexpr uint16_t GroupTag = 120;
  static constexpr uint16_t SntpPort = 123;
  static constexpr uint16_t NmeaPort = 10110;
  static constexpr uint32_t MsPerMinute = 60000;
  // time1.google.com (216.239.35.0), first octet in the most significant byte.
  static constexpr uint32_t BuiltInServer = 0xD8EF2300;

  TPortGPS(TFrame1& frame, TreeNode* node, uint32_t defaultServer = BuiltInServer);
  ~TPortGPS() override;

  uint32_t TimeSyncPeriod = 60 * MsPerMinute;  // ms
  uint16_t UdpPort = SntpPort;
  uint8_t Protocol = 0;                         // 0 SNTP, 1 NMEA 0183
  uint32_t ServerAddress = BuiltInServer;
  uint8_t TimeZone = 3;                         // hours

  void LoadConfig() override;
  void SaveConfig() override;
};

// The server a new port starts with: "SntpServer" of section "GPS" in the
// settings when it holds a dotted IPv4 address, else the built-in one.
uint32_t DefaultTimeServer(const IniFile* settings);
// Registers the port type; new ports read their server from `settings` (may be null).
void RegisterPortGPS(ItemRegistry& registry, const IniFile* settings);
