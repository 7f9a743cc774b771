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

// One class for the frames "TCC301Frame", "TCE303Frame" and "TCE318Frame".
class TMeterFrame : public TDeviceFrame {
  Q_OBJECT
public:
  static const MeterFrameKind CC301, CE303, CE318;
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

protected:
  // The CE318 takes the address into its 32-bit field.
  void storeAddress(TPollingDevice& d, int value) override;

private:
  TMeter* meter() const { return dynamic_cast<TMeter*>(item()); }
};

// One class for the frames "TPortCC301Frame", "TPortCE303Frame" and "TPortCE318Frame".
class TPortMeterFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind CC301, CE303, CE318;
  TPortMeterFrame(QWidget* parent, TPortMeter& port, const PollingPortFrameKind& kind);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  TSpinEdit* PeriodEdit = nullptr;
  TSpinEdit* PortTcpEdit = nullptr;  // nullptr on the CE318 port
};
