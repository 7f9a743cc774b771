#pragma once
// The one place where the program's editor frames and side panels are put
// together: every folder's frame registration is called from here.

#include <functional>

struct AppContext;
struct ListFrameServices;
class FrameRegistry;
class TFrame1Widget;
class QWidget;

struct AppFrameServices {
  AppContext& app;
  std::function<void()> identify;  // the controller frame's "Определить тип"
  // The main window: the signal dialogs live as its children for the whole run.
  QWidget* window = nullptr;
};

// What the list frames and the storage panel are given: the link, the busy
// flag and the signal dialogs, each made on first use as a child of the
// window and kept for the run.
ListFrameServices AppListServices(const AppFrameServices& services);
// Registers the editor frame of every item class.
void RegisterAppFrames(FrameRegistry& frames, const AppFrameServices& services);
// Puts the side panels (the parameter storage) into the tree frame.
void AddAppPanels(TFrame1Widget& frame, const AppFrameServices& services);
