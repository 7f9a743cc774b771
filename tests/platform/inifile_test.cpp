/*
 * Checks how profile text is read, edited in memory and written back by IniFile, and that
 * IniBuilder gives the same bytes for the same writes. Tests hand bytes to loadData and look at
 * toBytes, or go through load and save on a file in a temporary folder. File text is in code page
 * 1251, while the calls take QString. What a load finds decides whether a later save may write, so
 * the damage test follows one object from load through a change to the refused save.
 */
#include "platform/codec.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Source literals are UTF-8, but a profile holds code page 1251, where a Cyrillic letter is one
// byte. Pure ASCII text is the same in both, so some tests pass it to loadData directly.
QByteArray cp(const char* utf8) { return cp1251::encode(QString::fromUtf8(utf8)); }
}  // namespace

TEST(IniFile, SectionsAndKeysAreCaseInsensitiveAlsoForCyrillic) {
  IniFile ini;
  ini.loadData(cp("[Link]\r\nСОМ_N=5\r\nMode=1\r\n"));
  EXPECT_EQ(ini.readInteger(QStringLiteral("LINK"), QStringLiteral("сом_n"), 1), 5);
  EXPECT_EQ(ini.readInteger(QStringLiteral("link"), QStringLiteral("MODE"), 0), 1);
}

TEST(IniFile, MissingFileSectionOrKeyGivesDefault) {
  IniFile ini(QStringLiteral("/nonexistent/dir/Velto.ini"));
  EXPECT_FALSE(ini.load());
  EXPECT_EQ(ini.readString(QStringLiteral("Form"), QStringLiteral("Top"), QStringLiteral("174")), QStringLiteral("174"));
  ini.loadData("[Form]\nTop=abc\n");
  // A value that is present but not a number counts like an absent one: abc gives the caller's
  // 174, not 0.
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 174), 174);
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Left"), 303), 303);
}

TEST(IniFile, FirstOfDuplicateKeysWins) {
  IniFile ini;
  ini.loadData("[A]\nk=first\nk=second\n");
  EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("first"));
}

TEST(IniFile, IntegersAcceptHexAndBooleansAreOneAndZero) {
  IniFile ini;
  ini.loadData("[A]\nh=$1F\nx=0x10\nb=1\n");
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("h"), 0), 31);
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 16);
  EXPECT_TRUE(ini.readBool(QStringLiteral("A"), QStringLiteral("b"), false));
  ini.writeBool(QStringLiteral("A"), QStringLiteral("b"), false);
  EXPECT_TRUE(ini.toBytes().contains("b=0"));
}

TEST(IniFile, RewriteKeepsCommentsOrderAndOtherBytes) {
  IniFile ini;
  ini.loadData(cp("; settings\r\n[Form]\r\nTop=1\r\nLeft=2\r\n\r\n[Progs]\r\n; folder\r\nDirConf=C:\\Конфиг\\\r\n"));
  // Both names differ in letter case from the file, yet the existing line is changed in place and
  // keeps its spelling, hence the search for Left=7 below. Width has no line yet and goes to the
  // end of [Form]; Key is a new section and goes after [Progs].
  ini.writeInteger(QStringLiteral("form"), QStringLiteral("left"), 7);
  ini.writeString(QStringLiteral("Form"), QStringLiteral("Width"), QStringLiteral("657"));
  ini.writeString(QStringLiteral("Key"), QStringLiteral("UserLogin"), QStringLiteral("admin"));
  const QString out = cp1251::decode(ini.toBytes());
  EXPECT_TRUE(out.contains(QStringLiteral("; settings")));
  EXPECT_TRUE(out.contains(QStringLiteral("; folder")));
  EXPECT_TRUE(out.contains(QStringLiteral("DirConf=C:\\Конфиг\\")));
  const qsizetype top = out.indexOf(QStringLiteral("Top=1")), left = out.indexOf(QStringLiteral("Left=7")),
                  width = out.indexOf(QStringLiteral("Width=657")), progs = out.indexOf(QStringLiteral("[Progs]")),
                  key = out.indexOf(QStringLiteral("[Key]"));
  // indexOf gives -1 for text not found. Once top is known to be at least 0, the chain of strict
  // comparisons also proves that the other four were found, since each must lie beyond the one
  // before.
  ASSERT_GE(top, 0);
  EXPECT_LT(top, left);
  EXPECT_LT(left, width);
  EXPECT_LT(width, progs);
  EXPECT_LT(progs, key);
}

