/*
 * Creates, reads and fills the four edits of an IPv4 address, finding them again by object name,
 * so that the frame needs to keep only the prefix.
 */
#include "ports/ui/octet_edits.h"

#include "shell/ui/spin_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

QHBoxLayout* MakeOctetEdits(QWidget* parent, const QString& prefix) {
  auto* row = new QHBoxLayout;
  for (int k = 4; k >= 1; --k) {
    // Typing 300 gives 255, and a box left empty gives 0.
    TSpinEdit* edit = MakeSpinEdit(parent, prefix + QString::number(k), 0, 255);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(44);
    row->addWidget(edit);
    if (k > 1) row->addWidget(new QLabel(QStringLiteral("."), parent));
  }
  row->addStretch();
  return row;
}

uint32_t ReadOctets(const QWidget& frame, const QString& prefix) {
  uint32_t value = 0;
  // Box k supplies bits 8 × (k - 1) and up: 10 in box 4 adds 10 << 24, or 0x0A000000.
  for (int k = 1; k <= 4; ++k)
    if (auto* edit = frame.findChild<QSpinBox*>(prefix + QString::number(k)))
      value |= uint32_t(edit->value() & 0xFF) << (8 * (k - 1));
  return value;
}

void ShowOctets(const QWidget& frame, const QString& prefix, uint32_t value) {
  // The reverse of ReadOctets; a box that is not found is skipped.
  for (int k = 1; k <= 4; ++k)
    if (auto* edit = frame.findChild<QSpinBox*>(prefix + QString::number(k)))
      edit->setValue(int((value >> (8 * (k - 1))) & 0xFF));
}
