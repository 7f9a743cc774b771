#pragma once

#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"

#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TIecBaseEdits;
class TIecFormatTable;
class TPC;
struct FileDialogSpec;

// Runs a save dialog that starts at `start` (a folder or a file); the chosen
// path, or an empty string when cancelled.
using SaveDialogRunner = std::function<QString(const FileDialogSpec& spec, QWidget* parent, const QString& start)>;

// The two export dialogs.
const FileDialogSpec& XmlExportDialog();
const FileDialogSpec& IniExportDialog();

// The workstation's editor: addresses, the format table, the IEC-104
// parameters, the base addresses and the two export buttons.
class TPCFrame : public TEditorFrame {
  Q_OBJECT
public:
  // exeFolder: where the dialogs start until a file was chosen; dialogs:
  // Qt's own when empty.
  TPCFrame(QWidget* parent, TPC& pc, QString exeFolder, SaveDialogRunner dialogs = {});

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* PlaceEdit = nullptr;
  TSpinEdit* AsduAddrEdit = nullptr;
  QPushButton* SaveButtonXML = nullptr;
  QPushButton* SaveButtonINI = nullptr;
  TIecFormatTable* FormatTable = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheetAddr = nullptr;
  TIecBaseEdits* BaseEdits = nullptr;
  TSpinEdit* EditTimeTI = nullptr;
  TSpinEdit* Time1Edit = nullptr;
  TSpinEdit* Time2Edit = nullptr;
  TSpinEdit* Time3Edit = nullptr;
  TSpinEdit* MaxKEdit = nullptr;
  TSpinEdit* MaxWEdit = nullptr;
  QCheckBox* FileEnableBox = nullptr;
  QCheckBox* CmdEnableBox = nullptr;
  QCheckBox* TimeEnableBox = nullptr;
  QLabel* PeriodTILabel = nullptr;

  // The names chosen in the two dialogs while the frame exists.
  QString XmlFileName;
  QString IniFileName;

  // The ТИ period text; writes the ТИ count, cyclic type and interval into the workstation at once.
  void EditTimeTIChange();
  void SaveButtonXMLClick();
  void SaveButtonINIClick();

private:
  QString chooseFile(const FileDialogSpec& spec, const QString& remembered);

  QString exeFolder_;
  SaveDialogRunner dialogs_;
  bool showing_ = false;
};
