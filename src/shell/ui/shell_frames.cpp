#include "shell/ui/shell_frames.h"

#include "model/ui/editor_frame.h"
#include "shell/controller.h"
#include "shell/treeframe.h"
#include "shell/ui/controller_frame.h"

void RegisterShellFrames(FrameRegistry& frames, const ShellFrameServices& services) {
  frames.add(QStringLiteral("TControllerFrame"), [identify = services.identify](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* c = dynamic_cast<TController*>(&item);
    return c ? new TControllerFrame(parent, *c, identify) : nullptr;
  });
}
