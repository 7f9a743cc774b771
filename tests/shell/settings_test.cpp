/*
 * Checks how program and link settings pass between an ini file in code page 1251 and their
 * structures, entirely in memory. Text is encoded, parsed and read into both structures, then
 * compared directly or through the window caption. The round trip also starts from a file with
 * foreign content, because writing must update it and not replace it.
 */
#include "link/link_settings.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

namespace {

const QString Exe = QStringLiteral("/opt/velto/");

struct Read {
  ProgramSettings s;
  LinkSettings link;
};

// Encodes first because the parser expects the bytes of a real file. An empty text therefore
// behaves like a missing file.
Read readText(const QString& text) {
  IniFile ini;
  ini.loadData(cp1251::encode(text));
  Read r;
  ReadProgramSettings(ini, Exe, r.s, r.link);
  return r;
}

}  // namespace

TEST(Settings, MissingFileGivesEveryDefault) {
  const Read r = readText({});
  EXPECT_EQ(r.s.Form.Top, 174);
  EXPECT_EQ(r.s.Form.Left, 303);
  EXPECT_EQ(r.s.Form.Height, 446);
  EXPECT_EQ(r.s.Form.Width, 657);
  EXPECT_EQ(r.link.LinkMode, 0);
  EXPECT_EQ(r.link.ComNumber, 1);
  EXPECT_EQ(r.link.SelfIP, (IPv4{0, 0, 0, 0}));
  EXPECT_EQ(r.link.DestIP, (IPv4{0, 0, 0, 0}));
  EXPECT_EQ(r.s.AutoFileName, Exe + QStringLiteral("Auto.shm"));
  EXPECT_EQ(r.s.DirConf, Exe);
  EXPECT_EQ(r.s.DirProg, Exe);
  EXPECT_EQ(LinkCaption(r.link), QStringLiteral("Конфигуратор контроллера ВЕЛТО.  COM=1"));
}

TEST(Settings, CaptionFollowsTheLinkSettings) {
  struct Case {
    const char* ini;
    std::optional<QString> caption;
  };
  const QString c = QStringLiteral("Конфигуратор контроллера ВЕЛТО");
  // COM numbers 3, 4 and 8 are taken, while 0, 12 and text fall back to 1. Address parts are
  // decimal even with leading zeros, so 010 is 10, and 300 becomes 300 - 256 = 44. An address with
  // too few parts or with letters becomes all zeros, and mode 5 has no caption.
  const Case cases[] = {
      {"[Link]\nMode=0\nСОМ_N=3\n", c + ".  COM=3"},
      {"[Link]\nСОМ_N=8\n", c + ".  COM=8"},
      {"[Link]\nСОМ_N=12\n", c + ".  COM=1"},
      {"[Link]\nСОМ_N=0\n", c + ".  COM=1"},
      {"[Link]\nСОМ_N=abc\n", c + ".  COM=1"},
      {"[Link]\nCOM_N=5\n", c + ".  COM=1"},  // Latin letters: another key
      {"[link]\nсом_n=4\n", c + ".  COM=4"},  // keys and sections in any case
      {"[Link]\nMode=1\nDestIP=192.168.10.7\n", c + ".  IP=192.168.10.7"},
      {"[Link]\nMode=1\nDestIP= 010.001.002.003 \n", c + ".  IP=10.1.2.3"},
      {"[Link]\nMode=1\nDestIP=300.1.1.1\n", c + ".  IP=44.1.1.1"},  // low 8 bits, as ever read
      {"[Link]\nMode=1\nDestIP=10.0.0\n", c + ".  IP=0.0.0.0"},
      {"[Link]\nMode=1\nDestIP=a.b.c.d\n", c + ".  IP=0.0.0.0"},
      {"[Link]\nMode=1\n", c + ".  IP=0.0.0.0"},
      {"[Link]\nMode=5\n", std::nullopt},
  };
  for (const Case& k : cases) {
    // The table holds UTF-8 literals; without this conversion the Cyrillic key would not match.
    const Read r = readText(QString::fromUtf8(k.ini));
    EXPECT_EQ(LinkCaption(r.link), k.caption) << k.ini;
  }
}

