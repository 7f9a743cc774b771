/*
 * Drives the New, Open, Save and link test commands as a user would, with queued answers for the
 * file dialogs and recorded message boxes. Configurations go through real files, which the tests
 * read back as raw bytes, check against the image layout, or damage and open again. Much of it
 * guards one rule: Save must not overwrite a file that was not fully loaded, so the tests follow
 * ConfigFileName and the number of dialogs asked. The last test checks the port registry on its
 * own.
 */
#include "app/app_items.h"
#include "app_fixture.h"
#include "link/link_settings.h"
#include "model/params.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "shell/dido.h"
#include "support/controller_sim.h"

#include <QDir>
#include <cstring>
#include <functional>

namespace {

// memcpy allows an offset of any alignment. The value is in the machine's byte order, so this
// reads the file correctly on little-endian machines; four bytes must exist from `at` on.
uint32_t le32(const QByteArray& b, int at) {
  uint32_t v = 0;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

// Signature, type, stored size, and the sum of all bytes but the last two.
void expectImageFile(const QByteArray& b, uint8_t type) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. It still keeps the
  // fixed offsets below from reading past a short file.
  ASSERT_GE(b.size(), 0xA0);
  EXPECT_EQ(b.left(14), QByteArray("Sign:Velto    "));
  EXPECT_EQ(uint8_t(b[0x0F]), type);
  EXPECT_EQ(le32(b, 0x1C), uint32_t(b.size()));
  EXPECT_EQ(b.size() % 16, 0);
  // The sum is kept to 16 bits and wraps: 65535 plus 2 gives 1. It is stored low byte first in the
  // last two bytes, which are not part of it.
  uint16_t sum = 0;
  for (int i = 0; i < b.size() - 2; ++i) sum = uint16_t(sum + uint8_t(b[i]));
  EXPECT_EQ(uint8_t(b[b.size() - 2]) | uint8_t(b[b.size() - 1]) << 8, sum);
}

class MainCommandsTest : public ::testing::Test {
protected:
  MainCommandsTest() {
    InitTestApp(app);
    // A fixed clock keeps anything that depends on the time the same in each run. The boxes are
    // reset last, so messages from the setup do not count in a test.
    commands.Clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
    commands.LoadSettings();
    boxes.reset();
  }
  TFrame1& tree() { return app.tree; }
  TreeNode* proc() { return app.model.tree.root()->firstChild(); }
  TDI* di() { return dynamic_cast<TDI*>(app.model.tree.root()->child(1)->data()); }
  // A port on the next COM board that has none yet.
  StubPort* addPort(int tag, uint8_t number) {
    // AddPort takes no type argument; PendingTag has to be set before the call.
    tree().PendingTag = tag;
    auto* p = static_cast<StubPort*>(tree().AddPort());
    p->Number = number;
    TreeNode* root = app.model.tree.root();
    // Starts at 1 because child 0 is the processor. A board qualifies when either of the two low
    // mask bits is set and it has no port: mask 2 passes, mask 4 does not. If none is free, the
    // port stays unattached.
    for (int i = 1; i < root->count(); ++i)
      if (auto* b = dynamic_cast<TBlock*>(root->child(i)->data()); b && (b->InterfaceMask & 3) && !b->LinkedPort) {
        p->AttachFromCombo(1, b);
        break;
      }
    // The caption contains the number, which was changed after the port was made, so it is rebuilt
    // here.
    p->UpdateCaption();
    return p;
  }
  // Works only while no file name is set, as after a start or New. Otherwise Save writes to the
  // known file without asking, and the queued answer is left for the next dialog.
  QString saveNew(const QString& name) {
    const QString path = folder.file(name);
    dialogs.answers.push_back(path);
    EXPECT_TRUE(commands.SaveClick()) << boxes.errors().join('|').toStdString();
    return path;
  }

  // The order of these members matters: app takes boxes and the folder, and commands takes app and
  // dialogs. C++ builds them from top to bottom and destroys them in reverse, so each outlives its
  // users.
  ProgramFolder folder;
  RecordingBoxes boxes;
  AppContext app{&boxes, folder.folder};
  QueuedDialogs dialogs;
  MainCommands commands{app, dialogs};
};

}  // namespace

