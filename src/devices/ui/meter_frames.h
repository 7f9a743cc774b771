#pragma once
// Editors of the meters and of their ports. A meter's frame holds its place,
// address, attempts and the check list of its parameter groups (and on the
// CC-301 the transformation ratio and the energy kind); a meter port's frame
// is the family's with the energy period and, but for the CE318 port, the
// TCP port.

#include "devices/meters.h"
#include "devices/port_meters.h"
#include "devices/ui/device_frame.h"
#include "devices/ui/polling_port_frame.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

struct MeterFrameKind {
  const char* FrameClass;
  int HelpContext;
  const char* Title;  // UTF-8
  int MaxAddress;
};

class TMeterFrame : public TDeviceFrame {
  Q_OBJECT
public:
  TMeterFrame(QWidget* parent, TMeter& meter, const MeterFrameKind& kind);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* PlaceEdit = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  // CC-301 only; nullptr on the others.
  QComboBox* FuncBox = nullptr;
  TRadioGroup* TypeEGroup = nullptr;

  // A tick or an untick: the meter takes the frame and rebuilds its lists.
  void CheckListBox1ClickCheck(QListWidgetItem* item);
  void TypeEGroupClick(int index);

private:
  TMeter* meter() const { return dynamic_cast<TMeter*>(item()); }
};

class TCC301Frame : public TMeterFrame {
  Q_OBJECT
public:
  static const MeterFrameKind Kind;
  TCC301Frame(QWidget* parent, TCC301& meter) : TMeterFrame(parent, meter, Kind) {}
};

class TCE303Frame : public TMeterFrame {
  Q_OBJECT
public:
  static const MeterFrameKind Kind;
  TCE303Frame(QWidget* parent, TCE303& meter) : TMeterFrame(parent, meter, Kind) {}
};

class TCE318Frame : public TMeterFrame {
  Q_OBJECT
public:
  static const MeterFrameKind Kind;
  TCE318Frame(QWidget* parent, TCE318& meter) : TMeterFrame(parent, meter, Kind) {}

protected:
  void storeAddress(TPollingDevice& d, int value) override;
};

class TPortMeterFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  TPortMeterFrame(QWidget* parent, TPortMeter& port, const PollingPortFrameKind& kind);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  TSpinEdit* PeriodEdit = nullptr;
  TSpinEdit* PortTcpEdit = nullptr;  // nullptr on the CE318 port
};

class TPortCC301Frame : public TPortMeterFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortCC301Frame(QWidget* parent, TPortCC301& port) : TPortMeterFrame(parent, port, Kind) {}
};

class TPortCE303Frame : public TPortMeterFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortCE303Frame(QWidget* parent, TPortCE303& port) : TPortMeterFrame(parent, port, Kind) {}
};

class TPortCE318Frame : public TPortMeterFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortCE318Frame(QWidget* parent, TPortCE318& port) : TPortMeterFrame(parent, port, Kind) {}
};