TEST(Settings, WrittenInCodePage1251AndReadBack) {
  // Starts with a comment, keys that the settings code does not write and an old Top, to show that
  // the former survive and the latter is replaced.
  IniFile ini;
  ini.loadData(cp1251::encode(QStringLiteral(
      "; настройки\n[Key]\nUserLogin=оператор\n[EditorTI]\nK=1;2\n[ComDevices]\nCOM2=/dev/ttyUSB0\n[Form]\nTop=1\n")));
  ProgramSettings s;
  s.Form = {10, 20, 700, 900};
  s.AutoFileName = QStringLiteral("/home/инженер/Авто.shm");
  s.DirConf = QStringLiteral("/home/инженер/Конфигурации/");
  s.DirProg = QStringLiteral("/home/инженер/");
  LinkSettings link;
  link.LinkMode = 1;
  link.ComNumber = 3;
  link.SelfIP = {192, 168, 0, 2};
  link.DestIP = {192, 168, 0, 200};
  WriteProgramSettings(ini, s, link);

  const QByteArray bytes = ini.toBytes();
  // The three bytes are the Cyrillic letters of the key in code page 1251; Latin letters would be
  // a different key.
  EXPECT_TRUE(bytes.contains("\xD1\xCE\xCC_N=3")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("SelfIP=192.168.0.2"));
  EXPECT_TRUE(bytes.contains("DestIP=192.168.0.200"));
  EXPECT_TRUE(bytes.contains(cp1251::encode(QStringLiteral("DirConf=/home/инженер/Конфигурации/"))));
  EXPECT_TRUE(bytes.contains(cp1251::encode(QStringLiteral("UserLogin=оператор"))));
  EXPECT_TRUE(bytes.contains("K=1;2"));
  EXPECT_TRUE(bytes.startsWith(cp1251::encode(QStringLiteral("; настройки"))));

  // A fresh object sees only the written bytes, so nothing can be left over from the first one.
  IniFile back;
  back.loadData(bytes);
  ProgramSettings s2;
  LinkSettings link2;
  ReadProgramSettings(back, Exe, s2, link2);
  EXPECT_EQ(s2.Form.Top, 10);
  EXPECT_EQ(s2.Form.Left, 20);
  EXPECT_EQ(s2.Form.Height, 700);
  EXPECT_EQ(s2.Form.Width, 900);
  EXPECT_EQ(s2.AutoFileName, s.AutoFileName);
  EXPECT_EQ(s2.DirConf, s.DirConf);
  EXPECT_EQ(s2.DirProg, s.DirProg);
  EXPECT_EQ(link2.LinkMode, 1);
  EXPECT_EQ(link2.ComNumber, 3);
  EXPECT_EQ(link2.SelfIP, link.SelfIP);
  EXPECT_EQ(link2.DestIP, link.DestIP);
  // The link that was written had no devices, so this entry comes from the original text: writing
  // must leave that section alone.
  EXPECT_EQ(link2.ComDevices.value(2), QStringLiteral("/dev/ttyUSB0"));
}

// A missing final slash is added and an existing one is not doubled. Without it, "cfg" would count
// as a file name, since whatever follows the last slash is taken as one.
TEST(Settings, FolderWithoutSeparatorIsStillAFolder) {
  const Read r = readText(QStringLiteral("[Progs]\nDirConf=/srv/cfg\nDirProg=/srv/bin/\n"));
  EXPECT_EQ(r.s.DirConf, QStringLiteral("/srv/cfg/"));
  EXPECT_EQ(r.s.DirProg, QStringLiteral("/srv/bin/"));
  EXPECT_FALSE(HasFileName(r.s.DirConf));
  EXPECT_TRUE(HasFileName(QStringLiteral("/srv/cfg/a.cfg")));
  EXPECT_EQ(FolderOf(QStringLiteral("/srv/cfg/a.cfg")), QStringLiteral("/srv/cfg/"));
}

