#include "shell/ui/spin_helpers.h"

#include <QLineEdit>
#include <QSpinBox>

void ClampSpinMax(QSpinBox* edit) {
  if (!edit) return;
  const QString text = edit->cleanText();
  if (text.isEmpty()) return;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (ok && v > edit->maximum()) edit->setValue(edit->maximum());
}

void FixEmptySpin(QSpinBox* edit) {
  if (edit && edit->cleanText().isEmpty()) edit->setValue(edit->minimum());
}
