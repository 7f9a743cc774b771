/*
 * Drives the real main window with its menus, tree and dialogs, and checks what the user sees,
 * what F1 opens and what closing saves. A test that needs the window calls start() first, which
 * writes the settings file into a temporary program folder and builds the application context and
 * then the window; until then both pointers are null. Message boxes and file dialogs are recorders
 * with queued answers unless a test puts in the real ones. A modal dialog blocks the call that
 * opens it, so the callback that works it is armed beforehand.
 */
#include "app_fixture.h"
#include "model/params.h"
#include "model/ui/boxes_dialogs.h"
#include "model/ui/list_frames.h"
#include "model/ui/signal_editors.h"
#include "model/ui/signal_editors_old.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "shell/dido.h"
#include "shell/ui/controller_frame.h"
#include "shell/ui/link_dialog.h"
#include "app/ui/app_frames.h"
#include "shell/ui/mainwindow.h"
#include "shell/models.h"
#include "shell/ui/treeframe_widget.h"
#include "support/controller_sim.h"
#include "support/memory_secret_store.h"
#include "support/sim_link.h"
#include "support/ui_helpers.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// Common start of the window title; tests append the link part, which begins with a full stop and
// two blanks.
const QString Caption = QStringLiteral("Конфигуратор контроллера ВЕЛТО");

