#pragma once
// What the main window is given to put its frames together: the program
// hands in the registration of every folder's frames and panels, so the
// shell never reaches up into the ports and devices that build on it.

#include <functional>

struct AppContext;
class FrameRegistry;
class TFrame1Widget;
class QWidget;

struct AppFrameServices {
  AppContext& app;
  std::function<void()> identify;  // the controller frame's "Определить тип"
  // The main window: the signal dialogs live as its children for the whole run.
  QWidget* window = nullptr;
};

struct WindowAssembly {
  // Registers the editor frame of every item class.
  std::function<void(FrameRegistry&, const AppFrameServices&)> registerFrames;
  // Puts the side panels (the parameter storage) into the tree frame.
  std::function<void(TFrame1Widget&, const AppFrameServices&)> addPanels;
};
