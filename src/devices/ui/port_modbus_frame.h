#pragma once
// The frames of the Modbus polling ports: the family's frame with the reply
// time and the clock period (RTU), or with the network, poll, reply and
// connection times and no board (TCP).

#include "devices/ui/polling_port_frame.h"

class QCheckBox;
class TPortMODBUS;
class TPortRTUTCP;
class TSpinEdit;

class TPortRTUFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortRTUFrame(QWidget* parent, TPortMODBUS& port);

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* SpinEditTimeSet = nullptr;
};

class TPortRTUTCPFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortRTUTCPFrame(QWidget* parent, TPortRTUTCP& port);

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  QCheckBox* CheckBox1 = nullptr;
  TSpinEdit* SpinEditAsk = nullptr;
  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* ConnectEdit = nullptr;
  TSpinEdit* ReconnectEdit = nullptr;
  TSpinEdit* SpinEditTimeSet = nullptr;
};
