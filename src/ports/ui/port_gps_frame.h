#pragma once

#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TPortGPS;

// The time-synchronisation port's editor: the port address, the protocol
// (disabled by the tree: a new port works with SNTP, a loaded one keeps its
// protocol), the SNTP server, the UDP port, the period and the time zone.
class TGPSFrame : public TEditorFrame {
  Q_OBJECT
public:
  TGPSFrame(QWidget* parent, TPortGPS& port);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* AddrEdit = nullptr;
  QComboBox* ProtBox = nullptr;
  QLabel* LabelIP = nullptr;
  TSpinEdit* PortEdit = nullptr;
  TSpinEdit* TimeGPSEdit = nullptr;
  TSpinEdit* TimeZoneEdit = nullptr;

  // A protocol chosen: its UDP port, and the server address only for SNTP.
  void ProtBoxChange(int index);

private:
  void enableServer(bool on);
};
