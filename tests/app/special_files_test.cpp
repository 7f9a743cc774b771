// Every reader of a file beside the program, over files that are no plain
// readable file of its kind: a FIFO, a device, a link to a device, a NUL
// byte inside, UTF-16 text, a file one byte too large. No reader may hang or
// read without end, and none may write back over what it could not read:
// the entry in the file's place is afterwards what it was.
#include "app/app_items.h"
#include "devices/device_library.h"
#include "devices/device_services.h"
#include "devices/iec103_library.h"
#include "devices/iec103_picker.h"
#include "devices/modbus_library.h"
#include "devices/port_modbus.h"
#include "devices/table_grid.h"
#include "model/image.h"
#include "model/image_buffer.h"
#include "model/storage.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "ports/port_auto.h"
#include "app_fixture.h"
#include "shell/login.h"
#include "support/special_files.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using special::Kind;

// What stands at a path, to tell afterwards whether anything replaced it.
struct Entry {
  bool exists = false;
  mode_t type = 0;
  QString link;
  QByteArray bytes;

  static Entry At(const QString& path) {
    Entry e;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return e;
    e.exists = true;
    e.type = st.st_mode & S_IFMT;
    if (S_ISLNK(st.st_mode)) e.link = QFileInfo(path).symLinkTarget();
    if (S_ISREG(st.st_mode)) {
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) e.bytes = f.readAll();
    }
    return e;
  }
  bool operator==(const Entry&) const = default;
};

class SpecialFiles : public ::testing::Test {
protected:
  SpecialFiles() {
    InitApp(app);
    DeviceServices::Of(app.tree).ProgramFolder = folder.folder;
    QDir(folder.folder).mkpath(QStringLiteral("MODBUS"));
    QDir(folder.folder).mkpath(QStringLiteral("IEC_103"));
    boxes.reset();
  }

  // A reader: where its file lies, the text a good file of its kind holds,
  // the size one byte too large for it, and what it does with the file:
  // read it and, where the program would, write it back.
  struct Reader {
    const char* name;
    QString file;  // inside the program folder
    QByteArray text;
    qint64 tooLarge;
    bool anyPath;  // the reader is given the path itself, not a folder
    // What it reports: every kind, only what it cannot read at all (a NUL
    // byte or UTF-16 is data to it), or nothing (it shows an empty list).
    enum { Every, Unreadable, Nothing } speaks;
    std::function<void(const QString& path, QStringList& said)> run;
  };