TEST(IniFile, SavesInCodePage1251AndReadsBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Velto.ini"));
  IniFile ini(path);
  ini.writeString(QStringLiteral("Link"), QStringLiteral("СОМ_N"), QStringLiteral("3"));
  QString error;
  ASSERT_TRUE(ini.save(&error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The raw bytes are checked besides the round trip: a save and a load that both used UTF-8 would
  // agree with each other and still break the file format.
  EXPECT_TRUE(f.readAll().contains(cp("СОМ_N=3")));
  IniFile back(path);
  ASSERT_TRUE(back.load());
  EXPECT_EQ(back.readInteger(QStringLiteral("link"), QStringLiteral("СОМ_N"), 1), 3);
  EXPECT_EQ(back.keys(QStringLiteral("Link")), QStringList{QStringLiteral("СОМ_N")});
}

TEST(IniBuilder, WritesTheBytesIniFileWritesForTheSameWrites) {
  // CR LF and no blank lines, as the Windows profile functions write a new file.
  {
    IniBuilder b;
    b.writeString(u"A", u"x", u"1");
    b.writeString(u"B", u"y", u"2");
    EXPECT_EQ(b.toBytes(), QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n"));
  }
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  // In the first list "TS." is also the start of the longer section name, and the two must stay
  // apart. The second list ends with x=4 and z=3 under [A], y=2 under [B] and Ключ=6 under [Щит]:
  // z joins its section although y was written in between, and a rewrite replaces the value but
  // not the key's spelling.
  const std::vector<std::vector<Write>> cases = {
      {{"TS.1_Порт.КП", "8192", "Пр1"}, {"TS.1_Порт.КП", "8193", "Пр2"}, {"TS.", "8194", ""}},
      // A section met again collects its keys; a repeated key keeps its place and spelling.
      {{"A", "x", "1"}, {"B", "y", "2"}, {"a", "z", "3"}, {"A", "X", "4"}, {"Щит", "Ключ", "5"}, {"щИТ", "КЛЮЧ", "6"}},
      // The section without a name comes first, without a heading.
      {{"A", "k", "v"}, {"", "top", "1"}, {"A", "k2", "v2"}},
      {},
  };
  for (const auto& writes : cases) {
    IniFile ini;
    IniBuilder builder;
    for (const Write& w : writes) {
      ini.writeString(QString::fromUtf8(w.section), QString::fromUtf8(w.key), QString::fromUtf8(w.value));
      builder.writeString(QString::fromUtf8(w.section), QString::fromUtf8(w.key), QString::fromUtf8(w.value));
    }
    EXPECT_EQ(builder.toBytes(), ini.toBytes()) << builder.toBytes().toStdString();
  }
}

TEST(IniBuilder, ManyKeysAndRewritesAcrossSections) {
  IniFile ini;
  IniBuilder builder;
  auto write = [&](const QString& s, const QString& k, const QString& v) {
    ini.writeString(s, k, v);
    builder.writeString(s, k, v);
  };
  // Each of the three sections gets 200 keys. The second loop derives the section from i in the
  // same way, so a rewrite names an existing key: i = 7 gives СЕКЦИЯ1 and КЛЮЧ7, which must land
  // on Ключ7 in Секция1. A missed lookup would append a line instead.
  for (int i = 0; i < 600; ++i)
    write(QStringLiteral("Секция%1").arg(i % 3), QStringLiteral("Ключ%1").arg(i), QString::number(i));
  // Rewrites in other letter case, after the tables have grown.
  for (int i = 0; i < 600; i += 7)
    write(QStringLiteral("СЕКЦИЯ%1").arg(i % 3), QStringLiteral("КЛЮЧ%1").arg(i), QStringLiteral("новое"));
  EXPECT_EQ(builder.toBytes(), ini.toBytes());
}

TEST(IniFile, ARewriteKeepsEveryLineOutsideTheSectionsWrittenByteForByte) {
  // A hand-written file: comments, lines without "=", blanks around values,
  // CR LF, a section met twice and a comment at the very end.
  const QByteArray before = cp("; notes of the automation\r\n"
                               "[Other]\r\n"
                               "  Key  =  value with blanks  \r\n"
                               "a line without an equals sign\r\n"
                               "\r\n"
                               "; about TS_in\r\n"
                               "[TS_in]\r\n"
                               "0=old\r\n"
                               "just text\r\n"
                               "; before Mine\r\n"
                               "[Mine]\r\n"
                               "k = 1\r\n"
                               "[Other]\r\n"
                               "second=part\r\n"
                               "[Gone]\r\n"
                               "x=1\r\n"
                               "; the end\r\n");
  IniFile ini;
  ini.loadData(before);
  ASSERT_EQ(ini.status(), IniFile::Status::Whole) << ini.damage().toStdString();
  EXPECT_EQ(ini.toBytes(), before);  // nothing written: the file as it was
  EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("key")), QStringLiteral("value with blanks"));

  // Erasing and then writing again leaves the section at its old place instead of moving it to the
  // end. Its old key and the free text line go, but the comment right before [Mine] stays.
  ini.eraseSection(QStringLiteral("TS_in"));
  ini.writeString(QStringLiteral("TS_in"), QStringLiteral("0"), QStringLiteral("Ворота"));
  // The changed line is rebuilt as k=2: the key keeps the file's lower case, and the blanks around
  // the equals sign go. New then follows it at the end of the section.
  ini.writeString(QStringLiteral("mine"), QStringLiteral("K"), QStringLiteral("2"));
  ini.writeString(QStringLiteral("Mine"), QStringLiteral("New"), QStringLiteral("3"));
  ini.eraseSection(QStringLiteral("Gone"));
  ini.writeString(QStringLiteral("Added"), QStringLiteral("n"), QStringLiteral("4"));
  // A value written as it stands leaves its section as it is.
  ini.writeString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("value with blanks"));
  EXPECT_EQ(cp1251::decode(ini.toBytes()).toStdString(), QString::fromUtf8("; notes of the automation\r\n"
                                                                             "[Other]\r\n"
                                                                             "  Key  =  value with blanks  \r\n"
                                                                             "a line without an equals sign\r\n"
                                                                             "\r\n"
                                                                             "; about TS_in\r\n"
                                                                             "[TS_in]\r\n"
                                                                             "0=Ворота\r\n"
                                                                             "; before Mine\r\n"
                                                                             "[Mine]\r\n"
                                                                             "k=2\r\n"
                                                                             "New=3\r\n"
                                                                             "[Other]\r\n"
                                                                             "second=part\r\n"
                                                                             "; the end\r\n"
                                                                             "[Added]\r\n"
                                                                             "n=4\r\n")
                                                            .toStdString());
}

