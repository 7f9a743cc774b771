#pragma once

#include "ports/ui/board_port_frame.h"
#include "shell/ui/spin_helpers.h"

class QCheckBox;
class TPortMEK104;

// The IEC-104 serial port's editor: format choices, timers and windows,
// the additional checksum, file writing and the ТИ update period.
class TMEK104Frame : public TBoardPortFrame {
  Q_OBJECT
public:
  static const BoardPortFrameKind Kind;
  TMEK104Frame(QWidget* parent, TPortMEK104& port, QString exeFolder, SaveDialogRunner dialogs = {});

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QComboBox* ComboBoxTS = nullptr;
  QComboBox* ComboBoxTI = nullptr;
  QComboBox* ComboBoxTII = nullptr;
  TSpinEdit* EditTimeTI = nullptr;
  TSpinEdit* Time1Edit = nullptr;
  TSpinEdit* Time2Edit = nullptr;
  TSpinEdit* Time3Edit = nullptr;
  TSpinEdit* MaxKEdit = nullptr;
  TSpinEdit* MaxWEdit = nullptr;
  QCheckBox* CheckCRC = nullptr;
  QCheckBox* FileEnableBox = nullptr;
  QLabel* PeriodTILabel = nullptr;

  // The ТИ update period; writes the interval into the port at once.
  void EditTimeTIChange();

protected:
  void exportTo(TIecPort& port, const QString& file) override;

private:
  bool showing_ = false;
};
