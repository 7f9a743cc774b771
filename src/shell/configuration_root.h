#pragma once
// The tree as the image builder and parser see it.

#include "model/image.h"

class TFrame1;

class ShellConfigurationRoot : public IConfigurationRoot {
public:
  explicit ShellConfigurationRoot(TFrame1& frame) : frame_(frame) {}

  // Whether a load takes the model defaults of the image's type as the
  // identity (a file), or keeps the identity already set (a controller read).
  bool UseModelIdentity = true;

  uint8_t ConfigurationType() const override;
  bool SupportsType(uint8_t type) const override;
  void SaveConfig() override;
  void ResetTree() override;
  void SetDefaults() override;
  void ResetForType(uint8_t type) override;
  void LoadConfig() override;

private:
  TFrame1& frame_;
};
