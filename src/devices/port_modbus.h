#pragma once
// The Modbus polling ports. TPortMODBUS polls Modbus RTU devices (TRTU) over
// a COM-port board and adds several at once, at the bus addresses and with
// the library types picked in the device address picker. TPortRTUTCP polls
// Modbus TCP devices (TRTUTCP) over the controller's Ethernet: it runs on no
// COM-port board, adds one device at a time and shows in its node image
// whether it has devices. Both read the Modbus library when created.

#include "devices/polling_port.h"

class DeviceLibrary;

class TPortMODBUS : public TPollingPort {
public:
  static constexpr uint16_t Tag = 102;
  static const PollingPortKind Kind;

  TPortMODBUS(TFrame1& frame, TreeNode* node);

  uint16_t ReplyTime = 500;      // ms, 100..2000
  uint32_t TimeSyncPeriod = 0;   // ms, whole minutes

  // The devices of the addresses picked, each with its type applied.
  void AddDevice(int tag) override;
  DeviceLibrary& Library() const;

protected:
  bool IsDeviceTag(int tag) const override;
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
  void SaveOwnFields(TConfig& c) override;
  void LoadOwnFields(TConfig& c) override;
};

class TPortRTUTCP : public TPollingPort {
public:
  static constexpr uint16_t Tag = 129;
  static const PollingPortKind Kind;
  // The connection times are 16-bit milliseconds: at most this many seconds.
  static constexpr int MaxConnectSeconds = 65;

  TPortRTUTCP(TFrame1& frame, TreeNode* node);
  ~TPortRTUTCP() override;

  uint8_t Network = 1;
  uint16_t ConnectTime = 2000;     // ms
  uint16_t ReconnectTime = 10000;  // ms
  uint16_t PollPeriod = 100;       // ms, 10..1000
  uint16_t ReplyTime = 500;        // ms, 100..2000
  uint32_t TimeSyncPeriod = 0;     // ms, whole minutes

  // One device, number 1 at the address's last octet 1; it is not rebuilt.
  void AddDevice(int tag) override;

protected:
  bool IsDeviceTag(int tag) const override;
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
  void SaveOwnFields(TConfig& c) override;
  void LoadOwnFields(TConfig& c) override;
  // Node image 2 while the port has devices, 0 without.
  void BeforeLinkRebuild() override;
};
