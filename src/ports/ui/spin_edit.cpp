#include "ports/ui/spin_edit.h"

#include "shell/ui/spin_helpers.h"

#include <QSpinBox>

QSpinBox* MakeSpinEdit(QWidget* parent, const char* name, int min, int max) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setRange(min, max);
  QObject::connect(edit, &QSpinBox::textChanged, edit, [edit] { ClampSpinMax(edit); });
  QObject::connect(edit, &QSpinBox::editingFinished, edit, [edit] { FixEmptySpin(edit); });
  return edit;
}