// Members are destroyed in reverse order: the window goes first, then the context it refers to,
// and only then the dialogs, boxes and folder that these two use.
class MainWindowTest : public ::testing::Test {
protected:
  // The settings file is written before the window reads it; by default COM1
  // is a device that does not exist, so the link test fails the same way everywhere.
  void start(const QString& ini = QStringLiteral("[Link]\n"), bool noTty = true) {
    QString text = ini;
    if (noTty) text += QStringLiteral("\n[ComDevices]\nCOM1=%1\n").arg(folder.file(QStringLiteral("no-tty")));
    // A null string means no settings file at all, as on a first start; an empty string that is
    // not null still writes one. The text is stored in code page 1251.
    if (!ini.isNull()) folder.put(QStringLiteral("Velto.ini"), cp1251::encode(text));
    app = std::make_unique<AppContext>(&boxes, folder.folder);
    InitTestApp(*app);
    form = std::make_unique<TForm1>(*app, AppWindowAssembly());
    // Errors of the start-up link test are already in the boxes when start() returns, so a test
    // that counts errors must reset them or allow for that one.
    form->setFileDialogs(dialogs);
    // The viewer is the system command true, which ends at once with success, so asking for help
    // starts a process but opens no window.
    form->help().setViewer(HelpViewer::Viewer{QStringLiteral("true"), {}});
    folder.put(QStringLiteral("Velto.chm"), "ITSF");
  }
  // Shortcuts and key focus depend on the active window, so tests that send keys wait here until
  // the window system has made it active.
  void showActive() {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // Looked up at each call, because New and Open replace the content of the tree.
  TreeNode* proc() { return app->model.tree.root()->firstChild(); }
  // Loads the file from disk again, so that the checks see what was saved and not what the window
  // still holds in memory.
  std::unique_ptr<IniFile> writtenSettings() {
    auto ini = std::make_unique<IniFile>(folder.file(QStringLiteral("Velto.ini")));
    ini->load();
    return ini;
  }

  ProgramFolder folder;
  RecordingBoxes boxes;
  QueuedDialogs dialogs;
  std::unique_ptr<AppContext> app;
  std::unique_ptr<TForm1> form;
};

// Separators come out as a dash, so a comparison covers the grouping as well as the order of the
// entries.
QStringList menuTexts(const QMenu* m) {
  QStringList out;
  for (const QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

}  // namespace

TEST_F(MainWindowTest, FirstStartWithoutSettingsFile) {
  // The null string keeps the settings file from being written. COM1 is not redirected either, so
  // the outcome of the link test depends on the machine and no errors are checked here.
  start(QString(), false);
  EXPECT_EQ(form->x(), 303);
  EXPECT_EQ(form->y(), 174);
  EXPECT_EQ(form->width(), 800);  // the minimum size wins over 657 x 446
  EXPECT_EQ(form->height(), 596);
  EXPECT_EQ(form->windowTitle(), Caption + QStringLiteral(".  COM=1"));
  EXPECT_EQ(form->LabelNameRTU->text(), QStringLiteral("ВЕЛТО-3307"));
  EXPECT_EQ(form->LabelVerRTU->text(), QStringLiteral("v 2.5"));
  EXPECT_EQ(form->LabelYearRTU->text(), QStringLiteral("2025"));
  ASSERT_NE(form->Frame1->currentFrameWidget(), nullptr);
  EXPECT_EQ(form->Frame1->currentFrameWidget()->frameClass(), QStringLiteral("TControllerFrame"));
  EXPECT_EQ(form->commands().ConfigFileName, folder.folder);
  EXPECT_TRUE(form->Frame1->BlockTree->isExpanded(app->model.tree.indexOf(app->model.tree.root())));
}

TEST_F(MainWindowTest, CaptionAndLinkTestFollowTheSettings) {
  struct Case {
    const char* ini;
    QString caption;
    bool comError;
  };
  // A port number out of range falls back to 1. An address part over 255 keeps its low byte, 999 -
  // 3 * 256 = 231, while a part that is no number makes the whole address 0.0.0.0. Mode 3 adds
  // nothing to the caption.
  const Case cases[] = {
      {"[Link]\nMode=0\nСОМ_N=3\n", Caption + ".  COM=3", false},  // COM3 is /dev/ttyS2 or missing: not checked
      {"[Link]\nСОМ_N=12\n", Caption + ".  COM=1", true},
      {"[Link]\nСОМ_N=-4\n", Caption + ".  COM=1", true},
      {"[Link]\nMode=1\nDestIP=10.0.0.5\n", Caption + ".  IP=10.0.0.5", false},
      {"[Link]\nMode=1\nDestIP=999.1.1.1\n", Caption + ".  IP=231.1.1.1", false},
      {"[Link]\nMode=1\nDestIP=ten.0.0.5\n", Caption + ".  IP=0.0.0.0", false},
      {"[Link]\nMode=3\n", Caption, false},
  };
  for (const Case& k : cases) {
    // The window is released before the context it refers to; start() then builds both again on
    // the same folder and overwrites the settings of the previous row.
    form.reset();
    app.reset();
    boxes.reset();
    start(QString::fromUtf8(k.ini));
    EXPECT_EQ(form->windowTitle(), k.caption) << k.ini;
    if (k.comError) {
      ASSERT_EQ(boxes.errors().size(), 1) << k.ini;
      EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Ошибка при инициализации СОМ-порта\n"))) << k.ini;
    } else if (QString::fromUtf8(k.ini).contains(QStringLiteral("Mode=1")) ||
               QString::fromUtf8(k.ini).contains(QStringLiteral("Mode=3"))) {
      EXPECT_TRUE(boxes.errors().isEmpty()) << k.ini << boxes.errors().join('|').toStdString();
    }
  }
}

TEST_F(MainWindowTest, ActionsCaptionsShortcutsAndMenus) {
  start();
  struct A {
    QAction* action;
    const char* name;
    const char* caption;
    QKeySequence key;
  };
  const A actions[] = {
      {form->New, "New", "Создать", QKeySequence(Qt::Key_F4)},
      {form->Open, "Open", "Открыть файл", QKeySequence(Qt::Key_F3)},
      {form->Save, "Save", "Сохранить в файл", QKeySequence(Qt::Key_F2)},
      {form->Save_as, "Save_as", "Сохранить как ..", {}},
      {form->ReadConf, "ReadConf", "Прочитать настройку", QKeySequence(Qt::Key_F6)},
      {form->WriteConf, "WriteConf", "Записать настройку", QKeySequence(Qt::Key_F5)},
      {form->WriteProg, "WriteProg", "Записать программу", QKeySequence(Qt::Key_F7)},
      {form->ReadAuto, "ReadAuto", "Записать автомат", {}},
      {form->WriteAuto, "WriteAuto", "Записать автомат", {}},
      {form->WritePswrd, "WritePswrd", "Записать файл паролей", {}},
      {form->Reboot, "Reboot", "Reboot", {}},
      {form->SetTime, "SetTime", "Установить время", {}},
      {form->Exits, "Exits", "Выход", QKeySequence(Qt::ALT | Qt::Key_X)},
      {form->Helps, "Helps", "Как пользоваться", QKeySequence(Qt::Key_F1)},
      {form->About, "About", "О програме", {}},
  };
  for (const A& a : actions) {
    ASSERT_NE(a.action, nullptr) << a.name;
    EXPECT_EQ(a.action->objectName(), QString::fromLatin1(a.name));
    EXPECT_EQ(a.action->text(), QString::fromUtf8(a.caption)) << a.name;
    EXPECT_EQ(a.action->shortcut(), a.key) << a.name;
    // The lookup by object name must lead back to the same action, which fails if another action
    // in the window takes the name first.
    EXPECT_EQ(form->findChild<QAction*>(QString::fromLatin1(a.name)), a.action);
  }
  // The menu has texts of its own: the ReadConf action says "Прочитать настройку" and its entry
  // "Прочитать конфигурацию". Changing the caption of the one does not satisfy the check of the
  // other.
  EXPECT_EQ(menuTexts(form->File_Menu),
            (QStringList{"Создать", "Открыть файл", "Сохранить в файл", "Сохранить как ..", "-",
                         "Прочитать конфигурацию", "Записать конфигурацию", "Записать программу",
                         "Прочитать файл автоматики", "Записать файл автоматики", "Записать файл паролей", "-",
                         "Перезапустить", "Установить время", "-", "Выход"}));
  EXPECT_EQ(menuTexts(form->Help_Menu), (QStringList{"Как пользоваться", "-", "О програме"}));
  // Index 5 counts the separator too: four file entries, one separator, then the read command.
  EXPECT_EQ(form->File_Menu->actions()[5]->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(form->FileButton->menu(), form->File_Menu);
  EXPECT_EQ(form->HelpButton->menu(), form->Help_Menu);
  EXPECT_EQ(form->FileButton->text(), QStringLiteral("Файл"));
  EXPECT_EQ(form->ToolButton8->text(), QStringLiteral("      Связь      "));
  EXPECT_EQ(form->PasswordButton->text(), QStringLiteral("Пароль"));
  EXPECT_EQ(form->HelpButton->text(), QStringLiteral("Справка"));

  struct B {
    QToolButton* button;
    const char* name;
    int tag;
    const char* hint;
  };
  const B buttons[] = {
      {form->ToolButton2, "ToolButton2", 1, "Открыть файл"}, {form->ToolButton4, "ToolButton4", 2, "Сохранить в файл"},
      {form->ToolButton5, "ToolButton5", 3, "Прочитать из RTU"}, {form->ToolButton6, "ToolButton6", 4, "Записать в RTU"},
      {form->ToolButton7, "ToolButton7", 5, "Перезапустить"},
  };
  for (const B& b : buttons) {
    EXPECT_EQ(b.button->objectName(), QString::fromLatin1(b.name));
    EXPECT_EQ(b.button->property("Tag").toInt(), b.tag);
    EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
    // Qt counts this in milliseconds, so a hint stays for ten seconds.
    EXPECT_EQ(b.button->toolTipDuration(), 10000);
    EXPECT_EQ(b.button->parentWidget(), form->ToolBar2);
  }
  EXPECT_EQ(form->minimumSize(), QSize(800, 596));
  EXPECT_EQ(form->property("helpContext").toInt(), 30);
  EXPECT_TRUE(TForm1::AboutText().startsWith(QStringLiteral("Конфигуратор контроллера ВЕЛТО.\n\nВерсия 11.8.1")));
}

TEST_F(MainWindowTest, TheProcessorFramesPopupMenuIsTheFileMenu) {
  start();
  form->show();
  app->tree.SelectNode(proc());
  QWidget* frame = form->Frame1->currentFrameWidget();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(form->Frame1->currentFrameWidget()->frameClass(), QStringLiteral("TProcFrame"));
  // The event is sent straight to the frame and not through a mouse click, so it carries both
  // positions itself: the local one and the same point on the screen.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), frame->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(frame, &click);
  EXPECT_TRUE(form->File_Menu->isVisible());
  // Hidden again, or the check below would still see the menu opened by the processor's frame.
  form->File_Menu->hide();
  // Other frames have none of their own.
  app->tree.SelectNode(app->model.tree.root());
  QApplication::sendEvent(form->Frame1->currentFrameWidget(), &click);
  EXPECT_FALSE(form->File_Menu->isVisible());
}

// Works without start(): the specifications and the dialogs come from free or static functions, so
// no window is built.
TEST_F(MainWindowTest, FileDialogsHaveTheirTitlesAndFilters) {
  struct D {
    FileDialogId id;
    const char* name;
    const char* title;
    QStringList filters;
    const char* suffix;
    bool save;
  };
  // Qt shows a filter with its blanks simplified.
  const D dialogsSpec[] = {
      {FileDialogId::OpenDialog1, "OpenDialog1", "Открыть", {"Файлы конфигурации (*.cfg)", "Все файлы (*.*) (*)"}, "cfg", false},
      {FileDialogId::SaveDialog1, "SaveDialog1", "Сохранить как", {"Файлы конфигурации (*.cfg)", "Все файлы (*.*) (*)"}, "cfg", true},
      {FileDialogId::OpenDialog2, "OpenDialog2", "Выбор файла автоматики",
       {"Файлы автоматики (*.shm) (*.shm)", "Все файлы (*.*) (*)"}, "", false},
      {FileDialogId::SaveDialog2, "SaveDialog2", "Выбор файла автоматики",
       {"Файлы автоматики (*.shm) (*.shm)", "Все файлы (*.*) (*)"}, "", true},
      {FileDialogId::OpenDialog3, "OpenDialog3", "Выбор файла контроллера",
       {"Исполняемые файлы (*.bin) (*.bin)", "Все файлы (*.*) (*)"}, "", false},
      {FileDialogId::OpenDialog4, "OpenDialog4", "Выбор файла паролей",
       {"Файл паролей (*.ini) (*.ini)", "Все файлы (*.*) (*)"}, "", false},
  };
  // A specification is one string of texts and patterns in turn, split by vertical bars.
  // QtNameFilters joins each pair into one Qt filter, turns *.* into *, which in Qt also matches
  // names without a dot, and puts blanks for the semicolons. It keeps the double blank, which only
  // the dialog itself simplifies.
  EXPECT_EQ(DialogSpec(FileDialogId::OpenDialog1).filter, QStringLiteral("Файлы конфигурации|*.cfg|Все файлы  (*.*)|*.*"));
  EXPECT_EQ(QtNameFilters(DialogSpec(FileDialogId::SaveDialog2).filter),
            (QStringList{"Файлы автоматики (*.shm) (*.shm)", "Все файлы  (*.*) (*)"}));
  EXPECT_EQ(QtNameFilters(QStringLiteral("Текст|*.txt;*.log")), QStringList{"Текст (*.txt *.log)"});
  for (const D& d : dialogsSpec) {
    std::unique_ptr<QFileDialog> dlg = QtFileDialogs::Create(d.id, nullptr);
    EXPECT_EQ(dlg->objectName(), QString::fromLatin1(d.name));
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(d.title)) << d.name;
    EXPECT_EQ(dlg->nameFilters(), d.filters) << d.name;
    EXPECT_EQ(dlg->defaultSuffix(), QString::fromLatin1(d.suffix)) << d.name;
    EXPECT_EQ(dlg->acceptMode(), d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen) << d.name;
    // Qt's own dialog is made of widgets that a test can find and type into, which a native one is
    // not.
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
  }
}

// Follows one file through its life: the first Save asks for a name, the second reuses it, New
// empties the tree and Open brings the saved state back.
TEST_F(MainWindowTest, KeysSaveNewAndOpenThroughRealFiles) {
  start();
  showActive();
  const QString path = folder.file(QStringLiteral("keys.cfg"));
  dialogs.answers.push_back(path);
  QTest::keyClick(form.get(), Qt::Key_F2);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].first, FileDialogId::SaveDialog1);
  const QByteArray empty = folder.read(QStringLiteral("keys.cfg"));
  ASSERT_FALSE(empty.isEmpty());
  // The signature has 14 bytes: ten characters and four blanks to fill it up.
  EXPECT_EQ(empty.left(14), QByteArray("Sign:Velto    "));