  std::vector<Reader> readers() {
    const QByteArray library = cp1251::encode(QStringLiteral(
        "[Устройства]\r\nНасос-1=\r\nНасос-2=\r\n[Таблица ТС]\r\n1_Адрес=$0010\r\n1_Количество=2\r\n[Список ТС]\r\n$0010=Пуск\r\n"));
    const QByteArray library103 = cp1251::encode(QStringLiteral(
        "[Устройства]\r\nREL1=\r\nREL2=\r\n[Таблица ТС]\r\nТС_1=1 16\r\n[Список ТС]\r\n1 16=Пуск защиты\r\n"));
    const qint64 iniTooLarge = IniFile::MaxFileSize + 1;
    auto libraryRun = [this](const QString& folderName, const QString& type) {
      return [this, folderName, type](const QString&, QStringList& said) {
        DeviceLibrary lib(folder.folder + folderName);
        lib.Load();
        said << lib.LoadNotices();
        QString error;
        const auto fill = [](IniFile& f) { f.writeString(QStringLiteral("Таблица ТС"), QStringLiteral("1_Адрес"), QStringLiteral("$0020")); };
        if (!lib.SaveType(type, fill, &error) && !error.isEmpty()) said << error;
        if (!lib.DeleteType(type, &error) && !error.isEmpty()) said << error;
        // A new type would start as a copy of the current file.
        lib.SetCurrent(lib.TypeFile(type));
        if (!lib.SaveType(QStringLiteral("Новый"), fill, &error) && !error.isEmpty()) said << error;
        QFile::remove(lib.FilePath(QStringLiteral("Новый.ini")));
      };
    };
    return {
        {"Velto.ini at start and exit", QStringLiteral("Velto.ini"),
         "[Form]\r\nTop=10\r\n[Progs]\r\nDirConf=/data/\r\n[ComDevices]\r\nCOM1=/dev/ttyUSB0\r\n[GPS]\r\nSntpServer=10.0.0.1\r\n", iniTooLarge,
         false, Reader::Every,
         [this](const QString&, QStringList& said) {
           commands.LoadSettings();
           commands.FormClose();
           said << boxes.errors();
         }},
        {"Modbus library", QStringLiteral("MODBUS/Насосы.ini"), library, iniTooLarge, false, Reader::Every,
         libraryRun(QStringLiteral("MODBUS"), QStringLiteral("Насос-1"))},
        {"IEC-103 library", QStringLiteral("IEC_103/Защиты.ini"), library103, iniTooLarge, false, Reader::Every,
         libraryRun(QStringLiteral("IEC_103"), QStringLiteral("REL1"))},
        {"Modbus port added", QStringLiteral("MODBUS/Насосы.ini"), library, iniTooLarge, false, Reader::Every,
         [this](const QString&, QStringList& said) {
           // A tree of its own: the library is read once per run.
           AppContext own{&boxes, folder.folder};
           InitApp(own);
           DeviceServices::Of(own.tree).ProgramFolder = folder.folder;
           own.tree.AddPortClick(TPortMODBUS::Tag);
           said << boxes.errors();
         }},
        {"catalogues read from disk", QStringLiteral("MODBUS/Насосы.ini"), library, iniTooLarge, true, Reader::Nothing,
         [](const QString& path, QStringList&) {
           (void)modbus::CatalogueLines(path, QStringLiteral("Список ТС"));
           (void)iec103::CatalogueLines(path, QStringLiteral("Список ТС"));
         }},
        {"exchange file import", QStringLiteral("auto.ini"), "[TS_out]\r\n1=X\r\n2=Y\r\n[TU_out]\r\n1=Z\r\n", iniTooLarge, true,
         Reader::Every,
         [](const QString& path, QStringList& said) {
           AutomationOutputs out;
           QString error;
           if (!ReadExchangeFile(path, out, &error)) said << error;
         }},
        {"exchange file export", QStringLiteral("auto.ini"), "[Other]\r\nA=1\r\n[TS_in]\r\n0=old\r\n[TS_out]\r\n1=X\r\n",
         iniTooLarge, true, Reader::Every,
         [this](const QString& path, QStringList& said) {
           QString error;
           if (!WriteExchangeFile(*app.model.Storage, path, &error)) said << error;
         }},
        {"key file", QStringLiteral("Password.ini"), "admin=KEY1\r\noper=KEY2\r\n", ImageBuffer::Capacity + 1, true, Reader::Every,
         [](const QString& path, QStringList& said) {
           QString error;
           if (!login::AddUserToKeyFile(path, QStringLiteral("admin"), QStringLiteral("secret"), &error)) said << error;
         }},
        {"table file", QStringLiteral("Data/_2026_03_04.txt"), "1\t16\t\r\n4\t144\t\r\n",
         qint64(8192 + 1) * (TableGrid::MaxText + 2) + 1, true, Reader::Unreadable,
         [](const QString& path, QStringList& said) {
           TableGrid table;
           table.SetColumnCount(2);
           QString error;
           if (!table.LoadFromFile(path, &error)) said << error;
         }},
        {"configuration opened (F3)", QStringLiteral("a.cfg"), QByteArray("Sign:Velto    \0\x12", 16), 1048577, true, Reader::Unreadable,
         [this](const QString& path, QStringList& said) {
           dialogs.answers.push_back(path);
           commands.OpenClick();
           said << boxes.errors();
         }},
        {"program file for the controller", QStringLiteral("prog.bin"), QByteArray("\x7F" "ELF\0\0", 6), ImageBuffer::Capacity + 1,
         true, Reader::Unreadable,
         [this](const QString& path, QStringList& said) {
           (void)ReadImageFile(app.model, path, ImageBuffer::Capacity);
           said << boxes.errors();
         }},
    };
  }

