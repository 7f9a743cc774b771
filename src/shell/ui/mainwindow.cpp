#include "shell/ui/mainwindow.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/ui/icons.h"
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/models.h"
#include "shell/transfers.h"
#include "shell/ui/dialogs.h"
#include "shell/ui/treeframe_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// How long the picture buttons' hints stay visible: 10 seconds.
constexpr int HintMs = 10000;
// Written on the picture buttons in buildToolBars and read back by ToolButton2Click.
const char* const TagProperty = "Tag";
// ShowHelp reads this property from whichever form is active, so a dialog with a help topic of its
// own must set it under exactly this name, as TTuneLinkDlg does.
const char* const HelpContextProperty = "helpContext";

// Ctrl is ruled out because Windows reports AltGr as Ctrl+Alt, and AltGr+X should not end the
// program. Shift makes no difference.
bool isExitKey(const QKeyEvent* k) {
  return k->key() == Qt::Key_X && (k->modifiers() & Qt::AltModifier) && !(k->modifiers() & Qt::ControlModifier);
}

bool isHelpKey(const QKeyEvent* k) { return k->key() == Qt::Key_F1; }

QIcon programIcon() { return CompiledIcon(QStringLiteral("program")); }

}  // namespace

// --- File dialogs -------------------------------------------------------------

std::unique_ptr<QFileDialog> QtFileDialogs::Create(FileDialogId id, QWidget* parent) {
  return Create(DialogSpec(id), parent);
}

// Builds the dialog without running it; Run adds the starting place and executes it. The caller
// owns the result, even though the dialog also has a Qt parent.
std::unique_ptr<QFileDialog> QtFileDialogs::Create(const FileDialogSpec& spec, QWidget* parent) {
  auto dlg = std::make_unique<QFileDialog>(parent, spec.title);
  dlg->setObjectName(spec.objectName);
  // Qt's own dialog is an ordinary widget, so the application's event filter and the filter-detail
  // option below work on it too.
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  // The list shows the descriptions as they are written; the patterns stay behind them.
  dlg->setOption(QFileDialog::HideNameFilterDetails, true);
  dlg->setNameFilters(QtNameFilters(spec.filter));
  dlg->setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts a name that does not exist yet, while opening demands an existing file.
  dlg->setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!spec.defaultSuffix.isEmpty()) dlg->setDefaultSuffix(spec.defaultSuffix);
  return dlg;
}

QString QtFileDialogs::run(FileDialogId id, const QString& start) { return Run(DialogSpec(id), parent_, start); }

// Returns the chosen path, or an empty string when the dialog is cancelled. The start may be a
// full file name, a folder or empty; when empty, the dialog keeps its own starting folder.
QString QtFileDialogs::Run(const FileDialogSpec& spec, QWidget* parent, const QString& start) {
  std::unique_ptr<QFileDialog> dlg = Create(spec, parent);
  if (HasFileName(start)) {
    // The folder is set first, as selectFile gets the bare name without a path.
    dlg->setDirectory(FolderOf(start));
    dlg->selectFile(QFileInfo(start).fileName());
  } else if (!start.isEmpty()) {
    dlg->setDirectory(start);
  }
  if (dlg->exec() != QDialog::Accepted) return {};
  return dlg->selectedFiles().value(0);
}

// --- TForm1 -------------------------------------------------------------------