  // AddPort takes no argument, so what to add is left in PendingTag before the call.
  app->tree.PendingTag = 102;
  TItem* port = app->tree.AddPort();
  ASSERT_NE(port, nullptr);
  port->Number = 3;
  form->ToolButton4->click();  // Save again: no question
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_GT(folder.read(QStringLiteral("keys.cfg")).size(), empty.size());

  QTest::keyClick(form.get(), Qt::Key_F4);
  // A new configuration has two items below the processor. The third one expected after Open is
  // the added port, which by now exists only in the file.
  EXPECT_EQ(proc()->count(), 2);
  dialogs.answers.push_back(path);
  QTest::keyClick(form.get(), Qt::Key_F3);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].first, FileDialogId::OpenDialog1);
  EXPECT_EQ(proc()->count(), 3);
  EXPECT_EQ(form->commands().ConfigFileName, path);
}

// New re-creates the access port after the controller's frame is shown: the
// port table must list it all the same.
TEST_F(MainWindowTest, NewShowsTheRecreatedPortsInThePortTable) {
  start();
  app->tree.PendingTag = 102;
  ASSERT_NE(app->tree.AddPort(), nullptr);
  form->New->trigger();
  // New selects the controller again, so its frame is the one open; the cast gives null if any
  // other frame is shown.
  auto* f = dynamic_cast<TControllerFrame*>(form->Frame1->currentFrameWidget());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(app->tree.SelectedNode, app->model.tree.root());
  ASSERT_EQ(proc()->count(), 2);
  QStringList rows;
  // An empty cell has no item and gives null, so such rows are passed over.
  for (int r = 0; r < f->StringGridPorts->rowCount(); ++r)
    if (const QTableWidgetItem* cell = f->StringGridPorts->item(r, 0)) rows << cell->text();
  // Of the processor's two items the second is the access port. Exactly one row is allowed: a row
  // left from the port added above, or from the port New has replaced, would make the lists
  // differ.
  EXPECT_EQ(rows, QStringList{proc()->child(1)->text()});
}

