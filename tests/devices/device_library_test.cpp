// The device library core: a folder of code-page-1251 INI files, the type
// list, the current file, writing and deleting types, the names refused as
// types, and failed writes that leave memory and disk as they were.
#include "devices/device_library.h"
#include "platform/codec.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs DeviceLibrary against real files in a temporary folder, because what it promises concerns
// disk and memory together. A test writes INI files into LIB, loads a library over them, makes a
// change, and then compares the object in memory with the files. Where persistence matters, a
// second DeviceLibrary is loaded over the same folder, so the check sees what a later run would
// read. The fixture is built anew for each test, so no files carry over. Files written after Load
// are on disk but not in the loaded library, and some tests depend on that order.
class Library : public ::testing::Test {
protected:
  Library() { root.mkpath(QStringLiteral("LIB")); }

  // Ends with a slash because the helpers append file names to it directly.
  QString folder() const { return dir.path() + QStringLiteral("/LIB/"); }
  // Lines are joined with CR LF and encoded in code page 1251, the form the library reads. A
  // failed ASSERT leaves this helper but not the calling test.
  void write(const QString& name, const QStringList& lines) {
    QFile f(folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  }
  // A file that cannot be opened reads as empty, the same as an empty file.
  QByteArray read(const QString& name) const {
    QFile f(folder() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Folders and hidden entries are listed too, so a stray directory or dot file left by a refused
  // write shows up. Sorting by name makes two listings comparable.
  QStringList onDisk() const {
    return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // Looks one level above LIB, where a name such as "../LIB2" would land if it were taken as a
  // path.
  QStringList besideLibrary() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // Puts a folder where a library file was, so that writing or deleting it fails.
  void blockFile(const QString& name) {
    ASSERT_TRUE(QFile::remove(folder() + name));
    // The subfolder keeps the blocking folder non-empty, so removing it as a directory fails as
    // well as removing it as a file.
    ASSERT_TRUE(QDir(folder()).mkpath(name + QStringLiteral("/inside")));
  }
  // Two pump types share one file; a valve has one of its own.
  void twoFiles() {
    write(QStringLiteral("Насосы.ini"), {"[Устройства]", "Насос-1=", "Насос-2=", "[Список ТС]", "$0001=Пуск"});
    write(QStringLiteral("Клапан.ini"), {"[Устройства]", "Клапан=", "[Список ТИ]", "$0010=Давление"});
  }
  // The value is captured by copy, so the returned function does not depend on the lifetime of the
  // argument.
  static auto fillWith(const QString& value) {
    return [value](IniFile& f) { f.writeString(QStringLiteral("Таблица"), QStringLiteral("1_Адрес"), value); };
  }

  QTemporaryDir dir;
  // Must stay declared after dir: members are initialized in declaration order, and this one calls
  // dir.path().
  QDir root{dir.path()};
};

}  // namespace

TEST_F(Library, ListsTheTypesOfEveryFileInOrderAndFindsThemIgnoringCase) {
  twoFiles();
  // The lower-case section name and upper-case extension must still be recognized. Its "клапан"
  // repeats a type of Клапан.ini in another case.
  write(QStringLiteral("Прочие.INI"), {"[устройства]", "клапан=", "Реле="});
  write(QStringLiteral(".скрытый.ini"), {"[Устройства]", "Скрытый="});
  write(QStringLiteral("заметки.txt"), {"[Устройства]", "Не тип="});
  DeviceLibrary lib(folder());
  lib.Load();
  EXPECT_EQ(lib.FileNames(), (QStringList{".скрытый.ini", "Клапан.ini", "Насосы.ini", "Прочие.INI"}));
  // Types follow file order, then key order within a file. The duplicate "клапан" stays in the
  // list; only lookup settles which file wins.
  EXPECT_EQ(lib.TypeNames(), (QStringList{"Скрытый", "Клапан", "Насос-1", "Насос-2", "клапан", "Реле"}));
  // The first file naming a type wins.
  ASSERT_NE(lib.FindType(QStringLiteral("КЛАПАН")), nullptr);
  EXPECT_EQ(lib.FindType(QStringLiteral("КЛАПАН"))->FileName, QStringLiteral("Клапан.ini"));
  // Names match whole: "Насос" is merely the start of "Насос-1" and finds nothing.
  EXPECT_EQ(lib.FindType(QStringLiteral("Насос")), nullptr);
  EXPECT_EQ(lib.TypesOfFile(QStringLiteral("Насосы.ini")), (QStringList{"Насос-1", "Насос-2"}));
  // The last file read is current; a type's file becomes current on request.
  EXPECT_EQ(lib.Current(), lib.File(QStringLiteral("Прочие.INI")));
  ASSERT_TRUE(lib.MakeCurrent(QStringLiteral("насос-2")));
  EXPECT_EQ(lib.Lookup(QStringLiteral("Список ТС"), QStringLiteral("$0001"), QStringLiteral("?")), QStringLiteral("Пуск"));
  EXPECT_FALSE(lib.MakeCurrent(QStringLiteral("Насос")));
  // The failed MakeCurrent just above leaves the earlier choice in place.
  EXPECT_EQ(lib.Current(), lib.File(QStringLiteral("Насосы.ini")));

  // A folder that does not exist counts as loaded and empty, and Lookup then returns the caller's
  // default.
  DeviceLibrary missing(dir.path() + QStringLiteral("/NONE"));
  missing.Load();
  EXPECT_TRUE(missing.Loaded());
  EXPECT_EQ(missing.FileCount(), 0);
  EXPECT_EQ(missing.Current(), nullptr);
  EXPECT_EQ(missing.Lookup(QStringLiteral("Список ТС"), QStringLiteral("$0001"), QStringLiteral("Пр_0001")),
            QStringLiteral("Пр_0001"));
}

TEST_F(Library, RefusesNamesThatCannotBeAFileOrAKeyAndWritesNothing) {
  twoFiles();
  DeviceLibrary lib(folder());
  lib.Load();
  const QStringList before = onDisk(), outside = besideLibrary();
  // Covers path separators, double dots, wildcards, control characters, INI syntax, outer spaces
  // and a character that code page 1251 lacks. The literal "a\x01" "b" is split because b is a hex
  // digit and would otherwise be read as part of the escape.
  const QString refused[] = {
      "",        "a/b",     "a\\b",    "..",      "x..y",   "../LIB2", "a:b",   "a*b",   "a?b", "a<b",
      "a>b",     "a|b",     "a\"b",    "a\tb",    "a\x01" "b", "a\x7f",   "a=b",   "[a",    "a]",  ";a",
      " a",      "a ",      "снег☃"};
  for (const QString& name : refused) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(DeviceLibrary::NameProblem(name).isEmpty());
    QString error;
    EXPECT_FALSE(lib.SaveType(name, fillWith(QStringLiteral("$0001")), &error));
    // The empty name must be refused with some problem text, but the wording of its error is left
    // open.
    if (!name.isEmpty()) {
      EXPECT_TRUE(error.contains(QStringLiteral("В записи отказано"))) << error.toStdString();
    }
    EXPECT_FALSE(lib.HasType(name));
  }
  EXPECT_EQ(onDisk(), before);
  EXPECT_EQ(besideLibrary(), outside);
  EXPECT_EQ(lib.FileCount(), 2);
  // The near misses of the refused list: a semicolon is fine when it is not first, a single dot is
  // fine, and № exists in code page 1251.
  for (const QString& name : {QStringLiteral("Насос-3"), QStringLiteral("РТУ (2) v1.5"), QStringLiteral("a;b"),
                              QStringLiteral("Щит №4")})
    EXPECT_EQ(DeviceLibrary::NameProblem(name), QString()) << name.toStdString();
}

TEST_F(Library, ANewTypeStartsAsACopyOfTheCurrentFileAndDescribesItselfAlone) {
  twoFiles();
  DeviceLibrary lib(folder());
  lib.Load();
  // Chooses the file the new type is copied from; the "Пуск" entry checked below comes from there.
  ASSERT_TRUE(lib.MakeCurrent(QStringLiteral("Насос-1")));
  QString error;
  ASSERT_TRUE(lib.SaveType(QStringLiteral("Насос-3"), fillWith(QStringLiteral("$0100")), &error)) << error.toStdString();
  EXPECT_EQ(lib.Current(), lib.File(QStringLiteral("Насос-3.ini")));
  // In memory the new file is added at the end, so its type comes last.
  EXPECT_EQ(lib.TypeNames(), (QStringList{"Клапан", "Насос-1", "Насос-2", "Насос-3"}));

  // What the next run reads is what this one holds (its files in name order).
  DeviceLibrary again(folder());
  again.Load();
  // After a reload Насос-3.ini comes before Насосы.ini, since the sixth character "-" sorts before
  // "ы". The order therefore differs from the one in memory just after saving.
  EXPECT_EQ(again.TypeNames(), (QStringList{"Клапан", "Насос-3", "Насос-1", "Насос-2"}));
  IniFile* f = again.File(QStringLiteral("Насос-3.ini"));
  ASSERT_NE(f, nullptr);
  // The pump names of the copied file must not come along, or one type would be described by two
  // files.
  EXPECT_EQ(f->keys(DeviceLibrary::DevicesSection()), QStringList{"Насос-3"});
  EXPECT_EQ(f->readString(QStringLiteral("Список ТС"), QStringLiteral("$0001")), QStringLiteral("Пуск"));
  EXPECT_EQ(f->readString(QStringLiteral("Таблица"), QStringLiteral("1_Адрес")), QStringLiteral("$0100"));
  EXPECT_TRUE(read(QStringLiteral("Насос-3.ini")).contains(cp1251::encode(QStringLiteral("[Устройства]"))));
  // The file copied from is untouched.
  EXPECT_EQ(again.TypesOfFile(QStringLiteral("Насосы.ini")), (QStringList{"Насос-1", "Насос-2"}));

  // Rewriting a type of its own file keeps the file's other lines.
  ASSERT_TRUE(lib.SaveType(QStringLiteral("клапан"), fillWith(QStringLiteral("$0200")), &error));
  DeviceLibrary third(folder());
  third.Load();
  // The key takes the spelling passed to SaveType, while the file keeps its old name.
  EXPECT_EQ(third.TypesOfFile(QStringLiteral("Клапан.ini")), QStringList{"клапан"});
  EXPECT_EQ(third.File(QStringLiteral("Клапан.ini"))->readString(QStringLiteral("Список ТИ"), QStringLiteral("$0010")),
            QStringLiteral("Давление"));

  // Without a current file a new type starts empty.
  lib.SetCurrent(nullptr);
  // An empty fill function is allowed and leaves just the devices section.
  ASSERT_TRUE(lib.SaveType(QStringLiteral("Пустой"), {}, &error));
  EXPECT_EQ(lib.File(QStringLiteral("Пустой.ini"))->sections(), QStringList{"Устройства"});
}

TEST_F(Library, NeverOverwritesAFileThatDescribesOtherTypes) {
  twoFiles();
  DeviceLibrary lib(folder());
  lib.Load();
  // A file of the new type's name, in the library or put there since it was read.
  write(QStringLiteral("Позже.ini"), {"[Устройства]", "Другой="});
  const QByteArray pumps = read(QStringLiteral("Насосы.ini")), later = read(QStringLiteral("Позже.ini"));
  // Three different clashes: a loaded file with that name, a file that exists on disk but was not
  // loaded, and a type that shares its file with another.
  for (const QString& name : {QStringLiteral("Насосы"), QStringLiteral("Позже"), QStringLiteral("Насос-2")}) {
    SCOPED_TRACE(name.toStdString());
    QString error;
    EXPECT_FALSE(lib.SaveProblem(name).isEmpty());
    EXPECT_FALSE(lib.SaveType(name, fillWith(QStringLiteral("$0001")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("В записи отказано"))) << error.toStdString();
  }
  // Compared exactly, including the double spaces around the file name.
  EXPECT_EQ(lib.SaveProblem(QStringLiteral("Насос-1")),
            QStringLiteral("Файл  Насосы.ini  содержит описание нескольких устройств. В записи отказано. Задайте другое имя."));
  EXPECT_EQ(read(QStringLiteral("Насосы.ini")), pumps);
  EXPECT_EQ(read(QStringLiteral("Позже.ini")), later);
  EXPECT_EQ(lib.TypeNames(), (QStringList{"Клапан", "Насос-1", "Насос-2"}));
}

TEST_F(Library, DeletingATypeDropsItsKeyOrItsWholeFile) {
  twoFiles();
  DeviceLibrary lib(folder());
  lib.Load();
  QString error;
  ASSERT_TRUE(lib.DeleteType(QStringLiteral("насос-1"), &error)) << error.toStdString();
  EXPECT_EQ(lib.TypeNames(), (QStringList{"Клапан", "Насос-2"}));
  EXPECT_EQ(lib.Current(), lib.File(QStringLiteral("Насосы.ini")));
  DeviceLibrary again(folder());
  again.Load();
  EXPECT_EQ(again.TypesOfFile(QStringLiteral("Насосы.ini")), QStringList{"Насос-2"});
  EXPECT_EQ(again.File(QStringLiteral("Насосы.ini"))->readString(QStringLiteral("Список ТС"), QStringLiteral("$0001")),
            QStringLiteral("Пуск"));

  // "Насос-2" is now the last type in its file, so the whole file goes. Current becomes null
  // instead of moving on to Клапан.ini.
  ASSERT_TRUE(lib.DeleteType(QStringLiteral("Насос-2"), &error));
  EXPECT_EQ(lib.TypeNames(), QStringList{"Клапан"});
  EXPECT_EQ(lib.FileNames(), QStringList{"Клапан.ini"});
  EXPECT_EQ(lib.Current(), nullptr);
  EXPECT_EQ(onDisk(), QStringList{"Клапан.ini"});
  EXPECT_FALSE(lib.DeleteType(QStringLiteral("Насос-2"), &error));
}

TEST_F(Library, AWriteOrDeleteThatFailsLeavesTheLibraryAsItWas) {
  twoFiles();
  write(QStringLiteral("Реле.ini"), {"[Устройства]", "Реле="});
  DeviceLibrary lib(folder());
  lib.Load();
  const QStringList types = lib.TypeNames();
  const QByteArray valve = lib.File(QStringLiteral("Клапан.ini"))->toBytes();
  const QByteArray pumps = lib.File(QStringLiteral("Насосы.ini"))->toBytes();
  // Blocked after Load, so the library still holds the contents and the failure comes at the write
  // or delete itself.
  blockFile(QStringLiteral("Клапан.ini"));
  blockFile(QStringLiteral("Насосы.ini"));
  // Реле.ini was read last and is not blocked. A successful save would make the written file
  // current, so an unchanged value shows that the failed one did not.
  IniFile* current = lib.Current();

  struct Case {
    const char* what;
    std::function<bool(QString*)> change;
  } cases[] = {
      {"rewrite", [&](QString* e) { return lib.SaveType(QStringLiteral("Клапан"), fillWith(QStringLiteral("$0300")), e); }},
      {"delete a file", [&](QString* e) { return lib.DeleteType(QStringLiteral("Клапан"), e); }},
      {"delete a key", [&](QString* e) { return lib.DeleteType(QStringLiteral("Насос-1"), e); }},
  };
  // The cases share one library, so each must leave it intact for the next. Deleting "Насос-1" has
  // to rewrite its file, as "Насос-2" remains there, while deleting "Клапан" has to remove one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(c.change(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lib.TypeNames(), types);
    EXPECT_EQ(lib.File(QStringLiteral("Клапан.ini"))->toBytes(), valve);
    EXPECT_EQ(lib.File(QStringLiteral("Насосы.ini"))->toBytes(), pumps);
    EXPECT_EQ(lib.Current(), current);
  }

  // A new type whose folder cannot be made is not listed either, and the
  // message names the folder.
  const QString blocked = dir.path() + QStringLiteral("/NONE");
  {
    // A plain file takes the place of the library folder; the inner scope closes it before the
    // library looks.
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  DeviceLibrary gone(blocked);
  gone.Load();
  QString error;
  EXPECT_FALSE(gone.SaveType(QStringLiteral("Новый"), {}, &error));
  EXPECT_EQ(error, QStringLiteral("Папка \"%1\" не создана: на её месте файл. Тип устройства не записан.").arg(blocked))
      << error.toStdString();
  EXPECT_EQ(gone.FileCount(), 0);
  EXPECT_FALSE(gone.HasType(QStringLiteral("Новый")));
  // The file in the way must survive the refused save.
  EXPECT_TRUE(QFileInfo(blocked).isFile());
}

TEST_F(Library, TheFirstTypeOfAFreshInstallMakesTheFolder) {
  // The fixture does not create this folder, and the path has no trailing slash, so SaveType must
  // both make the folder and put the file inside it.
  const QString fresh = dir.path() + QStringLiteral("/MODBUS");
  DeviceLibrary lib(fresh);
  lib.Load();
  EXPECT_EQ(lib.FileCount(), 0);
  QString error;
  ASSERT_TRUE(lib.SaveType(QStringLiteral("Насос"), fillWith(QStringLiteral("$0001")), &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/Насос.ini")).isFile());
  DeviceLibrary again(fresh);
  again.Load();
  EXPECT_EQ(again.TypeNames(), QStringList{QStringLiteral("Насос")});
  // Written afresh: CR LF, no blank lines.
  EXPECT_EQ(again.File(QStringLiteral("Насос.ini"))->toBytes(), cp1251::encode(QStringLiteral("[Устройства]\r\nНасос=\r\n[Таблица]\r\n1_Адрес=$0001\r\n")));
}

TEST_F(Library, SaysWhatItPassedOverAndNeverWritesAFileReadInPart) {
  twoFiles();
  // Several types, the second behind a NUL byte: as read, the file describes one.
  const QByteArray damaged = cp1251::encode(QStringLiteral("[Устройства]\r\nРеле-1=\r\n")) + '\0' +
                             cp1251::encode(QStringLiteral("Реле-2=\r\n[Список ТС]\r\n$0001=Пуск\r\n"));
  {
    // Written directly because the bytes contain a NUL and must land exactly as given, for the
    // comparison at the end.
    QFile f(folder() + QStringLiteral("Реле.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  // An ordinary blocking open of a FIFO waits for a writer, so a loader that opened these for
  // reading would hang the test.
  for (const char* fifo : {"ф1.ini", "ф2.ini", "ф3.ini"})
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + QString::fromUtf8(fifo)).constData(), 0644), 0);
  DeviceLibrary lib(folder());
  lib.Load();
  EXPECT_EQ(lib.FileNames(), (QStringList{"Клапан.ini", "Насосы.ini", "Реле.ini"}));
  EXPECT_TRUE(lib.HasType(QStringLiteral("Реле-1")));
  const QStringList notices = lib.LoadNotices();
  // Four files have problems: the damaged one and three FIFOs. The first three get a notice each,
  // and the fourth notice counts the one left over.
  ASSERT_EQ(notices.size(), 4);
  EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Файл \"%1Реле.ini\" прочитан не полностью").arg(folder())))
      << notices[0].toStdString();
  EXPECT_EQ(notices[1], QStringLiteral("Файл \"%1ф1.ini\" не прочитан: это канал (FIFO), а не обычный файл.").arg(folder()));
  EXPECT_TRUE(notices[3].startsWith(QStringLiteral("Ещё 1 файл(ов)"))) << notices[3].toStdString();

  QString error;
  // Going by what was read, the file holds one type and could be rewritten, but that would lose
  // "Реле-2" behind the NUL. Deleting would likewise drop the whole file.
  EXPECT_FALSE(lib.SaveType(QStringLiteral("Реле-1"), fillWith(QStringLiteral("$0002")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не прочитан целиком"))) << error.toStdString();
  EXPECT_FALSE(lib.DeleteType(QStringLiteral("Реле-1"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("Реле.ini"))) << error.toStdString();
  // A partly read file may still be current for lookups; it just cannot serve as the template for
  // a new type.
  ASSERT_TRUE(lib.MakeCurrent(QStringLiteral("Реле-1")));
  EXPECT_FALSE(lib.SaveType(QStringLiteral("Новое"), fillWith(QStringLiteral("$0002")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("Новый тип не может начаться с его копии"))) << error.toStdString();
  EXPECT_EQ(read(QStringLiteral("Реле.ini")), damaged);
  EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("Новое.ini")));
}