  ProgramFolder folder;
  RecordingBoxes boxes;
  AppContext app{&boxes, folder.folder};
  QueuedDialogs dialogs;
  MainCommands commands{app, dialogs};
};

}  // namespace

TEST_F(SpecialFiles, NoReaderHangsOrWritesBackOverWhatItCouldNotRead) {
  for (const Reader& r : readers()) {
    for (Kind kind : special::AllKinds) {
      SCOPED_TRACE(std::string(r.name) + ": " + special::NameOf(kind));
      boxes.reset();
      QDir(folder.folder).mkpath(QFileInfo(folder.file(r.file)).path());
      const QString path = special::Make(kind, folder.file(r.file), r.text, r.tooLarge, r.anyPath);
      ASSERT_FALSE(path.isEmpty());
      const Entry before = Entry::At(path);
      QStringList said;
      EXPECT_TRUE(special::EndsInTime([&] { r.run(path, said); }, path));
      EXPECT_EQ(Entry::At(path), before) << "the file was written over";
      const bool damaged = kind == Kind::Nul || kind == Kind::Utf16;
      if (r.speaks == Reader::Every || (r.speaks == Reader::Unreadable && !damaged)) {
        // Said, naming the file (a device reached through a link is named by the link).
        EXPECT_FALSE(said.isEmpty());
        const QString name = QFileInfo(path).fileName();
        EXPECT_TRUE(said.join('|').contains(name)) << said.join('|').toStdString();
      }
      QFile::remove(folder.file(r.file));
    }
  }
}

// The damaged files of the issue, read whole up to the NUL: what lay beyond
// it is not lost at the next write.
TEST_F(SpecialFiles, ANulByteInVeltoIniLosesNothingAtExit) {
  const QByteArray head = "[Form]\r\nTop=10\r\n";
  const QByteArray tail = "[Progs]\r\nDirConf=/data/\r\n[ComDevices]\r\nCOM1=/dev/ttyUSB0\r\n[GPS]\r\nSntpServer=10.0.0.1\r\n"
                          "[Key]\r\nUserLogin=oper\r\n";
  folder.put(QStringLiteral("Velto.ini"), special::NulProfile(head, tail));
  commands.LoadSettings();
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].startsWith(
      QStringLiteral("Файл \"%1\" прочитан не полностью: за нулевым байтом").arg(folder.file(QStringLiteral("Velto.ini")))))
      << boxes.errors()[0].toStdString();
  EXPECT_EQ(commands.Bounds.Top, 10);  // what was read is used
  commands.FormClose();
  EXPECT_EQ(folder.read(QStringLiteral("Velto.ini")), special::NulProfile(head, tail));
}

// A folder of several damaged library files is said in one box, every file named.
TEST_F(SpecialFiles, DamagedLibraryFilesAreSaidInOneBox) {
  folder.put(QStringLiteral("MODBUS/Насосы.ini"), special::NulProfile("[Устройства]\r\n", "[Таблица ТС]\r\n"));
  folder.put(QStringLiteral("MODBUS/Реле.ini"), special::NulProfile("[Устройства]\r\n", "[Список ТС]\r\n"));
  app.tree.AddPortClick(TPortMODBUS::Tag);
  ASSERT_EQ(boxes.errors().size(), 1) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Насосы.ini"))) << boxes.errors()[0].toStdString();
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Реле.ini"))) << boxes.errors()[0].toStdString();
}
