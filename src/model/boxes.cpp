/*
 * Each box gets the application title in front of a fixed caption suffix; with no driver set,
 * errors are dropped and questions answer mrCancel, so callers do nothing.
 */
#include "model/boxes.h"

void Boxes::ShowError(const QString& text) {
  if (!driver_) return;
  driver_->beep();
  // Shown whole: a long message keeps its end (its cause, the way out).
  driver_->errorBox(title_ + QStringLiteral(" - Ошибка"), text);
}

int Boxes::AskYesNoCancel(const QString& text, bool showCancel) {
  if (!driver_) return mrCancel;
  return driver_->questionBox(title_ + QStringLiteral(" - Запрос"), text, showCancel);
}

int Boxes::InputString(const QString& prompt, QString& value, int maxLen) {
  if (!driver_) return mrCancel;
  // The driver edits a copy, so a cancelled box leaves value untouched.
  QString edited = value;
  const int result = driver_->inputBox(title_ + QStringLiteral(" - Ввод"), prompt, edited);
  if (result == mrOk) value = edited.left(MaxText).left(maxLen);
  return result;
}

void Boxes::Beep() {
  if (driver_) driver_->beep();
}
