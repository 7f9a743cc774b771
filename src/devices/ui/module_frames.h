#pragma once
// Editors of the I/O modules and of their port. The port's frame is the
// family's; choosing its board there also sets the board to the modules'
// line (57600 baud, no parity).

#include "devices/io_modules.h"
#include "devices/port_orba.h"
#include "devices/ui/device_frame.h"
#include "devices/ui/polling_port_frame.h"

class TTAV24Frame : public TDeviceFrame {
  Q_OBJECT
public:
  TTAV24Frame(QWidget* parent, TTAV24& module);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  TSpinEdit* SpinEditTimeOBD = nullptr;  // minutes
  TSpinEdit* TimeTSEdit = nullptr;
  TRadioGroup* TypeOfPort = nullptr;
};

class TSwitchingModuleFrame : public TDeviceFrame {
  Q_OBJECT
public:
  TSwitchingModuleFrame(QWidget* parent, TSwitchingModule& module, const char* title, int helpContext);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  TSpinEdit* TimeTUEdit = nullptr;
  QLabel* TimeTULabel = nullptr;
  TRadioGroup* TypeOfPort = nullptr;

  // A chosen mode takes effect at once: the lists follow, and the ТУ output
  // time is used only outside the discrete-output mode.
  void TypeOfPortClick(int index);

private:
  TSwitchingModule* module() const { return dynamic_cast<TSwitchingModule*>(item()); }
};

class TLUR12Frame : public TSwitchingModuleFrame {
  Q_OBJECT
public:
  TLUR12Frame(QWidget* parent, TLUR12& module);
};

class TNEK24Frame : public TSwitchingModuleFrame {
  Q_OBJECT
public:
  TNEK24Frame(QWidget* parent, TNEK24& module);
};

class TPortOrbaFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortOrbaFrame(QWidget* parent, TPortOrba& port) : TPollingPortFrame(parent, port, Kind) {}

  void BlockBoxChange(int index) override;
};
