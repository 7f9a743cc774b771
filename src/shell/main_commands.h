#pragma once
// The main window's commands without its widgets: reading and writing the
// settings, the link test, New, Open, Save, Save as and closing. The window
// (shell/ui/mainwindow.h) owns one and supplies the file dialogs; tests give
// their own dialogs and run everything headless.

#include "model/image.h"
#include "shell/settings.h"

#include <QString>
#include <QStringList>
#include <optional>

struct AppContext;

// The six file dialogs of the main window.
enum class FileDialogId { OpenDialog1, SaveDialog1, OpenDialog2, SaveDialog2, OpenDialog3, OpenDialog4 };

struct FileDialogSpec {
  QString objectName;
  QString title;
  QString filter;         // "description|pattern|description|pattern"
  QString defaultSuffix;  // without the dot; empty: none
  bool save = false;      // a save dialog (else an open dialog for an existing file)
};
const FileDialogSpec& DialogSpec(FileDialogId id);

// The filter in the form a Qt file dialog takes: one "description (patterns)"
// per pair; "*.*" becomes "*" so that names without a dot are listed too.
QStringList QtNameFilters(const QString& filter);

class IFileDialogs {
public:
  virtual ~IFileDialogs() = default;
  // Runs a dialog that starts at `start` (a folder, or a file to preselect).
  // Returns the chosen path, or an empty string when cancelled.
  virtual QString run(FileDialogId id, const QString& start) = 0;
};

// Said with the first part of a file that Open leaves unread: the file name
// is then forgotten, so the next Save asks for one.
extern const QString SkippedPartNotice;

class MainCommands {
public:
  MainCommands(AppContext& app, IFileDialogs& dialogs);

  AppContext& app() const { return app_; }
  void setDialogs(IFileDialogs& dialogs) { dialogs_ = &dialogs; }
  IFileDialogs& dialogs() const { return *dialogs_; }

  // The current configuration file; at start only the folder from the settings.
  QString ConfigFileName;
  // The controller-side file name of the last controller command.
  QString ControllerFileName;
  QString AutoFileName;
  QString ProgFileName;
  QString KeyFileName;
  WindowBounds Bounds;
  // The build time written into images; tests inject their own.
  image::Clock Clock;

  // Reads "Velto.ini" (sections Form, Link, Progs; the COM device map).
  void LoadSettings();
  // Writes sections Form, Link and Progs into "Velto.ini"; a failure is reported.
  bool SaveSettings();

  // The caption of the window for the current link (nothing for another mode).
  std::optional<QString> Caption() const;
  // The start-up link test: the COM port opened and closed, or the socket
  // layer started and stopped; failures are reported and the program goes on.
  void TestLink();

  // The file commands; each returns whether it did what it was asked.
  bool NewExecute();
  bool OpenClick();
  bool SaveClick();
  bool Save_asClick();
  // Closing: the open frame is read back, the link closed, the settings written.
  void FormClose();

private:
  bool refuseWhileBusy();

  AppContext& app_;
  IFileDialogs* dialogs_;
};