// The File menu shows the same keys as the window's actions; a key pressed in
// the window must still reach the action (two shortcuts of one key in one
// window are both ignored as ambiguous).
TEST_F(MainWindowTest, EveryFunctionKeyReachesItsActionFromTheWindow) {
  start();
  showActive();
  boxes.reset();  // the start-up link test's message
  const std::pair<QAction*, Qt::Key> keys[] = {
      {form->Save, Qt::Key_F2},     {form->Open, Qt::Key_F3},      {form->New, Qt::Key_F4},
      {form->WriteConf, Qt::Key_F5}, {form->ReadConf, Qt::Key_F6}, {form->WriteProg, Qt::Key_F7},
  };
  for (const auto& [action, key] : keys) {
    // A new spy for each key counts that action alone: 0 means the key was lost or ambiguous, 2
    // that it fired twice.
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(form.get(), key);  // dialogs cancel, the link to COM1 does not open
    EXPECT_EQ(triggered.count(), 1) << action->objectName().toStdString();
  }
  // F5 and F6 say why they could not talk to the controller.
  const QString noPort = QStringLiteral("Ошибка при инициализации порта\r\nCOM1: Устройство %1 не найдено.")
                             .arg(folder.file(QStringLiteral("no-tty")));
  // One message from F5 and one from F6. F7 adds none, since its file dialog is cancelled before
  // the link is needed.
  EXPECT_EQ(boxes.errors(), QStringList({noPort, noPort}));
}