TForm1::TForm1(AppContext& app, const WindowAssembly& assembly, QWidget* parent)
    : QMainWindow(parent), app_(app), qtDialogs_(this), commands_(app, qtDialogs_) {
  setObjectName(QStringLiteral("Form1"));
  setProperty(HelpContextProperty, HelpContext);
  setWindowTitle(shellnames::MainCaption);
  // For the whole application: the About box and every dialog show it too.
  QApplication::setWindowIcon(programIcon());
  setMinimumSize(WindowBounds::MinWidth, WindowBounds::MinHeight);

  buildActions();

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainPanel"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1 = new QWidget(central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  layout->addWidget(Panel1);
  buildToolBars();

  FramePanel = new QWidget(central);
  FramePanel->setObjectName(QStringLiteral("FramePanel"));
  auto* fl = new QVBoxLayout(FramePanel);
  fl->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FramePanel, 1);
  setCentralWidget(central);

  const AppFrameServices services{app_, [this] { DetectController(); }, this};
  if (assembly.registerFrames) assembly.registerFrames(frames_, services);
  Frame1 = new TFrame1Widget(app_.tree, frames_, FramePanel);
  fl->addWidget(Frame1);
  if (assembly.addPanels) assembly.addPanels(*Frame1, services);
  connect(&app_.tree, &TFrame1::identityChanged, this, &TForm1::updateVersionLabels);
  // A close asked for during an exchange outside the commands (a live value,
  // a key read) follows the exchange's end.
  connect(&app_.link, &ControllerLink::exchangeEnded, this, &TForm1::closeIfPending);
  updateVersionLabels();
  // The tree was made before its widgets: show the frame of the selected node now.
  TreeNode* selected = app_.tree.SelectedNode ? app_.tree.SelectedNode : app_.model.tree.root();
  app_.tree.ItemTreeChange(selected);

  commands_.ConfigFileName.clear();
  commands_.ControllerFileName.clear();
  commands_.LoadSettings();
  applyBounds();
  OpenLink();

  qApp->installEventFilter(this);
}

// Keeps events sent while the members are being destroyed from reaching eventFilter.
TForm1::~TForm1() { qApp->removeEventFilter(this); }

void TForm1::buildActions() {
  // Creates an action, stores it in the given member and connects it to its slot. An empty key
  // sequence leaves the action without a shortcut.
  auto action = [this](QAction*& field, const char* name, const QString& caption, const QKeySequence& key,
                       void (TForm1::*slot)()) {
    field = new QAction(caption, this);
    field->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) field->setShortcut(key);
    connect(field, &QAction::triggered, this, slot);
    // Added to the window itself as well, so that its key works without a menu being open.
    addAction(field);
  };
  action(New, "New", QStringLiteral("Создать"), QKeySequence(Qt::Key_F4), &TForm1::NewExecute);
  action(Open, "Open", QStringLiteral("Открыть файл"), QKeySequence(Qt::Key_F3), &TForm1::OpenClick);
  action(Save, "Save", QStringLiteral("Сохранить в файл"), QKeySequence(Qt::Key_F2), &TForm1::SaveClick);
  action(Save_as, "Save_as", QStringLiteral("Сохранить как .."), {}, &TForm1::Save_asClick);
  action(ReadConf, "ReadConf", QStringLiteral("Прочитать настройку"), QKeySequence(Qt::Key_F6), &TForm1::ReadConfClick);
  action(WriteConf, "WriteConf", QStringLiteral("Записать настройку"), QKeySequence(Qt::Key_F5), &TForm1::WriteConfClick);
  action(WriteProg, "WriteProg", QStringLiteral("Записать программу"), QKeySequence(Qt::Key_F7),
         &TForm1::WriteProgExecute);
  action(ReadAuto, "ReadAuto", QStringLiteral("Записать автомат"), {}, &TForm1::ReadAutoExecute);
  action(WriteAuto, "WriteAuto", QStringLiteral("Записать автомат"), {}, &TForm1::WriteAutoExecute);
  action(WritePswrd, "WritePswrd", QStringLiteral("Записать файл паролей"), {}, &TForm1::WritePswrdExecute);
  action(Reboot, "Reboot", QStringLiteral("Reboot"), {}, &TForm1::RebootClick);
  action(SetTime, "SetTime", QStringLiteral("Установить время"), {}, &TForm1::SetTimeExecute);
  action(Exits, "Exits", QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_X), &TForm1::ExitsClick);
  action(Helps, "Helps", QStringLiteral("Как пользоваться"), QKeySequence(Qt::Key_F1), &TForm1::HELPSClick);
  action(About, "About", QStringLiteral("О програме"), {}, &TForm1::ABOUTSClick);

  // A menu entry with a caption of its own runs its action and follows its state.
  // It shows the action's key, but only the action answers it in the window:
  // two shortcuts for one key in one window would both be ignored as ambiguous.
  auto entry = [](QMenu* menu, QAction* target, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(target->shortcut());
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setEnabled(target->isEnabled());
    QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
    // Naming the entry as the context object ends this connection when the entry is deleted, so
    // the lambda cannot run on a dead pointer.
    QObject::connect(target, &QAction::changed, a, [a, target] { a->setEnabled(target->isEnabled()); });
    return a;
  };

  File_Menu = new QMenu(this);
  File_Menu->setObjectName(QStringLiteral("File_Menu"));
  File_Menu->addAction(New);
  File_Menu->addAction(Open);
  File_Menu->addAction(Save);
  File_Menu->addAction(Save_as);
  File_Menu->addSeparator();
  entry(File_Menu, ReadConf, "ReadConf1", QStringLiteral("Прочитать конфигурацию"));
  entry(File_Menu, WriteConf, "WriteConf1", QStringLiteral("Записать конфигурацию"));
  File_Menu->addAction(WriteProg);
  entry(File_Menu, ReadAuto, "ReadAuto1", QStringLiteral("Прочитать файл автоматики"));
  entry(File_Menu, WriteAuto, "WriteAuto1", QStringLiteral("Записать файл автоматики"));
  File_Menu->addAction(WritePswrd);
  File_Menu->addSeparator();
  entry(File_Menu, Reboot, "Reboot1", QStringLiteral("Перезапустить"));
  File_Menu->addAction(SetTime);
  File_Menu->addSeparator();
  File_Menu->addAction(Exits);

  Help_Menu = new QMenu(this);
  Help_Menu->setObjectName(QStringLiteral("Help_Menu"));
  Help_Menu->addAction(Helps);
  Help_Menu->addSeparator();
  Help_Menu->addAction(About);
}