TEST_F(MainCommandsTest, FirstSaveAsksForANameThenSaveOverwritesWithoutAsking) {
  const QString path = saveNew(QStringLiteral("first.cfg"));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].first, FileDialogId::SaveDialog1);
  EXPECT_EQ(dialogs.asked[0].second, folder.folder);  // the folder from the settings
  EXPECT_EQ(commands.ConfigFileName, path);
  const QByteArray first = folder.read(QStringLiteral("first.cfg"));
  expectImageFile(first, 18);
  // The name field is padded with spaces to 16 bytes: 5 for the prefix, 9 for the name and 2
  // blanks.
  EXPECT_EQ(first.mid(0x20, 16), QByteArray("File:first.cfg  "));

  addPort(102, 3);
  EXPECT_TRUE(commands.SaveClick());
  // Still one dialog in total: the second Save reused the name. The added port makes the file
  // longer, which shows that it was really rewritten.
  EXPECT_EQ(dialogs.asked.size(), 1u);
  const QByteArray second = folder.read(QStringLiteral("first.cfg"));
  expectImageFile(second, 18);
  EXPECT_GT(second.size(), first.size());
  EXPECT_TRUE(boxes.errors().isEmpty());
}

TEST_F(MainCommandsTest, SaveNewOpenRoundTripThroughRealFiles) {
  addPort(102, 3);
  addPort(112, 6);
  di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Дверь");
  const QString path = saveNew(QStringLiteral("round.cfg"));

  EXPECT_TRUE(commands.NewExecute());
  EXPECT_EQ(proc()->count(), 2);  // IP port and access port
  // Another name is set before opening, so the old one can only come back from the file.
  di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Окно");

  dialogs.answers.push_back(path);
  ASSERT_TRUE(commands.OpenClick()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(dialogs.asked.back().first, FileDialogId::OpenDialog1);
  EXPECT_EQ(dialogs.asked.back().second, folder.folder);
  EXPECT_EQ(commands.ConfigFileName, path);
  ASSERT_EQ(proc()->count(), 4);
  EXPECT_EQ(proc()->child(2)->text(), QStringLiteral("3_Порт P102"));
  EXPECT_EQ(proc()->child(3)->text(), QStringLiteral("6_Порт P112"));
  EXPECT_EQ(di()->List->Row(0)->Name, QStringLiteral("Узел сигнализации.Дверь"));
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(boxes.beeps, 1);  // the load
}

TEST_F(MainCommandsTest, NewForgetsTheFileSoTheNextSaveAsks) {
  const QString path = saveNew(QStringLiteral("kept.cfg"));
  addPort(102, 3);
  ASSERT_TRUE(commands.SaveClick());
  const QByteArray before = folder.read(QStringLiteral("kept.cfg"));
  commands.NewExecute();
  // With no file chosen, the name falls back to the bare program folder, and that makes the next
  // Save ask.
  EXPECT_EQ(commands.ConfigFileName, folder.folder);
  EXPECT_FALSE(commands.SaveClick());  // the dialog is cancelled
  EXPECT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(folder.read(QStringLiteral("kept.cfg")), before);
  (void)path;
}

TEST_F(MainCommandsTest, OpenReadsAFileOfExactlyTheLimitAndRefusesOneByteMore) {
  addPort(102, 3);
  saveNew(QStringLiteral("small.cfg"));
  QByteArray image = folder.read(QStringLiteral("small.cfg"));
  // What follows the image inside the limit is never looked at.
  QByteArray padded = image + QByteArray(image::MaxFileSize - image.size(), '\0');
  folder.put(QStringLiteral("limit.cfg"), padded);
  folder.put(QStringLiteral("over.cfg"), padded + QByteArray(1, '\0'));
  commands.NewExecute();
  const QString current = commands.ConfigFileName;

  // The file over the limit differs from the accepted one by a single trailing byte, so only the
  // size can be the reason for the refusal. The refusal must leave both the name and the tree as
  // New left them.
  dialogs.answers.push_back(folder.file(QStringLiteral("over.cfg")));
  EXPECT_FALSE(commands.OpenClick());
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("не загружен"))) << boxes.errors()[0].toStdString();
  EXPECT_EQ(commands.ConfigFileName, current);  // the next Save cannot hit the foreign file
  EXPECT_EQ(proc()->count(), 2);

  dialogs.answers.push_back(folder.file(QStringLiteral("limit.cfg")));
  EXPECT_TRUE(commands.OpenClick()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(commands.ConfigFileName, folder.file(QStringLiteral("limit.cfg")));
  EXPECT_EQ(proc()->count(), 3);
}