TEST_F(MainWindowTest, SaveAsUsesQtsOwnDialogInTheFolderOfTheSettings) {
  // The folder is made before the start, so that it exists when the dialog is to open in it.
  QDir(folder.folder).mkdir(QStringLiteral("cfg"));
  start(QStringLiteral("[Progs]\nDirConf=%1\n").arg(folder.file(QStringLiteral("cfg/"))));
  QtFileDialogs real(form.get());
  form->setFileDialogs(real);
  QString shownIn;
  // Armed before the trigger, because the action returns only after the dialog has been closed.
  auto shown = whenShown<QFileDialog>(QStringLiteral("SaveDialog1"), [&](QFileDialog* dlg) {
    shownIn = dlg->directory().absolutePath();
    typeFileNameAndAccept(dlg, QStringLiteral("named"));
  });
  form->Save_as->trigger();
  EXPECT_EQ(shownIn, QDir(folder.file(QStringLiteral("cfg"))).absolutePath());
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("cfg/named.cfg"))));  // the default extension
  EXPECT_EQ(form->commands().ConfigFileName, folder.file(QStringLiteral("cfg/named.cfg")));
}

TEST_F(MainWindowTest, ClosingWritesTheSettingsOnlyInCodePage1251) {
  start(QStringLiteral("[Key]\nUserLogin=оператор\n[EditorTI]\nPreset=1;2\n"));
  // Taken before closing, so that a file saved or removed without asking shows as a difference.
  const QStringList before = QDir(folder.folder).entryList(QDir::Files);
  form->show();
  form->move(40, 50);
  form->resize(1000, 700);
  // The settings are changed in memory only, without the link dialog, so whatever reaches the file
  // was written by the closing itself.
  LinkSettings& link = app->link.Settings();
  link.LinkMode = 1;
  link.ComNumber = 4;
  link.SelfIP = {192, 168, 5, 1};
  link.DestIP = {192, 168, 5, 77};
  form->commands().ConfigFileName = folder.file(QStringLiteral("Конфигурации/ПС-1.cfg"));
  form->commands().ProgFileName = QStringLiteral("/opt/прошивки/velto.bin");
  app->tree.PendingTag = 102;
  app->tree.AddPort();  // an unsaved change: never asked about
  form->close();

  EXPECT_TRUE(boxes.questions().isEmpty());
  EXPECT_EQ(QDir(folder.folder).entryList(QDir::Files), before);  // nothing but the settings file
  const QByteArray bytes = folder.read(QStringLiteral("Velto.ini"));
  // The key begins with the Cyrillic letters С, О and М, which are D1, CE and CC in code page
  // 1251. The Latin letters look the same but are other bytes and would make another key.
  EXPECT_TRUE(bytes.contains("\xD1\xCE\xCC_N=4")) << bytes.toStdString();
  // This entry and the preset were in the file before the start and must still be there: saving
  // may not drop what the window does not edit.
  EXPECT_TRUE(bytes.contains(cp1251::encode(QStringLiteral("UserLogin=оператор"))));
  EXPECT_TRUE(bytes.contains("Preset=1;2"));
  const std::unique_ptr<IniFile> written = writtenSettings();
  const IniFile& ini = *written;
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Left"), 0), 40);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 0), 50);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Width"), 0), 1000);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Height"), 0), 700);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Link"), QStringLiteral("Mode"), 0), 1);
  EXPECT_EQ(ini.readString(QStringLiteral("Link"), QStringLiteral("SelfIP")), QStringLiteral("192.168.5.1"));
  EXPECT_EQ(ini.readString(QStringLiteral("Link"), QStringLiteral("DestIP")), QStringLiteral("192.168.5.77"));
  // Of the path only the folder is kept, with its closing slash; ПС-1.cfg is cut off. This is why
  // ConfigFileName is a folder after the next start.
  EXPECT_EQ(ini.readString(QStringLiteral("Progs"), QStringLiteral("DirConf")), folder.file(QStringLiteral("Конфигурации/")));
  EXPECT_EQ(ini.readString(QStringLiteral("Progs"), QStringLiteral("DirProg")), QStringLiteral("/opt/прошивки/"));
  EXPECT_EQ(ini.readString(QStringLiteral("Progs"), QStringLiteral("DataAuto")), folder.file(QStringLiteral("Auto.shm")));

  // The next start takes it all back.
  form.reset();
  app.reset();
  // Built by hand and not by start(), which would write its own text over the file just saved.
  app = std::make_unique<AppContext>(&boxes, folder.folder);
  InitTestApp(*app);
  form = std::make_unique<TForm1>(*app, AppWindowAssembly());
  EXPECT_EQ(form->windowTitle(), Caption + QStringLiteral(".  IP=192.168.5.77"));
  EXPECT_EQ(form->geometry().size(), QSize(1000, 700));
  EXPECT_EQ(form->commands().ConfigFileName, folder.file(QStringLiteral("Конфигурации/")));
}

