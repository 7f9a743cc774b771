#include "shell/configuration_root.h"

#include "shell/controller.h"
#include "shell/treeframe.h"

uint8_t ShellConfigurationRoot::ConfigurationType() const {
  return frame_.Controller() ? frame_.Controller()->ControllerType : 0;
}

bool ShellConfigurationRoot::SupportsType(uint8_t type) const {
  return frame_.Controller() && frame_.Controller()->SupportedTypes.test(type);
}

void ShellConfigurationRoot::SaveConfig() {
  if (TController* c = frame_.Controller()) c->SaveConfig();
}

void ShellConfigurationRoot::ResetTree() {
  // The load replaces the whole tree: the SetDefaults that follows frees
  // every board and port and the model brings back its own, so the reset is
  // one pass that ends, with one frame, once the groups are read.
  frame_.BeginReset();
}

void ShellConfigurationRoot::SetDefaults() {
  if (TController* c = frame_.Controller()) c->SetDefaults();
}

void ShellConfigurationRoot::ResetForType(uint8_t type) {
  TController* c = frame_.Controller();
  if (!c) return;
  // The lists of the image are read in the layout of its own type's firmware.
  c->SetControllerType(type);
  // Must precede the reset below, whose model pass picks hardware and allowed ports by the
  // identity's version.
  if (UseModelIdentity) c->LoadModelIdentity();
  c->ResetForType(type);
}

void ShellConfigurationRoot::LoadConfig() {
  if (TController* c = frame_.Controller()) c->LoadConfig();
  // A load that stopped early still ends the reset.
  while (frame_.Resetting()) frame_.EndReset();
}