namespace {

// The top-level groups of an image file: offset and tag of each.
std::vector<std::pair<int, uint16_t>> topGroups(const QByteArray& b) {
  // Walks from 0x90 in steps of each group's stored length, which includes its 8-byte header: a
  // group of 0x40 bytes at 0x90 puts the next at 0xD0. The first bytes that are not F1 FF end the
  // walk.
  std::vector<std::pair<int, uint16_t>> out;
  for (int pos = 0x90; pos + 8 <= b.size() && uint8_t(b[pos]) == 0xF1 && uint8_t(b[pos + 1]) == 0xFF;) {
    out.push_back({pos, uint16_t(uint8_t(b[pos + 2]) | uint8_t(b[pos + 3]) << 8)});
    pos += int(le32(b, pos + 4));
  }
  return out;
}

// Offset of the payload of a field among the fields of the group at `group`.
int fieldAt(const QByteArray& b, int group, uint16_t tag) {
  // Fields start behind the 8-byte group header and have 8-byte headers of their own, so the first
  // payload of a group at 0x90 is at 0xA0. The stored length covers header and payload. The walk
  // ends at the first byte that is not F2, and -1 means the tag was not met.
  for (int pos = group + 8; pos + 8 <= b.size() && uint8_t(b[pos]) == 0xF2;) {
    if ((uint8_t(b[pos + 2]) | uint8_t(b[pos + 3]) << 8) == tag) return pos + 8;
    pos += int(le32(b, pos + 4));
  }
  return -1;
}

// Expects exactly one image with nothing behind it, since the sum goes into the last two bytes of
// the array.
void fixSum(QByteArray& b) {
  uint16_t sum = 0;
  for (int i = 0; i < b.size() - 2; ++i) sum = uint16_t(sum + uint8_t(b[i]));
  b[b.size() - 2] = char(sum & 0xFF);
  b[b.size() - 1] = char(sum >> 8);
}

}  // namespace

