/*
 * Limits the width of a frame's input fields when it is first shown, and creates frames through
 * the factories registered under their class names.
 */
#include "model/ui/editor_frame.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <algorithm>

TEditorFrame::TEditorFrame(QWidget* parent, QString frameClass, int helpContext, TItem* item)
    : QWidget(parent), class_(std::move(frameClass)), help_(helpContext), item_(item) {
  setObjectName(class_);
}

void TEditorFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (fieldsKept_) return;
  // The work waits for the first showing because a derived constructor adds its fields after this
  // base constructor has run. Fields added after that showing are not limited.
  fieldsKept_ = true;
  for (QWidget* w : findChildren<QWidget*>()) {
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QComboBox*>(w)) continue;
    // A field that already has a maximum width of its own keeps it.
    if (w->maximumWidth() != QWIDGETSIZE_MAX) continue;
    // Not the edits inside a spin edit or a drop-down list, nor a table's or list's cell editors.
    bool field = true;
    for (QWidget* p = w->parentWidget(); p && p != this && field; p = p->parentWidget())
      field = !qobject_cast<QAbstractSpinBox*>(p) && !qobject_cast<QComboBox*>(p) && !qobject_cast<QAbstractItemView*>(p) &&
              (!qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QScrollArea*>(p));
    if (field) w->setMaximumWidth(std::max(MaxFieldWidth, w->minimumSizeHint().width()));
  }
}

TEditorFrame* FrameRegistry::create(const QString& frameClass, QWidget* parent, TItem& item) const {
  auto it = factories_.find(frameClass);
  return it == factories_.end() ? nullptr : it->second(parent, item);
}
