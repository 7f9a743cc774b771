/*
 * Passes the image code's requests on to the tree's controller, which is looked up anew on each
 * call. Without a controller the type reads as 0, no type is supported and the remaining
 * controller requests do nothing.
 */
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

void ShellConfigurationRoot::ResetTree() { frame_.ResetTree(); }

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
}