TEST_F(MainCommandsTest, AFileOpenedOnlyInPartIsNeverOverwrittenByTheNextSave) {
  // One kind of partial load: damage edits the bytes of a saved file, and report is the message
  // expected ahead of the common notice.
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    QString report;
  };
  // Every edit overwrites a byte in place, so lengths and offsets stay valid and only the sum
  // needs redoing. Field 3 of the first group is the stored count of boards and ports; moving it
  // by one makes the file seem a group short or a group too long.
  const Case cases[] = {
      {"newer processor record",
       [](QByteArray& b) { b[fieldAt(b, 0x90, 48)] = 2; },
       QStringLiteral("Новая версия Процессор")},
      {"group of an unknown kind",
       [](QByteArray& b) {
         // Only the low byte of the tag changes; its high byte is 0 for 112 and for 150 alike.
         for (auto [at, tag] : topGroups(b))
           if (tag == 112) b[at + 2] = char(150);
       },
       QStringLiteral("Неизвестный тип порта,\rID = 150")},
      {"a field of a tag no reader knows",
       [](QByteArray& b) {
         // fieldAt gives the payload; 8 back is the field's header, and 2 on from there is the low
         // byte of its tag.
         for (auto [at, tag] : topGroups(b))
           if (tag == 102) b[fieldAt(b, at, 2) - 8 + 2] = char(250);  // the board number's tag
       },
       QStringLiteral("Записи конфигурации: неизвестные или повторные поля не загружены (1).")},
      {"another group in the processor's place",
       [](QByteArray& b) { b[0x90 + 2] = char(162); },
       QStringLiteral("Записи процессора не найдены: его настройки не загружены.")},
      {"fewer groups than counted",
       [](QByteArray& b) { b[fieldAt(b, 0x90, 3)] = char(b[fieldAt(b, 0x90, 3)] + 1); },
       QStringLiteral("В файле меньше плат и портов, чем указано в записи процессора.")},
      {"more groups than counted",
       [](QByteArray& b) { b[fieldAt(b, 0x90, 3)] = char(b[fieldAt(b, 0x90, 3)] - 1); },
       QStringLiteral("В файле больше плат и портов, чем указано в записи процессора: лишние не загружены.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New also clears the file name left by the previous round, without which saveNew would not be
    // asked for a path.
    commands.NewExecute();
    addPort(102, 3);
    addPort(112, 6);
    di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Дверь");
    const QString path = saveNew(QStringLiteral("part.cfg"));
    QByteArray bytes = folder.read(QStringLiteral("part.cfg"));
    c.damage(bytes);
    // With the old sum, the load would trip over the checksum and not over the damage under test.
    fixSum(bytes);
    folder.put(QStringLiteral("part.cfg"), bytes);

    commands.NewExecute();
    di()->List->Row(0)->Name = QStringLiteral("Узел сигнализации.Окно");
    boxes.reset();
    dialogs.asked.clear();
    dialogs.answers.push_back(path);
    ASSERT_TRUE(commands.OpenClick());
    // Said once, with what follows for the file.
    ASSERT_EQ(boxes.errors().size(), 1) << boxes.errors().join('|').toStdString();
    EXPECT_EQ(boxes.errors()[0], c.report + QStringLiteral("\r\n") + SkippedPartNotice);
    // The rest is read.
    EXPECT_EQ(di()->List->Row(0)->Name, QStringLiteral("Узел сигнализации.Дверь"));
    // Only the first added port is checked, because the case that turns tag 112 into 150 spoils
    // the record of the second.
    EXPECT_EQ(proc()->child(2)->text(), QStringLiteral("3_Порт P102"));
    // The name is forgotten: Save asks, and a cancelled dialog writes nothing.
    EXPECT_EQ(commands.ConfigFileName, folder.folder);
    EXPECT_FALSE(commands.SaveClick());
    // Two dialogs: the Open, then the Save that was cancelled for lack of an answer.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].first, FileDialogId::SaveDialog1);
    EXPECT_EQ(folder.read(QStringLiteral("part.cfg")), bytes);
  }
}

TEST_F(MainCommandsTest, AFileThatIsNoConfigurationKeepsTheCurrentName) {
  const QString path = saveNew(QStringLiteral("mine.cfg"));
  folder.put(QStringLiteral("foreign.cfg"), QByteArray("not a configuration at all"));
  dialogs.answers.push_back(folder.file(QStringLiteral("foreign.cfg")));
  EXPECT_FALSE(commands.OpenClick());
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Ошибка сигнатуры файла "))) << boxes.errors()[0].toStdString();
  EXPECT_EQ(commands.ConfigFileName, path);
  // Save goes to the earlier file without a dialog, and the foreign one must keep its bytes.
  EXPECT_TRUE(commands.SaveClick());
  EXPECT_EQ(folder.read(QStringLiteral("foreign.cfg")), QByteArray("not a configuration at all"));
}

TEST_F(MainCommandsTest, OpenTakesTheIdentityOfTheFilesTypeBeforeReadingTheLists) {
  // Saved for firmware 2.5: the lists are in the current layout.
  di()->List->Row(3)->Name = QStringLiteral("Узел сигнализации.Ворота");
  di()->List->Row(3)->Inversion = 4;  // the older layout has no inversion bit
  addPort(132, 4);  // two-position ТС: allowed from 2.4 on
  const QString path = saveNew(QStringLiteral("fw25.cfg"));
  // The editor is now set to firmware 1.0, whose lists use the older layout.
  TController* c = tree().Controller();
  c->ApplyVersion(1, 0);
  ASSERT_EQ(app.model.Ident.Major, 1);
  // Under firmware 1.0 the type 132 port is not allowed and shows state 3. The load has to clear
  // that as well, by taking over version 2.5.
  ASSERT_EQ(proc()->child(2)->stateIndex(), 3);

  dialogs.answers.push_back(path);
  ASSERT_TRUE(commands.OpenClick()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(app.model.Ident.Major, 2);
  EXPECT_EQ(app.model.Ident.Minor, 5);
  EXPECT_EQ(di()->List->Row(3)->Name, QStringLiteral("Узел сигнализации.Ворота"));
  // The value 4 can come back only through the current layout, so version 2.5 must be in force
  // before the lists are read.
  EXPECT_EQ(di()->List->Row(3)->Inversion, 4);
  EXPECT_EQ(di()->List->Row(3)->Position, 0);
  EXPECT_EQ(c->LabelVerRTU, QStringLiteral("v 2.5"));
  EXPECT_TRUE(c->AllowedPorts.test(132));
  ASSERT_EQ(proc()->count(), 3);
  EXPECT_NE(proc()->child(2)->stateIndex(), 3);
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
}

TEST_F(MainCommandsTest, FailedWritesAreReportedInRussian) {
  // A plain file stands where the path needs a folder, so the write has to fail.
  folder.put(QStringLiteral("plainfile"), "x");
  dialogs.answers.push_back(folder.file(QStringLiteral("plainfile/a.cfg")));
  EXPECT_FALSE(commands.SaveClick());
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("не записан"))) << boxes.errors()[0].toStdString();

  // The settings file cannot be replaced: said once, nothing else lost.
  ASSERT_TRUE(QDir(folder.folder).mkdir(QStringLiteral("Velto.ini")));
  boxes.reset();
  commands.FormClose();
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Velto.ini"))) << boxes.errors()[0].toStdString();
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("не записан")));
}