TEST(IniFile, KeepsTheFilesLineEndsAndWritesAFreshProfileWithCrLfAndNoBlankLines) {
  IniFile lf;
  // The last line has no line end. It must get one before z=3 is added, or the two would merge
  // into y=2z=3. The LF is taken from the loaded text and also serves the new section C.
  lf.loadData("[A]\nx=1\n[B]\ny=2");
  lf.writeString(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("3"));
  lf.writeString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("4"));
  EXPECT_EQ(lf.toBytes(), QByteArray("[A]\nx=1\n[B]\ny=2\nz=3\n[C]\nw=4\n"));

  IniFile fresh;
  fresh.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
  fresh.writeString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("2"));
  EXPECT_EQ(fresh.toBytes(), QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n"));
}

TEST(IniFile, AProfileNotReadWholeIsNeverWrittenBack) {
  struct Case {
    const char* name;
    // Built with an explicit length where the data holds zero bytes, since conversion from a plain
    // literal would stop at the first one.
    QByteArray bytes;
    const char* why;  // part of the reason, UTF-8
  };
  const Case cases[] = {
      {"NUL", QByteArray("[Form]\r\nTop=1\r\n\0[Progs]\r\nDirConf=/data/\r\n", 38), "нулевым байтом"},
      {"UTF-16", QByteArray("\xFF\xFE[\0A\0]\0", 8), "UTF-16"},
      {"heading without ]", QByteArray("[Form]\r\nTop=1\r\n[Link\r\nMode=1\r\n"), "строке 3"},
      {"lone CR", QByteArray("[Form]\r\nTop=1\rLeft=2\r\n"), "строка 2 кончается одиночным символом CR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velto.ini"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    IniFile ini(path);
    EXPECT_FALSE(ini.load());
    EXPECT_EQ(ini.status(), IniFile::Status::InPart);
    EXPECT_FALSE(ini.writable());
    EXPECT_TRUE(ini.damage().contains(QString::fromUtf8(c.why))) << ini.damage().toStdString();
    EXPECT_TRUE(ini.damageText().contains(path)) << ini.damageText().toStdString();
    // The change is made in memory and the refusal comes at save. Writing out just the part that
    // was understood would lose the rest of the user's file.
    ini.writeString(QStringLiteral("Form"), QStringLiteral("Top"), QStringLiteral("2"));
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл \"%1\" не записан: он не прочитан целиком").arg(path)))
        << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.bytes);
  }
  // A missing file is no damage: it may be made.
  QTemporaryDir dir;
  IniFile missing(dir.filePath(QStringLiteral("new.ini")));
  EXPECT_FALSE(missing.load());
  EXPECT_EQ(missing.status(), IniFile::Status::Missing);
  EXPECT_TRUE(missing.writable());
  missing.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
  EXPECT_TRUE(missing.save());
}

TEST(IniFile, TellsAProfileFromOtherText) {
  // The rule behind the cases: the first line that is neither blank nor a comment must be a
  // heading, which may be indented. Empty text passes. Free text or a key before the first heading
  // fails, and so do control bytes inside a section.
  const struct {
    QByteArray bytes;
    bool profile;
  } cases[] = {
      {"", true},
      {"; only a comment\r\n\r\n", true},
      {"; notes\r\n[TS_out]\r\n1=X\r\n", true},
      {"  [A]\nfree text\n", true},
      {"free text first\r\n[A]\r\n", false},
      {"a=1\r\n[A]\r\n", false},
      {"[A]\r\nx=\x01\x02\r\n", false},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.loadData(c.bytes);
    EXPECT_EQ(ini.looksLikeProfile(), c.profile) << c.bytes.toStdString();
  }
}
