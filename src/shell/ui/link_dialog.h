#pragma once
// "Параметры связи": the link mode, the PC's and the controller's addresses
// and the COM port number.

#include "link/controller_link.h"

#include <QDialog>
#include <array>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TTuneLinkDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int HelpContext = 16;

  explicit TTuneLinkDlg(QWidget* parent = nullptr);

  // The dialog shows the settings and offers the PC's own addresses (the first chosen).
  void fill(const LinkSettings& settings, const QList<LocalAddress>& localAddresses);
  // What OK keeps: mode, COM number and both addresses.
  void store(LinkSettings& settings) const;

  // Both copy buttons: the address chosen in ComboBox1 goes into the own
  // address (tag 1) or the controller's (tag 2).
  void SpeedButton1Click(int tag);

  QRadioButton* NetChk = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QSpinBox *a1 = nullptr, *a2 = nullptr, *a3 = nullptr, *a4 = nullptr;
  QSpinBox *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *b4 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QRadioButton* ComChk = nullptr;
  QSpinBox* ComEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

private:
  std::array<QSpinBox*, 4> selfEdits() const { return {a1, a2, a3, a4}; }
  std::array<QSpinBox*, 4> destEdits() const { return {b1, b2, b3, b4}; }
};