TEST_F(MainCommandsTest, SaveStopsWhenTheChecksAbort) {
  addPort(102, 3);
  // Both ports get number 3, and the checks refuse that. They run before the dialog, so the queued
  // answer is not used and no file appears.
  addPort(112, 3);
  dialogs.answers.push_back(folder.file(QStringLiteral("never.cfg")));
  EXPECT_FALSE(commands.SaveClick());
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("never.cfg"))));
  // Looks for the message among all errors, since the checks may report their own as well.
  EXPECT_TRUE(boxes.errors().contains(QStringLiteral("Сохранение прервано.")));
}

TEST_F(MainCommandsTest, FileCommandsWaitForARunningTransfer) {
  app.ControllerBusy = true;
  dialogs.answers.push_back(folder.file(QStringLiteral("x.cfg")));
  EXPECT_FALSE(commands.OpenClick());
  EXPECT_FALSE(commands.SaveClick());
  EXPECT_FALSE(commands.NewExecute());
  EXPECT_TRUE(dialogs.asked.empty());
  // One beep for each of the three refused commands; none of them gets as far as a dialog.
  EXPECT_EQ(boxes.beeps, 3);
}

TEST_F(MainCommandsTest, LinkTestOpensAndClosesTheComPortAndReportsFailure) {
  LinkSettings& s = app.link.Settings();
  s.LinkMode = 0;
  s.ComDevices[1] = folder.file(QStringLiteral("no-such-tty"));
  commands.TestLink();
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Ошибка при инициализации СОМ-порта\n")));
  // Longer than the fixed heading, so a reason must follow it.
  EXPECT_GT(boxes.errors()[0].size(), QStringLiteral("Ошибка при инициализации СОМ-порта\n").size());
  EXPECT_FALSE(app.link.IsOpen());

  ControllerSim sim;
  // The simulator's pseudo-terminal serves as a COM port that can be opened. The test must close
  // it again, on success as after the failure above.
  s.ComDevices[1] = sim.openPty();
  ASSERT_FALSE(s.ComDevices[1].isEmpty());
  boxes.reset();
  commands.TestLink();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_FALSE(app.link.IsOpen());

  s.LinkMode = 1;
  commands.TestLink();
  s.LinkMode = 7;  // no link: nothing to test
  commands.TestLink();
  EXPECT_TRUE(boxes.errors().isEmpty());
}

// The program's port factory: a class for every port type the controllers
// know, nothing for the menu's other entries (131 among them), which the
// menu then answers with "Неизвестный тип порта".
TEST(ProgramPorts, EveryPortTypeWithAClassIsRegisteredAndNoOther) {
  ProgramFolder folder;
  RecordingBoxes boxes;
  AppContext app{&boxes, folder.folder};
  InitApp(app);
  const std::set<int> classes{100, 101, 102, 106, 112, 115, 117, 118, 119, 120, 123, 125, 129, 132, 133, 135};
  // Covers every value of a byte and compares both ways: a listed type without a class fails, and
  // so does a class for an unlisted type such as 131. The tag is printed to name the culprit.
  for (int tag = 0; tag < 256; ++tag) EXPECT_EQ(app.registry.port(tag) != nullptr, classes.count(tag) == 1) << tag;
}
