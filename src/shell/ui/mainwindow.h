#pragma once
// The main window: two tool bars and the version panel on top, the tree
// frame below; the actions with their shortcuts, the file and help menus,
// the file dialogs, help, and the keys that the whole application shares.

#include "model/ui/editor_frame.h"
#include "platform/help_viewer.h"
#include "shell/main_commands.h"
#include "shell/transfers.h"
#include "shell/ui/window_assembly.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QToolButton;
struct AppContext;
class TFrame1Widget;

// The window's file dialogs: Qt's own (never the desktop's), made from DialogSpec.
class QtFileDialogs : public IFileDialogs {
public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
  // A dialog set up with its object name, title, filters and default suffix.
  static std::unique_ptr<QFileDialog> Create(FileDialogId id, QWidget* parent);
  static std::unique_ptr<QFileDialog> Create(const FileDialogSpec& spec, QWidget* parent);
  // Runs a dialog that starts at `start` (a folder, or a file to preselect);
  // the chosen path, or an empty string when cancelled.
  static QString Run(const FileDialogSpec& spec, QWidget* parent, const QString& start);
  QString run(FileDialogId id, const QString& start) override;

private:
  QWidget* parent_;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
public:
  static constexpr int HelpContext = 30;

  // `assembly` registers the frames and panels of every item class.
  TForm1(AppContext& app, const WindowAssembly& assembly, QWidget* parent = nullptr);
  ~TForm1() override;

  AppContext& app() const { return app_; }
  MainCommands& commands() { return commands_; }
  HelpViewer& help() { return help_; }
  // The commands that talk to the controller.
  Transfers& transfers();
  // Tests put their own dialogs in place of the Qt ones.
  void setFileDialogs(IFileDialogs& dialogs) { commands_.setDialogs(dialogs); }

  // Widgets, by their component names.
  QWidget* Panel1 = nullptr;
  QWidget* ToolBar1 = nullptr;  // the text buttons
  QWidget* ToolBar2 = nullptr;  // the picture buttons
  QWidget* PanelVersion = nullptr;
  QLabel* LabelNameRTU = nullptr;
  QLabel* LabelVerRTU = nullptr;
  QLabel* LabelYearRTU = nullptr;
  QWidget* FramePanel = nullptr;
  TFrame1Widget* Frame1 = nullptr;
  QToolButton* Image1 = nullptr;
  QToolButton* FileButton = nullptr;
  QToolButton* ToolButton8 = nullptr;
  QToolButton* PasswordButton = nullptr;
  QToolButton* HelpButton = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* ToolButton4 = nullptr;
  QToolButton* ToolButton5 = nullptr;
  QToolButton* ToolButton6 = nullptr;
  QToolButton* ToolButton7 = nullptr;
  QMenu* File_Menu = nullptr;
  QMenu* Help_Menu = nullptr;

  // Actions.
  QAction* New = nullptr;
  QAction* Open = nullptr;
  QAction* Save = nullptr;
  QAction* Save_as = nullptr;
  QAction* ReadConf = nullptr;
  QAction* WriteConf = nullptr;
  QAction* WriteProg = nullptr;
  QAction* ReadAuto = nullptr;
  QAction* WriteAuto = nullptr;
  QAction* WritePswrd = nullptr;
  QAction* Reboot = nullptr;
  QAction* SetTime = nullptr;
  QAction* Exits = nullptr;
  QAction* Helps = nullptr;
  QAction* About = nullptr;

  // The information text of the About box.
  static QString AboutText();

public Q_SLOTS:
  void NewExecute();
  void OpenClick();
  void SaveClick();
  void Save_asClick();
  void ExitsClick();
  void HELPSClick();
  void ABOUTSClick();
  void LinkButtonClick();
  void PasswordButtonClick();
  // Every button of ToolBar2: dispatches on the button's "Tag".
  void ToolButton2Click();
  void RunToolTag(int tag);

  // The commands that talk to the controller.
  void ReadConfClick();
  void WriteConfClick();
  void WriteProgExecute();
  void ReadAutoExecute();
  void WriteAutoExecute();
  void WritePswrdExecute();
  void RebootClick();
  void SetTimeExecute();
  // Identifies the connected controller (the controller frame's "Определить тип").
  void DetectController();

  // The caption for the link, then the link test.
  void OpenLink();
  // Help at the context of the open frame or the active dialog; contextData
  // -1 is the menu command.
  void ShowHelp(int contextData);

protected:
  // AppMessage: Esc, a released right mouse button, Alt+X and F1, for every
  // window of the application.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void buildActions();
  void buildToolBars();
  void applyBounds();
  void storeBounds();
  void updateVersionLabels();
  // Runs a file command of the transfers; the controller file name follows it.
  void runTransfer(const std::function<Transfers::Result(Transfers&)>& command);
  // A command that talks to the controller, or an exchange, is under way.
  bool controllerCommandRunning() const;
  // Closes the window once nothing talks to the controller any more, if a
  // close was asked for meanwhile.
  void closeIfPending();
  class CommandScope;
  // The window that has the focus, or the modal dialog; never a popup.
  QWidget* activeForm() const;
  // Closes the active form as cancelled unless it is this window.
  bool closeActiveForm();

  AppContext& app_;
  QtFileDialogs qtDialogs_;
  MainCommands commands_;
  HelpViewer help_;
  FrameRegistry frames_;
  std::unique_ptr<Transfers> transfers_;
  int commandsRunning_ = 0;
  bool closePending_ = false;
  bool closed_ = false;
};
