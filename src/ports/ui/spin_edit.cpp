/*
 * Builds a number edit with its object name and range set, owned by its parent.
 */
#include "ports/ui/spin_edit.h"

#include "shell/ui/spin_helpers.h"

TSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int min, int max) {
  auto* edit = new TSpinEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setRange(min, max);
  return edit;
}