void TForm1::buildToolBars() {
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);

  // Rows of flat buttons: fixed bars that never move, float or overflow, so a
  // QToolBar (and the pictures of its extension button) would only cost time.
  auto bar = [this](const char* name) {
    auto* w = new QWidget(Panel1);
    w->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    return w;
  };
  auto button = [](QWidget* bar, QToolButton*& field, const char* name, const QString& caption) {
    field = new QToolButton(bar);
    field->setObjectName(QString::fromLatin1(name));
    field->setText(caption);
    field->setToolButtonStyle(Qt::ToolButtonTextOnly);
    field->setAutoRaise(true);
    bar->layout()->addWidget(field);
    return field;
  };
  ToolBar1 = bar("ToolBar1");
  button(ToolBar1, Image1, "Image1", {});
  Image1->setIcon(windowIcon());
  Image1->setIconSize(QSize(32, 32));
  Image1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(Image1, &QToolButton::clicked, this, &TForm1::ABOUTSClick);
  button(ToolBar1, FileButton, "FileButton", QStringLiteral("Файл"));
  FileButton->setMenu(File_Menu);
  FileButton->setPopupMode(QToolButton::InstantPopup);
  button(ToolBar1, ToolButton8, "ToolButton8", QStringLiteral("      Связь      "));
  connect(ToolButton8, &QToolButton::clicked, this, &TForm1::LinkButtonClick);
  button(ToolBar1, PasswordButton, "PasswordButton", QStringLiteral("Пароль"));
  connect(PasswordButton, &QToolButton::clicked, this, &TForm1::PasswordButtonClick);
  button(ToolBar1, HelpButton, "HelpButton", QStringLiteral("Справка"));
  HelpButton->setMenu(Help_Menu);
  HelpButton->setPopupMode(QToolButton::InstantPopup);
  top->addWidget(ToolBar1);

  ToolBar2 = bar("ToolBar2");
  struct Pic {
    QToolButton*& field;
    const char* name;
    int tag;
    QString hint;
    const char* icon;  // compiled-in picture
  };
  const Pic pics[] = {
      {ToolButton2, "ToolButton2", 1, QStringLiteral("Открыть файл"), "open"},
      {ToolButton4, "ToolButton4", 2, QStringLiteral("Сохранить в файл"), "save"},
      {ToolButton5, "ToolButton5", 3, QStringLiteral("Прочитать из RTU"), "read"},
      {ToolButton6, "ToolButton6", 4, QStringLiteral("Записать в RTU"), "write"},
      {ToolButton7, "ToolButton7", 5, QStringLiteral("Перезапустить"), "reboot"},
  };
  for (const Pic& p : pics) {
    button(ToolBar2, p.field, p.name, {});
    p.field->setToolButtonStyle(Qt::ToolButtonIconOnly);
    p.field->setIcon(CompiledIcon(QString::fromLatin1(p.icon)));
    p.field->setIconSize(QSize(32, 32));
    p.field->setProperty(TagProperty, p.tag);
    p.field->setToolTip(p.hint);
    p.field->setToolTipDuration(HintMs);
    connect(p.field, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
  }
  static_cast<QHBoxLayout*>(ToolBar2->layout())->addStretch();
  top->addWidget(ToolBar2, 1);

  PanelVersion = new QWidget(Panel1);
  PanelVersion->setObjectName(QStringLiteral("PanelVersion"));
  auto* vl = new QVBoxLayout(PanelVersion);
  vl->setContentsMargins(8, 2, 8, 2);
  vl->setSpacing(0);
  auto label = [this, vl](QLabel*& field, const char* name, bool bold) {
    field = new QLabel(PanelVersion);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
      QFont f = field->font();
      f.setBold(true);
      field->setFont(f);
    }
    vl->addWidget(field);
  };
  label(LabelNameRTU, "LabelNameRTU", true);
  label(LabelVerRTU, "LabelVerRTU", false);
  label(LabelYearRTU, "LabelYearRTU", false);
  // Wide enough for every model's name, so that another type never cuts it.
  int name = 0;
  for (const ControllerIdent& id : models::ModelTable())
    name = std::max(name, LabelNameRTU->fontMetrics().horizontalAdvance(id.ModelName));
  LabelNameRTU->setMinimumWidth(name);
  top->addWidget(PanelVersion);
}

