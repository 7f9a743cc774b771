#pragma once
// The error, question and input boxes. Everything the program reports or asks
// goes through Boxes; the widgets behind it are supplied by the UI (and by a
// recording fake in tests), so the model never depends on a display.

#include <QString>

enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3 };

// What a box implementation must do; captions arrive complete.
class IBoxDriver {
public:
  virtual ~IBoxDriver() = default;
  virtual void beep() = 0;
  virtual void errorBox(const QString& caption, const QString& text) = 0;
  virtual int questionBox(const QString& caption, const QString& text, bool showCancel) = 0;
  // Shows `text` selected in the edit; on return `text` holds what the edit held.
  virtual int inputBox(const QString& caption, const QString& prompt, QString& text) = 0;
};

class Boxes {
public:
  // The longest text an input box gives back; the texts shown have no limit.
  static constexpr int MaxText = 255;

  Boxes(IBoxDriver* driver, QString appTitle) : driver_(driver), title_(std::move(appTitle)) {}

  void setDriver(IBoxDriver* driver) { driver_ = driver; }
  IBoxDriver* driver() const { return driver_; }
  const QString& appTitle() const { return title_; }

  void ShowError(const QString& text);
  int AskYesNoCancel(const QString& text, bool showCancel);
  // Callers act only on mrOk; every other answer is a no.
  int AskYesNo(const QString& text) { return AskYesNoCancel(text, false); }
  // On mrOk, value := the entered text cut to 255 and then to maxLen characters.
  int InputString(const QString& prompt, QString& value, int maxLen = MaxText);
  void Beep();

private:
  IBoxDriver* driver_;
  QString title_;
};
