#pragma once
// Registers the editor frames of the shell's items.

#include <functional>

class FrameRegistry;
class TFrame1;

struct ShellFrameHooks {
  std::function<void()> identify;  // the controller frame's "Определить тип"
};

void RegisterShellFrames(FrameRegistry& frames, TFrame1& tree, ShellFrameHooks hooks);
