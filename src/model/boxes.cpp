/*
 * Puts the application title before every caption, cuts messages and prompts to 255 characters and
 * hands them to the driver; without a driver, errors and beeps are dropped and questions answer
 * mrCancel.
 */
#include "model/boxes.h"

void Boxes::ShowError(const QString& text) {
  if (!driver_) return;
  driver_->beep();
  driver_->errorBox(title_ + QStringLiteral(" - Ошибка"), text.left(MaxText));
}

int Boxes::AskYesNoCancel(const QString& text, bool showCancel) {
  if (!driver_) return mrCancel;
  return driver_->questionBox(title_ + QStringLiteral(" - Запрос"), text.left(MaxText), showCancel);
}

int Boxes::InputString(const QString& prompt, QString& value, int maxLen) {
  if (!driver_) return mrCancel;
  // The driver edits a copy, so value changes only on mrOk.
  QString edited = value;
  const int result = driver_->inputBox(title_ + QStringLiteral(" - Ввод"), prompt.left(MaxText), edited);
  if (result == mrOk) value = edited.left(MaxText).left(maxLen);
  return result;
}

void Boxes::Beep() {
  if (driver_) driver_->beep();
}