TEST_F(MainWindowTest, HelpContextOfTheOpenFrameOrTheActiveDialog) {
  start();
  showActive();
  const QString chm = folder.file(QStringLiteral("Velto.chm"));
  QTest::keyClick(form.get(), Qt::Key_F1);  // the controller frame
  // The command line keeps the form of the Windows help program with the topic's number, while the
  // process really started is the viewer set in start().
  EXPECT_EQ(form->help().HelpCommandLine(), QStringLiteral("hh.exe -mapid 15 ") + chm);
  EXPECT_EQ(form->help().StartedProgram(), QStringLiteral("true"));

  form->Helps->trigger();  // the menu command always opens the start topic
  EXPECT_EQ(form->help().HelpCommandLine(), QStringLiteral("hh.exe -mapid 1 ") + chm);

  app->tree.SelectNode(proc());
  // The key goes to the tree and not to the window, and must still open the topic of the frame
  // shown: 17 for the processor, where the controller's has 15.
  QTest::keyClick(form->Frame1->BlockTree, Qt::Key_F1);
  EXPECT_EQ(form->help().HelpCommandLine(), QStringLiteral("hh.exe -mapid 17 ") + chm);

  TreeNode* plain = app->model.tree.addChild(app->model.tree.root());
  // Such an item leaves CurrentFrame null, so there is no topic to ask for and F1 must fall back
  // to the start topic, 1.
  new TItem(app->model, plain);  // an item without an editor frame
  app->tree.SelectNode(plain);
  ASSERT_EQ(app->model.CurrentFrame, nullptr);
  // The command false ends with a failure code; the command line must be made up all the same.
  form->help().setViewer(HelpViewer::Viewer{QStringLiteral("false"), {}});
  QTest::keyClick(form->Frame1->BlockTree, Qt::Key_F1);
  EXPECT_EQ(form->help().HelpCommandLine(), QStringLiteral("hh.exe -mapid 1 ") + chm);
  app->model.tree.deleteNode(plain);

  boxes.reset();
  // Takes the viewer set by the test away again. With none to start, F1 must end in one message
  // that names a program to install.
  form->help().setViewer(std::nullopt);
  QTest::keyClick(form.get(), Qt::Key_F1);
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("xchm")));
}

// F1 inside each of the window's own dialogs opens the dialog's topic, not the open frame's.
TEST_F(MainWindowTest, F1InEveryRealDialogOpensItsTopic) {
  start();
  // The password store and the list of own addresses are replaced by fixed ones, so that the
  // dialogs do not depend on the machine.
  app->Secrets = std::make_unique<MemorySecretStore>();
  app->link.SetAddressSource([] { return QList<IPv4>{{192, 168, 1, 5}}; });
  showActive();
  // The dialogs as the program makes them for its list frames.
  const ListFrameServices services = AppListServices({*app, {}, form.get()});
  // The editors are taken from the services directly, so no list frame has to be opened and
  // clicked for them.
  auto* editorTI = services.editorTI();
  auto* editorTU = services.editorTU();
  auto* editorTS = services.editorTS();
  auto* editorTIold = services.editorTIold();
  ASSERT_TRUE(editorTI && editorTU && editorTS && editorTIold);
  struct Case {
    const char* dialog;
    std::function<void()> open;
    int topic;
  };
  const Case cases[] = {
      {"TuneLinkDlg", [this] { form->ToolButton8->click(); }, 16},
      {"PasswordForm", [this] { form->PasswordButton->click(); }, 37},
      {"EditorTI", [editorTI] { editorTI->exec(); }, 35},
      {"EditorTU", [editorTU] { editorTU->exec(); }, 61},
      {"EditorTS", [editorTS] { editorTS->exec(); }, 43},
      {"EditorTIold", [editorTIold] { editorTIold->exec(); }, 35},
  };
  app->tree.SelectNode(proc());  // a frame with a topic of its own is open behind them
  const QString chm = folder.file(QStringLiteral("Velto.chm"));
  for (const Case& c : cases) {
    QString shown, asked;
    {
      // The watch lives only inside this block, so it is gone before the checks and cannot answer
      // for the next dialog.
      auto watch = whenShown<QDialog>(QString::fromLatin1(c.dialog), [&](QDialog* w) {
        shown = w->objectName();
        // The key goes to the field that has the focus, as a user's would, or to the dialog itself
        // if none has it.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        // Read while the dialog is still open; rejecting it afterwards ends its event loop and
        // lets the opening call return.
        asked = form->help().HelpCommandLine();
        w->reject();
      });
      c.open();
    }
    // Stays empty when no dialog came up, which tells a dialog not shown from one with a wrong
    // topic.
    EXPECT_EQ(shown, QString::fromLatin1(c.dialog));
    EXPECT_EQ(asked, QStringLiteral("hh.exe -mapid %1 ").arg(c.topic) + chm) << c.dialog;
  }
}

