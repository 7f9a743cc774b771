/*
 * Keeps what an editor frame is given at construction, and creates frames through the factory
 * registered under a frame class name.
 */
#include "model/ui/editor_frame.h"

TEditorFrame::TEditorFrame(QWidget* parent, QString frameClass, int helpContext, TItem* item)
    : QWidget(parent), class_(std::move(frameClass)), help_(helpContext), item_(item) {
  setObjectName(class_);
}

TEditorFrame* FrameRegistry::create(const QString& frameClass, QWidget* parent, TItem& item) const {
  auto it = factories_.find(frameClass);
  return it == factories_.end() ? nullptr : it->second(parent, item);
}
