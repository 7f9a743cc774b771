#pragma once
// The processor board: always the root's first child and the parent of every
// port. Holds the place of installation, the controller address, the
// sporadic ТИ group table and the password flags.

#include "model/item.h"
#include "model/tigroups.h"

#include <array>

class TFrame1;

class TProc : public TBlock {
public:
  TProc(TFrame1& frame, TreeNode* node);
  ~TProc() override;

  static constexpr uint16_t GroupTag = 0;

  QString Place;
  uint16_t ControllerAddress = 1;
  std::array<uint8_t, 4> PasswordFlags{0, 1, 0, 0};
  TiGroupTable TiGroups;

  void LoadConfig() override;
  void SaveConfig() override;
  void SetDefaults() override;

private:
  TFrame1& frame_;
};
