// The main window's commands that talk to the controller.
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/settings.h"
#include "shell/transfers.h"
#include "shell/ui/dialogs.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Only a command that completed ends with the beep; a declined, cancelled or
// failed one has said (or the user has chosen) what happened.
void finish(AppContext& app, Transfers::Result r) {
  if (r == Transfers::Result::Done) app.model.boxes.Beep();
}

}  // namespace

Transfers& TForm1::transfers() {
  if (!transfers_)
    transfers_ = std::make_unique<Transfers>(app_, [this] { return Login(this, app_); });
  return *transfers_;
}

void TForm1::ReadConfClick() {
  Transfers& t = transfers();
  t.DiskFileName = commands_.ConfigFileName;
  t.ReadConf();  // a loaded image beeps by itself
  commands_.ControllerFileName = t.ControllerFileName;
}

void TForm1::WriteConfClick() {
  Transfers& t = transfers();
  t.DiskFileName = commands_.ConfigFileName;
  const auto r = t.WriteConf();
  commands_.ControllerFileName = t.ControllerFileName;
  finish(app_, r);
}

void TForm1::WriteProgExecute() {
  const QString start = commands_.ProgFileName.isEmpty() ? app_.ExeFolder : FolderOf(commands_.ProgFileName);
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog3, start);
  if (path.isEmpty()) return;
  commands_.ProgFileName = path;
  Transfers& t = transfers();
  const auto r = t.WriteProg(path);
  commands_.ControllerFileName = t.ControllerFileName;
  finish(app_, r);
}

void TForm1::ReadAutoExecute() {
  const QString path = commands_.dialogs().run(FileDialogId::SaveDialog2, commands_.AutoFileName);
  if (path.isEmpty()) return;
  Transfers& t = transfers();
  const auto r = t.ReadAuto(path);
  commands_.ControllerFileName = t.ControllerFileName;
  finish(app_, r);
}

void TForm1::WriteAutoExecute() {
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog2, commands_.AutoFileName);
  if (path.isEmpty()) return;
  commands_.AutoFileName = path;
  Transfers& t = transfers();
  const auto r = t.WriteAuto(path);
  commands_.ControllerFileName = t.ControllerFileName;
  finish(app_, r);
}

void TForm1::WritePswrdExecute() {
  const QString start = commands_.KeyFileName.isEmpty() ? app_.ExeFolder : commands_.KeyFileName;
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog4, start);
  if (path.isEmpty()) return;
  commands_.KeyFileName = path;
  Transfers& t = transfers();
  const auto r = t.WritePswrd(path);
  commands_.ControllerFileName = t.ControllerFileName;
  finish(app_, r);
}

void TForm1::RebootClick() { transfers().Reboot(); }

void TForm1::SetTimeExecute() {
  if (transfers().SetTime() == Transfers::Result::Done)
    QMessageBox::information(this, QApplication::applicationName(), QStringLiteral("Время установлено."));
}

void TForm1::DetectController() {
  if (app_.ControllerBusy) {
    app_.model.boxes.Beep();
    return;
  }
  app_.ControllerBusy = true;
  transfers().DetectController();
  app_.ControllerBusy = false;
}
