#pragma once
// The meter ports: one per meter model (CC-301, CE303, CE318), each on a
// COM-port board, adding one meter at address 1 per "Добавить". Besides the
// family's fields they carry the energy polling period and, but for the
// CE318 port, a TCP port number.

#include "devices/polling_port.h"

class TPortMeter : public TPollingPort {
public:
  struct Traits {
    PollingPortKind Kind;
    uint16_t MeterTag;
    bool HasTcpPort;
    TPollingDevice* (*CreateMeter)(ModelContext& ctx, TreeNode* node);
  };

  TPortMeter(TFrame1& frame, TreeNode* node, const Traits& traits);

  uint8_t EnergyPeriod = 3;  // minutes
  uint16_t TcpPort = 0;      // 0 where the port has none

  bool HasTcpPort() const { return traits_.HasTcpPort; }

protected:
  bool IsDeviceTag(int tag) const override { return tag == traits_.MeterTag; }
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
  void SaveOwnFields(TConfig& c) override;
  void LoadOwnFields(TConfig& c) override;

private:
  const Traits& traits_;
};

class TPortCC301 : public TPortMeter {
public:
  static constexpr uint16_t Tag = 106;
  static const Traits Kind;
  TPortCC301(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
};

class TPortCE303 : public TPortMeter {
public:
  static constexpr uint16_t Tag = 118;
  static const Traits Kind;
  TPortCE303(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
};

class TPortCE318 : public TPortMeter {
public:
  static constexpr uint16_t Tag = 135;
  static const Traits Kind;
  TPortCE318(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
};
