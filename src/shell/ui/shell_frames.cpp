#include "shell/ui/shell_frames.h"

#include "model/ui/editor_frame.h"
#include "shell/controller.h"
#include "shell/treeframe.h"
#include "shell/ui/controller_frame.h"

void RegisterShellFrames(FrameRegistry& frames, TFrame1&, ShellFrameHooks hooks) {
  frames.add(QStringLiteral("TControllerFrame"), [hooks](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* c = dynamic_cast<TController*>(&item);
    return c ? new TControllerFrame(parent, *c, hooks.identify) : nullptr;
  });
}