TEST_F(MainWindowTest, RightClickAndEscCloseTheActiveDialogAsCancel) {
  start();
  showActive();
  // The real driver and not the recorder, so that actual dialogs appear and receive the clicks.
  QtBoxDriver real(form.get());
  // The question box would end with 3 on its own: the window's rule comes first.
  auto question = whenShown<TYesNoDialog>(
      [](TYesNoDialog* w) { QTest::mouseClick(w->findChild<QLabel*>(QStringLiteral("Label1")), Qt::RightButton); });
  EXPECT_EQ(real.questionBox(QStringLiteral("Velto - Запрос"), QStringLiteral("?"), false), mrCancel);
  QString value = QStringLiteral("старое");
  auto input = whenShown<TfEdit>([](TfEdit* w) { QTest::keyClick(w->Edit1, Qt::Key_Escape); });
  EXPECT_EQ(real.inputBox(QStringLiteral("Velto - Ввод"), QStringLiteral("Имя"), value), mrCancel);

  // Any dialog, and no context menu opens in it first.
  QDialog dlg(form.get());
  // A line edit has a context menu of its own, so it is the place where one would open if the
  // right click were not taken first.
  auto* edit = new QLineEdit(&dlg);
  bool menuSeen = false;
  auto plain = whenShown<QDialog>([&](QDialog*) {
    QTest::mouseClick(edit, Qt::RightButton);
    menuSeen = QApplication::activePopupWidget() != nullptr;
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_FALSE(menuSeen);

  // The main window itself stays.
  QTest::mouseClick(form->Frame1->BlockTree->viewport(), Qt::RightButton);
  // The click may have opened the tree's popup menu. It is closed first, as an open popup would
  // take the Escape meant for the window.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
}

// The limit of the rule that a right click ends a dialog: a click inside a popup menu belongs to
// the menu, though the menu is a child of the dialog.
TEST_F(MainWindowTest, RightClickOnAPopupMenuInADialogLeavesBothOpen) {
  start();
  showActive();
  QDialog dlg(form.get());
  dlg.resize(300, 200);
  QMenu menu(&dlg);
  menu.addAction(QStringLiteral("Удалить"));
  bool menuOpen = false, dialogOpen = false;
  auto shown = whenShown<QDialog>([&](QDialog*) {
    // popup() returns at once, unlike exec(), so this callback can go on to work the menu.
    menu.popup(dlg.mapToGlobal(QPoint(20, 20)));
    // If the menu does not come up, the dialog is rejected, so the test fails on the result
    // instead of waiting for ever.
    if (!QTest::qWaitForWindowExposed(&menu) || QApplication::activePopupWidget() != &menu) return dlg.reject();
    QTest::mouseRelease(&menu, Qt::RightButton, {}, QPoint(2, menu.height() - 2));
    QTest::keyClick(&menu, Qt::Key_Down);
    // Both states are noted before the cleaning up, as close() and accept() would make them false.
    menuOpen = menu.isVisible();
    dialogOpen = dlg.isVisible();
    menu.close();
    dlg.accept();
  });
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_TRUE(menuOpen);
  EXPECT_TRUE(dialogOpen);
}

TEST_F(MainWindowTest, AltXClosesTheDialogAndThenTheWindow) {
  start();
  showActive();
  QDialog dlg(form.get());
  auto shown = whenShown<QDialog>([&](QDialog* w) { QTest::keyClick(w, Qt::Key_X, Qt::AltModifier); });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  // The window may close only after the dialog's event loop has ended, so this keeps events
  // running and tries again instead of checking once.
  QTRY_VERIFY(!form->isVisible());
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("Velto.ini"))));
}

TEST_F(MainWindowTest, AboutBoxShowsTheProgramIcon) {
  start();
  const QImage program = form->windowIcon().pixmap(32, 32).toImage();
  const QImage generic = form->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32).toImage();
  // If the program's icon were the generic one, finding it in the About box would prove nothing.
  ASSERT_NE(program, generic);
  QImage shown;
  {
    auto watch = whenShown<QDialog>(QStringLiteral("fAbout"), [&](QDialog* w) {
      shown = w->findChild<QLabel*>(QStringLiteral("Image2"))->pixmap().toImage();
      w->close();
    });
    form->Image1->click();
  }
  // Brings both pictures to one pixel format, so that a difference in storage alone does not count
  // as another picture.
  EXPECT_EQ(shown.convertToFormat(program.format()), program);
}

