#pragma once
// The one place where the program's editor frames and side panels are put
// together: every folder's frame registration is called from here.

#include "shell/ui/window_assembly.h"

struct ListFrameServices;

// What the list frames and the storage panel are given: the link, the busy
// flag and the signal dialogs, each made on first use as a child of the
// window and kept for the run.
ListFrameServices AppListServices(const AppFrameServices& services);
// Registers the editor frame of every item class.
void RegisterAppFrames(FrameRegistry& frames, const AppFrameServices& services);
// Puts the side panels (the parameter storage) into the tree frame.
void AddAppPanels(TFrame1Widget& frame, const AppFrameServices& services);
// Both of the above, as the main window takes them.
WindowAssembly AppWindowAssembly();
