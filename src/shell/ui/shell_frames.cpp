/*
 * Maps editor frame class names to factories in the frame registry. Each factory casts the item it
 * is given to the type its frame edits, returns null when the cast fails, and otherwise makes the
 * frame under the given parent. The service callbacks are copied into the factories, so the
 * services structure may go once registration returns.
 */
#include "shell/ui/shell_frames.h"

#include "model/ui/editor_frame.h"
#include "shell/controller.h"
#include "shell/dido.h"
#include "shell/proc.h"
#include "shell/rs232.h"
#include "shell/treeframe.h"
#include "shell/ui/board_frames.h"
#include "shell/ui/controller_frame.h"
#include "shell/ui/proc_frame.h"

void RegisterShellFrames(FrameRegistry& frames, const ShellFrameServices& services) {
  frames.add(QStringLiteral("TControllerFrame"), [identify = services.identify](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* c = dynamic_cast<TController*>(&item);
    return c ? new TControllerFrame(parent, *c, identify) : nullptr;
  });
  // The link is captured as a plain pointer, null included, so it must outlive the frames that
  // receive it.
  frames.add(QStringLiteral("TProcFrame"), [link = services.link, menu = services.fileMenu](
                                               QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TProc*>(&item);
    return p ? new TProcFrame(parent, *p, link, menu) : nullptr;
  });
  frames.add(QStringLiteral("TRS232Frame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* b = dynamic_cast<TRS232*>(&item);
    return b ? new TRS232Frame(parent, *b) : nullptr;
  });
  frames.add(QStringLiteral("TFrameDI"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* b = dynamic_cast<TDI*>(&item);
    return b ? new TFrameDI(parent, *b) : nullptr;
  });
  frames.add(QStringLiteral("TFrameDO"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* b = dynamic_cast<TDO*>(&item);
    return b ? new TFrameDO(parent, *b) : nullptr;
  });
}
