/*
 * Covers two writers of one ini format. IniFile loads bytes, looks values up and edits the text in
 * place; IniBuilder collects writes and turns them into bytes. The first tests fix how IniFile
 * behaves, and the IniBuilder tests then take it as the reference and demand equal bytes for the
 * same writes, so a change in where one puts a key must be made in the other too. Data is in code
 * page 1251, so Cyrillic input passes through cp() first.
 */
#include "platform/codec.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The source literals are UTF-8, while loadData() takes the bytes as they lie on disk.
QByteArray cp(const char* utf8) { return cp1251::encode(QString::fromUtf8(utf8)); }
}  // namespace

TEST(IniFile, SectionsAndKeysAreCaseInsensitiveAlsoForCyrillic) {
  IniFile ini;
  ini.loadData(cp("[Link]\r\nСОМ_N=5\r\nMode=1\r\n"));
  // The first three letters of the key are Cyrillic though they look Latin. The default 1 differs
  // from the stored 5, so a failed lookup shows.
  EXPECT_EQ(ini.readInteger(QStringLiteral("LINK"), QStringLiteral("сом_n"), 1), 5);
  EXPECT_EQ(ini.readInteger(QStringLiteral("link"), QStringLiteral("MODE"), 0), 1);
}

TEST(IniFile, MissingFileSectionOrKeyGivesDefault) {
  IniFile ini(QStringLiteral("/nonexistent/dir/Velto.ini"));
  // A failed load leaves the object usable, and reads then give their defaults.
  EXPECT_FALSE(ini.load());
  EXPECT_EQ(ini.readString(QStringLiteral("Form"), QStringLiteral("Top"), QStringLiteral("174")), QStringLiteral("174"));
  ini.loadData("[Form]\nTop=abc\n");
  // The key exists, but its value is not a number, so the default is returned as for a missing
  // key.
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
  // $1F is the Pascal form of hex: 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("h"), 0), 31);
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 16);
  EXPECT_TRUE(ini.readBool(QStringLiteral("A"), QStringLiteral("b"), false));
  ini.writeBool(QStringLiteral("A"), QStringLiteral("b"), false);
  EXPECT_TRUE(ini.toBytes().contains("b=0"));
}

TEST(IniFile, RewriteKeepsCommentsOrderAndOtherBytes) {
  IniFile ini;
  ini.loadData(cp("; settings\r\n[Form]\r\nTop=1\r\nLeft=2\r\n\r\n[Progs]\r\n; folder\r\nDirConf=C:\\Конфиг\\\r\n"));
  // The names differ from the file in letter case and still have to find the line; the file's
  // spelling is kept, as the search for "Left=7" below shows.
  ini.writeInteger(QStringLiteral("form"), QStringLiteral("left"), 7);
  // A new key joins the end of its own section, ahead of [Progs], while the new section in the
  // next write goes to the end of the file.
  ini.writeString(QStringLiteral("Form"), QStringLiteral("Width"), QStringLiteral("657"));
  ini.writeString(QStringLiteral("Key"), QStringLiteral("UserLogin"), QStringLiteral("admin"));
  const QString out = cp1251::decode(ini.toBytes());
  EXPECT_TRUE(out.contains(QStringLiteral("; settings")));
  EXPECT_TRUE(out.contains(QStringLiteral("; folder")));
  EXPECT_TRUE(out.contains(QStringLiteral("DirConf=C:\\Конфиг\\")));
  const qsizetype top = out.indexOf(QStringLiteral("Top=1")), left = out.indexOf(QStringLiteral("Left=7")),
                  width = out.indexOf(QStringLiteral("Width=657")), progs = out.indexOf(QStringLiteral("[Progs]")),
                  key = out.indexOf(QStringLiteral("[Key]"));
  // indexOf() gives -1 for a missing text. With top at 0 or more and each position above the one
  // before, all five are proven present as well as in order.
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
  // Looks at the raw bytes, because reading back through IniFile alone would hide a wrong encoding
  // used in both directions.
  EXPECT_TRUE(f.readAll().contains(cp("СОМ_N=3")));
  IniFile back(path);
  ASSERT_TRUE(back.load());
  EXPECT_EQ(back.readInteger(QStringLiteral("link"), QStringLiteral("СОМ_N"), 1), 3);
  EXPECT_EQ(back.keys(QStringLiteral("Link")), QStringList{QStringLiteral("СОМ_N")});
}

TEST(IniBuilder, WritesTheBytesIniFileWritesForTheSameWrites) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  };
  // In the second case the result is [A] with x=4 and z=3, [B] with y=2, and [Щит] with Ключ=6.
  // The empty case checks that no writes give the same output from both.
  const std::vector<std::vector<Write>> cases = {
      {{"TS.1_Порт.КП", "8192", "Пр1"}, {"TS.1_Порт.КП", "8193", "Пр2"}, {"TS.", "8194", ""}},
      // A section met again collects its keys; a repeated key keeps its place and spelling.
      {{"A", "x", "1"}, {"B", "y", "2"}, {"a", "z", "3"}, {"A", "X", "4"}, {"Щит", "Ключ", "5"}, {"щИТ", "КЛЮЧ", "6"}},
      // The section without a name comes first, without a heading.
      {{"A", "k", "v"}, {"", "top", "1"}, {"A", "k2", "v2"}},
      {},
  };
  for (const auto& writes : cases) {
    // A fresh pair for each case, so nothing carries over from the one before.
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
  // Sends each write to both objects, so their histories cannot differ.
  auto write = [&](const QString& s, const QString& k, const QString& v) {
    ini.writeString(s, k, v);
    builder.writeString(s, k, v);
  };
  // The section changes with every key, giving 200 keys in each of three sections written in turn.
  for (int i = 0; i < 600; ++i)
    write(QStringLiteral("Секция%1").arg(i % 3), QStringLiteral("Ключ%1").arg(i), QString::number(i));
  // Rewrites in other letter case, after the tables have grown.
  for (int i = 0; i < 600; i += 7)
    write(QStringLiteral("СЕКЦИЯ%1").arg(i % 3), QStringLiteral("КЛЮЧ%1").arg(i), QStringLiteral("новое"));
  // The second loop picks the section by the same i % 3, so its 86 writes meet existing keys and
  // change values without adding any.
  EXPECT_EQ(builder.toBytes(), ini.toBytes());
}
