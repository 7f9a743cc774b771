#pragma once
// The device address picker: the 255 bus addresses of a polling port at once,
// in 4 x 4 blocks of 4 x 4 panels. Addresses the port's devices use are flat
// with black captions and take no click; a click on a free one marks it with
// the type the type box shows (white, lowered) or unmarks it. The status line
// tells the address and type under the mouse. "Добавить" (also Enter)
// accepts, "Отмена" or closing the window adds nothing. The decisions live in
// DeviceAddressChoice; the dialog only shows and clicks them.

#include <QDialog>
#include <QFrame>
#include <vector>

class DeviceAddressChoice;
class QComboBox;
class QLabel;
class QPushButton;
class TFrame1;

// One address panel: 30 x 26, silver, raised, its address in blue.
class TAddrPanel : public QFrame {
  Q_OBJECT
public:
  TAddrPanel(int address, QWidget* parent);
  int Address() const { return address_; }
  QString Caption() const { return QString::number(address_); }
  QColor TextColor() const;
  // Free, marked or taken.
  void ShowState(bool taken, bool marked, const QString& hint);

Q_SIGNALS:
  void clicked(int address);
  void hovered(int address);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  int address_;
  bool pressed_ = false;
};

class TSelectRTU : public QDialog {
  Q_OBJECT
public:
  static constexpr int HelpContext = 11;
  static constexpr int PanelCount = 256;

  // Shows `choice` (taken addresses, the offered types) and works on it.
  explicit TSelectRTU(DeviceAddressChoice& choice, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* TypeBox = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QLabel* Panel1 = nullptr;
  // Panel p shows address p + 1; the last one (256) stays hidden.
  const std::vector<TAddrPanel*>& Panels() const { return panels_; }
  TAddrPanel* Panel(int address) const;

  // Handlers.
  void AddrPanelClick(int address);
  void AddrPanelMouseMove(int address);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showPanel(int address);

  DeviceAddressChoice& choice_;
  std::vector<TAddrPanel*> panels_;
};

// Lets the polling ports of `frame` open the picker (a dialog of its own,
// centred on the screen).
void InstallDevicePickers(TFrame1& frame);