// Without a controller the labels keep their last texts. It runs once from the constructor and
// then on each identityChanged of the tree.
void TForm1::updateVersionLabels() {
  const TController* c = app_.tree.Controller();
  if (!c) return;
  LabelNameRTU->setText(c->LabelNameRTU);
  LabelVerRTU->setText(c->LabelVerRTU);
  LabelYearRTU->setText(c->LabelYearRTU);
}

void TForm1::applyBounds() {
  const WindowBounds& b = commands_.Bounds;
  move(b.Left, b.Top);
  // A stored size below the minimum, such as 0 by 0, is raised to the minimum in each direction
  // separately.
  resize(std::max(b.Width, int(WindowBounds::MinWidth)), std::max(b.Height, int(WindowBounds::MinHeight)));
}

void TForm1::storeBounds() {
  // For a maximized or full-screen window the normal geometry is kept, so the next start does not
  // open a plain window of screen size. Otherwise pos() and size() are taken, the pair that move()
  // and resize() in applyBounds restore exactly.
  const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
  WindowBounds& b = commands_.Bounds;
  b.Left = g.x();
  b.Top = g.y();
  b.Width = g.width();
  b.Height = g.height();
}

// Runs at the start and again after the link dialog. When the commands have no caption to offer,
// the present title stays.
void TForm1::OpenLink() {
  if (const std::optional<QString> caption = commands_.Caption()) setWindowTitle(*caption);
  commands_.TestLink();
}

// --- File commands --------------------------------------------------------------

void TForm1::NewExecute() { commands_.NewExecute(); }
void TForm1::OpenClick() { commands_.OpenClick(); }
void TForm1::SaveClick() { commands_.SaveClick(); }
void TForm1::Save_asClick() { commands_.Save_asClick(); }
// Goes through closeEvent, so the menu's exit also waits for a running command and saves the
// settings.
void TForm1::ExitsClick() { close(); }

void TForm1::ToolButton2Click() {
  // sender() is null when the slot is called directly instead of by a signal; nothing happens
  // then.
  if (QObject* s = sender()) RunToolTag(s->property(TagProperty).toInt());
}

void TForm1::RunToolTag(int tag) {
  switch (tag) {
    case 1: OpenClick(); break;
    case 2: SaveClick(); break;
    case 3: ReadConfClick(); break;
    case 4: WriteConfClick(); break;
    case 5: RebootClick(); break;
    default: break;
  }
}

void TForm1::LinkButtonClick() {
  if (ShowLinkDialog(this, app_)) {
    // The bounds are refreshed first, so that SaveSettings does not work with those from the last
    // time they were stored.
    storeBounds();
    commands_.SaveSettings();
  }
  // Runs after a cancel too: the link is tested again each time the dialog closes.
  OpenLink();
}

void TForm1::PasswordButtonClick() { ShowPasswordDialog(this, app_); }

