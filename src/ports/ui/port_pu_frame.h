#pragma once

#include "ports/ui/board_port_frame.h"
#include "shell/ui/spin_helpers.h"

class QCheckBox;
class QTabWidget;
class TIecBaseEdits;
class TIecFormatTable;
class TPortPU;

// The control-point port's editor: protocol, board, link address, and on
// two tabs the IEC 870-5-101 parameters (ASDU address, format table,
// permissions, ТИ requests) and the base addresses.
class TPUFrame : public TBoardPortFrame {
  Q_OBJECT
public:
  static const BoardPortFrameKind Kind;
  TPUFrame(QWidget* parent, TPortPU& port, QString exeFolder, SaveDialogRunner dialogs = {});

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QComboBox* ProtBox = nullptr;
  QLabel* CardErrorLabel = nullptr;
  TSpinEdit* LinkAddr101Edit = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet101 = nullptr;
  QWidget* TabSheetAddr = nullptr;
  TSpinEdit* AsduAddr101Edit = nullptr;
  TIecFormatTable* FormatTable = nullptr;
  QCheckBox* CmdEnableBox = nullptr;
  QCheckBox* TimeEnableBox = nullptr;
  QLabel* PeriodTILabel = nullptr;
  TIecBaseEdits* BaseEdits = nullptr;

  // The tabs, the page control and the ТИИ and МТС bases by the chosen protocol.
  void ProtBoxChange();
  // The ТИ request count; writes the ТИ count and cyclic type into the port at once.
  void ComboBoxTIChange();

protected:
  void boardChanged() override { ProtBoxChange(); }
  void exportTo(TIecPort& port, const QString& file) override;

private:
  bool showing_ = false;
};