TEST_F(MainWindowTest, VersionPanelFollowsTheIdentity) {
  start();
  // Version 1.3 brings its own year, 2023, in place of the 2025 shown at the start.
  app->tree.Controller()->ApplyVersion(1, 3);
  EXPECT_EQ(form->LabelVerRTU->text(), QStringLiteral("v 1.3"));
  EXPECT_EQ(form->LabelYearRTU->text(), QStringLiteral("2023"));
  // Changing the model takes three steps in this order: set the type, load the identity that
  // belongs to it, then apply it to the tree and the panel. The year is then the model's 2024 and
  // no longer that of version 1.3.
  app->tree.Controller()->SetControllerType(21);
  app->tree.Controller()->LoadModelIdentity();
  app->tree.Controller()->ApplyModel();
  EXPECT_EQ(form->LabelNameRTU->text(), QStringLiteral("ВЕЛТО-3307ПМ"));
  EXPECT_EQ(form->LabelYearRTU->text(), QStringLiteral("2024"));
}

TEST_F(MainWindowTest, LinkButtonTestsTheLinkAgainWithoutWritingOnCancel) {
  start();
  ASSERT_EQ(boxes.errors().size(), 1);  // the start-up test of the missing COM1
  auto shown = whenShown<TTuneLinkDlg>([](TTuneLinkDlg* dlg) { dlg->CancelBtn->click(); });
  form->ToolButton8->click();  // the link dialog, ended without OK
  // One message from the start and one from the test that follows the dialog, which runs after
  // Cancel too.
  EXPECT_EQ(boxes.errors().size(), 2);
  // The settings written by start() have no Form section and closing the window adds one, so its
  // absence shows that Cancel saved nothing.
  EXPECT_EQ(folder.read(QStringLiteral("Velto.ini")).contains("Form"), false);
}

TEST_F(MainWindowTest, ClosingDuringATransferWaitsForItsEnd) {
  start();
  ControllerSim sim;
  ASSERT_TRUE(ConnectLinkToSim(app->link, sim));
  ControllerIdent id = *models::ModelIdentity(18);
  id.Major = 2;
  id.Minor = 5;
  sim.identity = id;
  app->link.LoggedIn = true;
  // No settling wait, and the link is already logged in, so the write goes from the question
  // straight to the transfer.
  form->transfers().SettlingMs = 0;
  form->show();
  boxes.reset();  // the start's link test found no COM1
  const QByteArray settings = folder.read(QStringLiteral("Velto.ini"));
  bool shownAfterClose = false;
  QByteArray settingsDuring;
  // Called from inside the transfer, while WriteConfClick is still on the stack. Closing here must
  // be put off: the window stays and the settings file keeps its bytes.
  sim.fileWriteBegun = [&](const QString&) {
    form->close();
    shownAfterClose = form->isVisible();
    settingsDuring = folder.read(QStringLiteral("Velto.ini"));
  };
  boxes.answer(mrOk);
  form->WriteConfClick();
  EXPECT_TRUE(shownAfterClose);
  EXPECT_EQ(settingsDuring, settings);  // not written while the command ran
  EXPECT_TRUE(sim.files.contains(QStringLiteral("Vel3307.cfg")));  // the write went on to its end
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  // The close that was put off comes once the command has returned and events run again; five
  // seconds is the upper limit, not a fixed wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
  // Saving belongs to the real close, so only now may the file differ from its content before the
  // write.
  EXPECT_NE(folder.read(QStringLiteral("Velto.ini")), settings);
}

// The ТИ and ТУ dialogs are not made at start; the first edit makes one,
// which then stays for the run (its inputs persist).
TEST_F(MainWindowTest, SignalDialogsAreMadeOnFirstUseAndKept) {
  start(QStringLiteral("[Link]\nMode=1\nDestIP=127.0.0.1\n"));
  showActive();
  // No object of either class below the window yet, which shows that building the window did not
  // make the dialogs.
  EXPECT_EQ(form->findChild<TEditorTI*>(), nullptr);
  EXPECT_EQ(form->findChild<TEditorTU*>(), nullptr);
  // The controller's third item is expected to be the outputs' board. The cast gives null if the
  // default tree changes, and the check then stops the test before the pointer is used.
  auto* dout = dynamic_cast<TDO*>(app->model.tree.root()->child(2)->data());
  ASSERT_NE(dout, nullptr);
  app->tree.SelectNode(dout->List->Node);
  auto* frame = dynamic_cast<TFrameParams*>(form->Frame1->currentFrameWidget());
  ASSERT_NE(frame, nullptr);
  std::vector<TEditorTU*> shown;
  for (int run = 0; run < 2; ++run) {
    auto watch = whenShown<TEditorTU>([&](TEditorTU* w) {
      shown.push_back(w);
      w->reject();
    });
    const auto [l, r] = frame->columnSpan(ListColumn::Blocking);
    // Clicks the middle of the column, 8 pixels below the top and so in the first row. The click
    // opens the editor modally and returns only when the callback has rejected it.
    QTest::mouseClick(frame->ListBox->viewport(), Qt::LeftButton, {}, QPoint((l + r) / 2, 8));
  }
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_NE(shown[0], nullptr);
  // The same object both times, and one such child of the window: the second edit reused the first
  // dialog. The ТИ editor must still be missing, as only a ТУ was edited.
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(form->findChildren<TEditorTU*>().size(), 1);
  EXPECT_EQ(form->findChild<TEditorTI*>(), nullptr);
}
