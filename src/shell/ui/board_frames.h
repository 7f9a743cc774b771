#pragma once
// Editor frames of the COM-port boards and the discrete input and output nodes.

#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRS232;
class TDI;
class TDO;

// A COM-port board's line settings.
class TRS232Frame : public TEditorFrame {
  Q_OBJECT
public:
  explicit TRS232Frame(QWidget* parent, TRS232& board);

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  QLineEdit* AddrEdit = nullptr;
  QComboBox* InterfaceBox = nullptr;
  QComboBox* SpeedBox = nullptr;
  QComboBox* ParityBox = nullptr;
  QComboBox* StopBitsBox = nullptr;
  TSpinEdit* GapTimeEdit = nullptr;
  TSpinEdit* StartTimeEdit = nullptr;
  TSpinEdit* StopTimeEdit = nullptr;
  TSpinEdit* PortTcpEdit = nullptr;
  QLabel* StartTimeLabel = nullptr;
  QLabel* StopTimeLabel = nullptr;
  QLabel* PortTcpLabel = nullptr;
  QLabel* UsedLabel = nullptr;
  QPushButton* SpeedButton1 = nullptr;

  void InterfaceBoxChange();
  // The timing proposal after the user changed the speed, parity or stop bits.
  void SpeedBoxChange();

private:
  TRS232* board() const;
  bool showing_ = false;
};

// The discrete-input node: its debounce time.
class TFrameDI : public TEditorFrame {
  Q_OBJECT
public:
  explicit TFrameDI(QWidget* parent, TDI& board);

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  QLabel* NameLabel = nullptr;
  QLabel* GroupLabel1 = nullptr;
  QComboBox* TimeBox = nullptr;
};

// The discrete-output node: its ТУ output time.
class TFrameDO : public TEditorFrame {
  Q_OBJECT
public:
  explicit TFrameDO(QWidget* parent, TDO& board);

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  QLabel* NameLabel = nullptr;
  QLabel* TimeTULabel = nullptr;
  TSpinEdit* TimeTUEdit = nullptr;
};
