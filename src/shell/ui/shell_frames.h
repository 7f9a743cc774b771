#pragma once
// Registers the editor frames of the shell's items.

#include <functional>

class ControllerLink;
class FrameRegistry;
class QMenu;
class TFrame1;

struct ShellFrameServices {
  TFrame1& tree;
  ControllerLink* link = nullptr;  // none in tests that need no controller
  std::function<void()> identify;  // the controller frame's "Определить тип"
  // The main window's file menu: the processor frame's popup menu.
  std::function<QMenu*()> fileMenu;
};

void RegisterShellFrames(FrameRegistry& frames, const ShellFrameServices& services);
