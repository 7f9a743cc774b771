#pragma once
// What the frames of the upstream ports on a COM board share: the heading,
// the place of the control point, the port number from the address picker,
// the board the port runs on with "Настроить", and the button that exports
// the signal list into an INI file chosen in a save dialog.

#include "model/ui/editor_frame.h"
#include "ports/ui/workstation_frame.h"

#include <QString>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TBlock;
class TIecPort;

// The signal-list dialog of both ports ("SaveDialog1").
const FileDialogSpec& SignalListDialog();

struct BoardPortFrameKind {
  const char* FrameClass;
  int HelpContext;
  const char* Heading;        // UTF-8
  const char* ExportCaption;  // UTF-8
  bool ReadBackBeforeExport;  // the port reads the frame back before the dialog opens
};

class TBoardChoice;

class TBoardPortFrame : public TEditorFrame {
  Q_OBJECT
public:
  // exeFolder: where the dialog starts until a file was chosen; dialogs:
  // Qt's own when empty.
  TBoardPortFrame(QWidget* parent, TIecPort& port, const BoardPortFrameKind& kind, QString exeFolder,
                  SaveDialogRunner dialogs);

  QLabel* PortNameLabel = nullptr;
  QLineEdit* PlaceEdit = nullptr;
  QLineEdit* AddrEdit = nullptr;
  QComboBox* BlockBox = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SaveButton = nullptr;

  // The file chosen in the dialog while the frame exists.
  QString IniFileName;

  // Links the port to the board of the chosen entry (0: no board).
  void BlockBoxChange(int index);
  void SpeedButton1Click();
  void SaveButtonClick();

protected:
  TIecPort* port() const;
  // Rows of the top part: place, port address, board; members insert theirs.
  QFormLayout* TopFields() const { return top_; }
  // The frame's column below the top part.
  QVBoxLayout* Body() const { return body_; }
  // The place, the port number and the boards that fit the port.
  void showTop(TIecPort& port);
  void readTop(TIecPort& port) const;

  // After the board choice changed.
  virtual void boardChanged() {}
  // Writes the file for the port; runs after the dialog.
  virtual void exportTo(TIecPort& port, const QString& file) = 0;

private:
  QFormLayout* top_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  TBoardChoice* board_ = nullptr;
  bool readBack_;
  QString exeFolder_;
  SaveDialogRunner dialogs_;
};
