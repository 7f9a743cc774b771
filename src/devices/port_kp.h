#pragma once
// The remote-station port: polls telemechanics stations (TKP) over one
// COM-port board. It is the family's plain member: no fields of its own, one
// station added per "Добавить КП".

#include "devices/polling_port.h"

class TPortKP : public TPollingPort {
public:
  static constexpr uint16_t Tag = 112;
  static const PollingPortKind Kind;

  TPortKP(TFrame1& frame, TreeNode* node);

protected:
  bool IsDeviceTag(int tag) const override;
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
};
