// The main window's commands that talk to the controller.
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/settings.h"
#include "shell/transfers.h"
#include "shell/ui/dialogs.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QMessageBox>

// Counts a controller command while it runs; a close asked for meanwhile
// follows its end.
class TForm1::CommandScope {
public:
  // A count rather than a flag, so scopes may overlap: with two alive, the end of the inner one
  // leaves 1 and a pending close goes on waiting for the outer one.
  explicit CommandScope(TForm1& form) : form_(form) { ++form_.commandsRunning_; }
  // The count drops before the check; otherwise this scope would still count as running and
  // closeIfPending would refuse.
  ~CommandScope() {
    --form_.commandsRunning_;
    form_.closeIfPending();
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

private:
  TForm1& form_;
};

bool TForm1::controllerCommandRunning() const { return commandsRunning_ > 0 || app_.link.Busy(); }

void TForm1::closeIfPending() {
  // Queued: the command's own frames unwind first.
  if (closePending_ && !controllerCommandRunning())
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Made at the first command and then kept, so the file names set on it by one method are seen by
// the next. The login callback captures this window, which owns the object.
Transfers& TForm1::transfers() {
  if (!transfers_)
    transfers_ = std::make_unique<Transfers>(app_, [this] { return Login(this, app_); });
  return *transfers_;
}

void TForm1::runTransfer(const std::function<Transfers::Result(Transfers&)>& command) {
  // Declared first and so destroyed last: a pending close is considered only after the file name
  // is copied back and the beep has sounded.
  const CommandScope scope(*this);
  Transfers& t = transfers();
  const Transfers::Result r = command(t);
  commands_.ControllerFileName = t.ControllerFileName;
  // Only a command that completed ends with the beep; a declined, cancelled
  // or failed one has said (or the user has chosen) what happened.
  if (r == Transfers::Result::Done) app_.model.boxes.Beep();
}

void TForm1::ReadConfClick() {
  // Does not go through runTransfer, whose beep on Done would come on top of the image's own.
  const CommandScope scope(*this);
  Transfers& t = transfers();
  t.DiskFileName = commands_.ConfigFileName;
  t.ReadConf();  // a loaded image beeps by itself
  commands_.ControllerFileName = t.ControllerFileName;
}

void TForm1::WriteConfClick() {
  transfers().DiskFileName = commands_.ConfigFileName;
  runTransfer([](Transfers& t) { return t.WriteConf(); });
}

void TForm1::WriteProgExecute() {
  // Starts in the folder of the last program file, or in ExeFolder when there is none yet.
  // Cancelling returns before ProgFileName changes.
  const QString start = commands_.ProgFileName.isEmpty() ? app_.ExeFolder : FolderOf(commands_.ProgFileName);
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog3, start);
  if (path.isEmpty()) return;
  commands_.ProgFileName = path;
  // Capturing path by reference is enough, because runTransfer calls the command before it
  // returns.
  runTransfer([&](Transfers& t) { return t.WriteProg(path); });
}

void TForm1::ReadAutoExecute() {
  const QString path = commands_.dialogs().run(FileDialogId::SaveDialog2, commands_.AutoFileName);
  if (path.isEmpty()) return;
  runTransfer([&](Transfers& t) { return t.ReadAuto(path); });
}

void TForm1::WriteAutoExecute() {
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog2, commands_.AutoFileName);
  if (path.isEmpty()) return;
  // Remembered before the transfer runs, so the next dialog starts here even if the transfer
  // fails.
  commands_.AutoFileName = path;
  runTransfer([&](Transfers& t) { return t.WriteAuto(path); });
}

void TForm1::WritePswrdExecute() {
  const QString start = commands_.KeyFileName.isEmpty() ? app_.ExeFolder : commands_.KeyFileName;
  const QString path = commands_.dialogs().run(FileDialogId::OpenDialog4, start);
  if (path.isEmpty()) return;
  commands_.KeyFileName = path;
  runTransfer([&](Transfers& t) { return t.WritePswrd(path); });
}

void TForm1::RebootClick() {
  const CommandScope scope(*this);
  transfers().Reboot();
}

void TForm1::SetTimeExecute() {
  const CommandScope scope(*this);
  if (transfers().SetTime() == Transfers::Result::Done)
    QMessageBox::information(this, QApplication::applicationName(), QStringLiteral("Время установлено."));
}

void TForm1::DetectController() {
  const CommandScope scope(*this);
  // A detection already under way holds the flag. This call then leaves without clearing it, since
  // only the call that set it may do so.
  if (app_.ControllerBusy) {
    app_.model.boxes.Beep();
    return;
  }
  app_.ControllerBusy = true;
  transfers().DetectController();
  app_.ControllerBusy = false;
}
