#include "ports/ui/port_auto_frame.h"

#include "model/boxes.h"
#include "model/context.h"
#include "model/storage.h"
#include "model/ui/addr_picker.h"
#include "ports/port_auto.h"
#include "shell/main_commands.h"
#include "shell/settings.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Caption and pattern pairs parted by bars; runDialog turns them into Qt's form through
// QtNameFilters.
const QString TAutoFrame::DialogFilter = QStringLiteral("Список параметров|*.ini|Все файлы  (*.*)|*.*");

// applicationDirPath() returns the folder without a closing slash, so one is added before
// runDialog uses it as a start path.
TAutoFrame::TAutoFrame(QWidget* parent, TPortAuto& port, const PortFrameServices& services)
    : TEditorFrame(parent, QStringLiteral("TAutoFrame"), 12, &port),
      dialog_(services.exchangeDialog),
      programFolder_(services.exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                                      : services.exeFolder) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Порт локальной автоматики"), this));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Адрес порта"), this));
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  // A new number only renames the node: the output names carry no port number.
  MakeAddrEdit(*this, AddrEdit);
  top->addWidget(AddrEdit);
  top->addStretch();
  layout->addLayout(top);
  AutoCheck = new QCheckBox(QStringLiteral("Включить автоматику"), this);
  AutoCheck->setObjectName(QStringLiteral("AutoCheck"));
  layout->addWidget(AutoCheck);
  SaveButton = new QPushButton(QStringLiteral("Экспортировать список входных параметров"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  LoadButton = new QPushButton(QStringLiteral("Импортировать список выходных параметров"), this);
  LoadButton->setObjectName(QStringLiteral("LoadButton"));
  for (QPushButton* b : {SaveButton, LoadButton}) layout->addWidget(b, 0, Qt::AlignLeft);
  layout->addStretch();
  connect(SaveButton, &QPushButton::clicked, this, &TAutoFrame::SaveButtonClick);
  connect(LoadButton, &QPushButton::clicked, this, &TAutoFrame::LoadButtonClick);
}

// Null when the frame holds no item or one of another type, so the click handlers test it first.
TPortAuto* TAutoFrame::port() const { return dynamic_cast<TPortAuto*>(item()); }

void TAutoFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortAuto*>(&item);
  if (!p) return;
  AddrEdit->setText(QString::number(p->Number));
  AutoCheck->setChecked(p->AutoEnabled != 0);
}

void TAutoFrame::readInto(TItem& item) {
  if (auto* p = dynamic_cast<TPortAuto*>(&item)) p->AutoEnabled = TakeBackChecked(AutoCheck, p->AutoEnabled);
}

// Returns the chosen path, or an empty string on cancel. A dialog supplied by the services
// replaces the Qt one entirely.
QString TAutoFrame::runDialog(bool save) {
  const QString start = FileName.isEmpty() ? programFolder_ : FileName;
  if (dialog_) return dialog_(this, save, start);
  QFileDialog dlg(this, save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть"));
  dlg.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setNameFilters(QtNameFilters(DialogFilter));
  // Completes a name typed without an extension: "list" is returned as "list.ini".
  dlg.setDefaultSuffix(QStringLiteral("ini"));
  if (HasFileName(start)) {
    dlg.setDirectory(FolderOf(start));
    dlg.selectFile(QFileInfo(start).fileName());
  } else {
    dlg.setDirectory(start);
  }
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles().value(0);
}

void TAutoFrame::SaveButtonClick() {
  TPortAuto* p = port();
  if (!p) return;
  // Turns null if the frame is destroyed while the dialog runs. It must be tested before port(),
  // which needs a live frame.
  QPointer<TAutoFrame> self(this);
  const QString path = runDialog(true);
  // The dialog ran events: the frame may have let go of the port meanwhile.
  if (path.isEmpty() || !self || port() != p) return;
  FileName = path;
  QString error;
  if (!p->ctx().Storage || !WriteExchangeFile(*p->ctx().Storage, path, &error)) p->ctx().boxes.ShowError(error);
}

void TAutoFrame::LoadButtonClick() {
  TPortAuto* p = port();
  if (!p) return;
  QPointer<TAutoFrame> self(this);
  const QString path = runDialog(false);
  if (path.isEmpty() || !self || port() != p) return;
  // Remembered before the read, so even after a file that fails to load the next dialog starts
  // there.
  FileName = path;
  AutomationOutputs outputs;
  QString error;
  // The file is parsed into a local object first; a failed read returns before ImportOutputs and
  // leaves the port's outputs as they were.
  if (!ReadExchangeFile(path, outputs, &error)) {
    p->ctx().boxes.ShowError(error);
    return;
  }
  p->ImportOutputs(outputs);
}
