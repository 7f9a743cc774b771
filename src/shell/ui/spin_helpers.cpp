#include "shell/ui/spin_helpers.h"

#include <QAbstractButton>

bool ClampSpinMax(QString& text, int maximum) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok || v <= maximum) return false;
  text = QString::number(maximum);
  return true;
}

TSpinEdit* MakeSpinEdit(QWidget* parent, const QString& name, int min, int max, int step) {
  auto* edit = new TSpinEdit(parent);
  edit->setObjectName(name);
  edit->setRange(min, max);
  edit->setSingleStep(step);
  return edit;
}

// With unit 60000, a stored 90000 shows as 1: an edit still at 1 returns 90000, one at 2 returns
// 120000. The unit must not be 0.
uint32_t TakeBack(const QSpinBox* edit, uint32_t stored, uint32_t unit) {
  const uint32_t shown = stored / unit;
  return uint32_t(edit->value()) == shown ? stored : uint32_t(edit->value()) * unit;
}

uint8_t TakeBackChecked(const QAbstractButton* box, uint8_t stored) {
  const bool checked = box->isChecked();
  return checked == (stored != 0) ? stored : uint8_t(checked ? 1 : 0);
}

bool FixEmptySpin(QString& text, int minimum) {
  if (!text.trimmed().isEmpty()) return false;
  text = QString::number(minimum);
  return true;
}

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
  connect(this, &QSpinBox::valueChanged, this, [this] {
    if (!showing_) narrow();
  });
}

void TSpinEdit::ShowStored(int value) {
  // While widened, the current range is not the edit's own, so the saved limits stay.
  if (!widened_) {
    designMin_ = minimum();
    designMax_ = maximum();
  }
  showing_ = true;
  widened_ = value < designMin_ || value > designMax_;
  setRange(std::min(value, designMin_), std::max(value, designMax_));
  setValue(value);
  showing_ = false;
}

void TSpinEdit::narrow() {
  if (!widened_) return;
  // The user's value goes into the edit's own range.
  widened_ = false;
  // With a range of 1 to 10 showing 50, a step down gives 49 and this clamps it to 10. The flag is
  // cleared first, so the resulting change signal does not recurse.
  setRange(designMin_, designMax_);
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
  if (clampTyped_ && ClampSpinMax(input, maximum())) pos = int(input.size());
  return QSpinBox::validate(input, pos);
}

void TSpinEdit::fixup(QString& input) const {
  if (FixEmptySpin(input, minimum())) return;
  bool ok = false;
  const qlonglong v = input.trimmed().toLongLong(&ok);
  if (ok && v < minimum()) {
    input = QString::number(minimum());
    return;
  }
  QSpinBox::fixup(input);
}
