#pragma once
// The three modal boxes: error, question and one-line input. Each showing
// creates a fresh dialog and frees it afterwards, so every showing starts
// from the designed state.

#include "model/boxes.h"

#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Common shape: no border icons, 313 x 159 client area, icon, word-wrapped
// text, a line above the buttons. A text the designed label cannot hold
// widens the box (up to LabelMaxWidth for the text, or the longest word) and
// then lengthens it, within the screen; what still does not fit scrolls, so
// no text is ever cut off. A released right mouse button ends the box with
// rightClickResult; closing it counts as cancel (2).
class BoxDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int LabelMaxWidth = 520;

  BoxDialog(QWidget* parent, int rightClickResult);
  QLabel* Label1 = nullptr;
  QLabel* Icon = nullptr;
  // Holds Label1; scrolls only a text larger than the screen allows.
  QScrollArea* LabelArea = nullptr;

  // The program's texts break lines with CR (or CR LF); the label breaks at LF.
  void setText(const QString& text);
  void reject() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QPushButton* addButton(const QString& objectName, const QString& caption, int x, int result);
  void watchAll();
  // Places everything for the size the text needs: labelHeight_ is the
  // designed height of the text, below_ what stands between it and the line.
  void layoutBox();
  int escapeResult_ = mrCancel;
  int labelHeight_ = 100;
  QWidget* below_ = nullptr;
  int buttonShift_ = 0;

private:
  int rightClickResult_;
  std::vector<std::pair<QPushButton*, int>> buttons_;  // with their designed x
  QWidget* bevel_ = nullptr;
};

class TErrorDlg : public BoxDialog {
  Q_OBJECT
public:
  explicit TErrorDlg(QWidget* parent = nullptr);
  QPushButton* OKBtn = nullptr;
};

class TYesNoDialog : public BoxDialog {
  Q_OBJECT
public:
  explicit TYesNoDialog(QWidget* parent = nullptr);
  void setShowCancel(bool show);
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* AbortBtn = nullptr;
};

class TfEdit : public BoxDialog {
  Q_OBJECT
public:
  explicit TfEdit(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* AbortBtn = nullptr;
};

// The box driver of the running program.
class QtBoxDriver : public IBoxDriver {
public:
  explicit QtBoxDriver(QWidget* parent = nullptr) : parent_(parent) {}
  void beep() override;
  void errorBox(const QString& caption, const QString& text) override;
  int questionBox(const QString& caption, const QString& text, bool showCancel) override;
  int inputBox(const QString& caption, const QString& prompt, QString& text) override;

private:
  QWidget* parent_;
};
