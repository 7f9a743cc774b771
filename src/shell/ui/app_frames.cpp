#include "shell/ui/app_frames.h"

#include "model/ui/editor_frame.h"
#include "ports/ui/port_frames.h"
#include "shell/app_context.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"

void RegisterAppFrames(FrameRegistry& frames, const AppFrameServices& services) {
  RegisterShellFrames(frames, {services.app.tree, &services.app.link, services.identify});
  RegisterPortFrames(frames, {services.app.tree, &services.app.link});
}

void AddAppPanels(TFrame1Widget&, const AppFrameServices&) {}
