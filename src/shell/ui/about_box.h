#pragma once
// "О программе": the program's name and the information text.

#include <QDialog>

class QLabel;
class QPushButton;

class TfAbout : public QDialog {
  Q_OBJECT
public:
  // Result of a right-click anywhere on the box.
  static constexpr int RightClickResult = 3;

  explicit TfAbout(QWidget* parent = nullptr);

  QLabel* Image2 = nullptr;
  QLabel* LabelProgramName = nullptr;
  QLabel* LabelInfo = nullptr;
  QPushButton* Button1 = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
