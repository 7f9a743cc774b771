#include "ports/local_port.h"

#include "model/context.h"
#include "model/tree.h"
#include "shell/controller.h"
#include "shell/treeframe.h"

void SetUpLocalPort(TPort& port, const QString& frameClass, const QString& name, int image) {
  port.FrameClass = frameClass;
  port.Name = name;
  port.Number = port.ctx().PortNumberMin;
  port.LinkedBlock = port.ctx().CurrentBoard;
  port.ActiveImage = image;
  if (port.Node) port.Node->setImages(image);
  port.PopupMenu = PopupMenuId::DeleteMenu;
  port.UpdateCaption();
}

SingletonEntry::SingletonEntry(TFrame1& frame, int tag) : frame_(&frame), tag_(tag) { set(false); }

SingletonEntry::~SingletonEntry() {
  if (!frame_) return;
  // While the whole tree is freed the controller goes first: nothing to enable then.
  const TController* c = ControllerOf(frame_->ctx());
  if (!c || !c->AllowedPorts.test(size_t(tag_ & 0xFF))) return;
  // The dying port's node no longer carries it; any item found is another one.
  for (TreeNode* n = frame_->ctx().tree.root(); n; n = n->getNext())
    if (const TItem* item = n->data(); item && item->TypeId == tag_ && n->level() == 2) return;
  set(true);
}

void SingletonEntry::set(bool enabled) {
  bool changed = false;
  for (PortMenuEntry& e : frame_->PortMenu())
    if (e.tag == tag_ && e.enabled != enabled) {
      e.enabled = enabled;
      changed = true;
    }
  if (changed) Q_EMIT frame_->portMenuChanged();
}