QString TForm1::AboutText() {
  return QStringLiteral(
      "Конфигуратор контроллера ВЕЛТО.\n\nВерсия 11.8.1\n\n"
      "Настройка контроллеров ВЕЛТО-3307, ВЕЛТО-3307ПМ и ВЕЛТО-ПМ.");
}

void TForm1::ABOUTSClick() { ShowAbout(this, AboutText()); }

// --- Help and the application-wide keys ---------------------------------------------

void TForm1::HELPSClick() { ShowHelp(-1); }

// A modal dialog takes precedence over the active window. The result is null when no window of the
// program is active, so callers test it.
QWidget* TForm1::activeForm() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// Picks the help topic in rising order of precedence: topic 1, then the current frame's, then 1
// again if contextData is -1, and last the property of another active form. The Help menu passes
// -1 and so opens topic 1 from the main window, while F1 passes 1 and gets the frame's topic. With
// the link dialog active, its property gives 16 in either case.
void TForm1::ShowHelp(int contextData) {
  int context = 1;
  if (const IEditorFrame* f = app_.model.CurrentFrame) context = f->helpContext();
  if (contextData == -1) context = 1;
  QWidget* form = activeForm();
  if (form && form != this) {
    const QVariant v = form->property(HelpContextProperty);
    // A form without the property leaves the topic chosen so far.
    if (v.isValid()) context = v.toInt();
  }
  QString error;
  if (!help_.Show(context, app_.ExeFolder + shellnames::HelpFileName, &error)) app_.model.boxes.ShowError(error);
}

// Closes the active form unless it is the main window or a part of it, and tells whether there was
// one to close. The event filter uses the answer to decide whether the key or click is used up.
bool TForm1::closeActiveForm() {
  QWidget* form = activeForm();
  if (!form || form == this || form->window() == this) return false;
  if (auto* dlg = qobject_cast<QDialog*>(form))
    dlg->reject();  // the boxes end with 2, like a cancel
  else
    form->close();
  return true;
}

// Sees events before the objects they are meant for; returning true stops them there. Whatever is
// not dealt with here must reach the base class at the end, or the program's widgets would stop
// responding.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // F1 and Alt+X come here as key presses, not as the actions' shortcuts.
      auto* k = static_cast<QKeyEvent*>(event);
      if (isHelpKey(k) || isExitKey(k)) {
        // Accepting the override makes Qt send the key on as a plain KeyPress, handled by the next
        // case. That way it also works while a modal dialog blocks the main window's shortcuts.
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (isHelpKey(k)) {
        // Any value but -1 lets the current frame's topic stand, unlike the menu command.
        ShowHelp(1);
        return true;
      }
      if (isExitKey(k)) {
        // The result does not matter here: the program is to close whether or not a dialog was
        // open.
        closeActiveForm();
        // Once the dialog's own loop has ended.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return true;
      }
      // An open popup, such as a menu or a combo box list, gets Escape for itself. With only the
      // main window active closeActiveForm returns false, and the key goes on to its widget.
      if (k->key() == Qt::Key_Escape && !QApplication::activePopupWidget() && closeActiveForm()) return true;
      break;
    }
    case QEvent::MouseButtonRelease:
      // The right button closes a dialog as Escape does, on release and not on press. An open
      // popup keeps the click.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !QApplication::activePopupWidget() &&
          closeActiveForm())
        return true;
      break;
    case QEvent::ContextMenu: {
      // In a dialog the right button closes the dialog: no context menu opens first.
      QWidget* form = activeForm();
      // The same conditions as in closeActiveForm, but without closing anything: the button's
      // release does that.
      if (!QApplication::activePopupWidget() && form && form != this && form->window() != this) return true;
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing now would close the link under the running command and write the
  // settings halfway through it: the window closes once the command has ended.
  if (!closed_ && controllerCommandRunning()) {
    // Remembers the wish to close beyond this event; closeIfPending, connected to the link's
    // exchangeEnded in the constructor, follows it up.
    closePending_ = true;
    event->ignore();
    return;
  }
  // closed_ lets the closing work run once only. A further close event is simply accepted, without
  // storing the bounds or calling FormClose again.
  if (!closed_) {
    closed_ = true;
    // Stored before FormClose, so that the commands have the window's final place and size when
    // they finish.
    storeBounds();
    commands_.FormClose();
  }
  event->accept();
}
