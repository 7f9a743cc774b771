// The workstation's XML description and the signal-list INI files of the
// three upstream variants.
#include "platform/inifile.h"
#include "ports/signal_export.h"
#include "workstation_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened gives the same empty array as an empty file. Callers comparing two
// files must therefore check that the expected one is not empty.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// xmllint's verdict on a file; empty when it parses.
QString xmllintErrors(const QString& path) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  // A missing tool is returned as an error text, so the calling test fails instead of passing
  // without the check.
  if (tool.isEmpty()) return QStringLiteral("xmllint is not installed (Debian package libxml2-utils)");
  QProcess p;
  // xmllint reports parse errors on standard error; merging the channels lets the readAll below
  // pick them up.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(tool, {QStringLiteral("--noout"), path});
  if (!p.waitForFinished(30000)) return QStringLiteral("xmllint did not finish");
  // The exit code is appended so that a failure gives a non-empty text even if the tool printed
  // nothing.
  return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll()) + QStringLiteral(" (exit %1)").arg(p.exitCode());
}

// Each test gets its own temporary folder, which QTemporaryDir removes along with the exported
// files when the fixture is destroyed.
class Export : public Workstation {
protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  // The lines of the written XML between the channel line and the file group.
  QStringList signalLines(const QString& file) {
    QStringList lines = cp1251::decode(readAll(file)).split(QStringLiteral("\r\n"));
    const qsizetype files = lines.indexOf(QRegularExpression(QStringLiteral("^    <Group name=\"файлы\".*")));
    return files < 3 ? QStringList() : lines.mid(3, files - 3);
  }

  QTemporaryDir dir;
};

QString golden(const char* name) { return QStringLiteral(VELTO_TEST_DATA "/") + QString::fromLatin1(name); }

}  // namespace

TEST_F(Export, EmptyWorkstationGivesTheThirteenLineFile) {
  processor().ControllerAddress = 5;
  processor().Place = QStringLiteral("ПС \"Северная\"");
  ip().Lan1Address = 0x0A000007;
  TPC* pc = add();
  pc->T1 = 15500;  // whole seconds: 15
  const QString file = path(QStringLiteral("empty.xml"));
  ASSERT_TRUE(pc->ExportXml(file));
  EXPECT_TRUE(boxes.errors().isEmpty());
  const QByteArray expected = readAll(golden("workstation_empty.xml"));
  // Without this check a missing expected file and an unreadable export would compare as equal.
  ASSERT_FALSE(expected.isEmpty());
  // Raw bytes are compared, so the encoding and the line ends count as well as the text.
  EXPECT_EQ(readAll(file), expected);
  EXPECT_EQ(xmllintErrors(file), QString());
}

TEST_F(Export, NamesNestByTheirDottedPartsAndAlarmLogsFollowTheFiles) {
  TPC* pc = add();
  // The third name is left empty on purpose: such a signal gets no item but still uses up its
  // address.
  setNames(pc->ListTS, {QStringLiteral("1_Порт.КП.Пр1"), QStringLiteral("1_Порт.КП.Пр2"), QString(),
                        QStringLiteral("0_Порт_IP.связь_ПЭВМ_1")});
  setNames(pc->ListMTS, {QStringLiteral("3_Порт.5_RTU.Журнал Аварий")});
  const QString file = path(QStringLiteral("nested.xml"));
  ASSERT_TRUE(pc->ExportXml(file));
  const QByteArray expected = readAll(golden("workstation_nested.xml"));
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(readAll(file), expected);
  EXPECT_EQ(xmllintErrors(file), QString());
}

TEST_F(Export, NeighboursShareGroupsOnlyWhileTheirWholeLeadingPartsAgree) {
  struct Case {
    QStringList names;
    QStringList body;  // inside the kind's group, at its indentation
  };
  // Nested groups repeat the type and base address of their kind. An item's address is the
  // signal's position in the list, counted from 0, not a sum with 8192.
  const QString g = QStringLiteral("<Group name=\"%1\" type=\"TS\" ASDUaddr=\"1\"  Baseaddr=\"8192\" >");
  const QString item = QStringLiteral("<Item name=\"%1\" address=\"%2\" />");
  const QString end = QStringLiteral("</Group>");
  // AB must not nest in A although its name starts with the same letter. In the third case B is
  // closed for A.y and opened again for A.B.z, because list order is kept and only neighbours
  // share a group. In the last one two empty names come first, so A.x has address 2.
  const Case cases[] = {
      {{"x", "A.y"}, {item.arg("x").arg(0), g.arg("A"), "    " + item.arg("y").arg(1), end}},
      {{"A.x", "AB.y"},
       {g.arg("A"), "    " + item.arg("x").arg(0), end, g.arg("AB"), "    " + item.arg("y").arg(1), end}},
      {{"A.B.x", "A.y", "A.B.z"},
       {g.arg("A"), "    " + g.arg("B"), "        " + item.arg("x").arg(0), "    " + end, "    " + item.arg("y").arg(1),
        "    " + g.arg("B"), "        " + item.arg("z").arg(2), "    " + end, end}},
      {{"", "", "A.x", ""}, {g.arg("A"), "    " + item.arg("x").arg(2), end}},
  };
  TPC* pc = add();
  for (const Case& c : cases) {
    setNames(pc->ListTS, c.names);
    const QString file = path(QStringLiteral("case.xml"));
    ASSERT_TRUE(pc->ExportXml(file));
    // The kind's own group stands at four spaces and its contents at eight.
    QStringList expected{QStringLiteral("    ") + g.arg(QStringLiteral("ТС"))};
    for (const QString& line : c.body) expected << QStringLiteral("        ") + line;
    expected << QStringLiteral("    ") + end;
    EXPECT_EQ(signalLines(file), expected) << c.names.join('|').toStdString();
  }
}

TEST_F(Export, MarkupCharactersAreEscapedAndOddAlarmLogsSkippedWithAMessage) {
  processor().Place = QStringLiteral("Щит <1> & \"2\"");
  TPC* pc = add();
  // The dot splits this into a group and an item, so escaping is checked in both places.
  setNames(pc->ListTI, {QStringLiteral("Ввод<1>.Ток \"A\" & B")});
  // The first name has no numbers to build a base address from and is skipped with a message. The
  // second has 2 and 7, which give 2 * 256 + 7 = 519.
  setNames(pc->ListMTS, {QStringLiteral("Порт.RTU.Журнал Аварий"), QStringLiteral("2_Порт.7_КП.Журнал Аварий")});
  const QString file = path(QStringLiteral("odd.xml"));
  // A skipped alarm log does not make the export fail: it returns true and the rest is written.
  ASSERT_TRUE(pc->ExportXml(file));
  EXPECT_EQ(xmllintErrors(file), QString());
  const QString text = cp1251::decode(readAll(file));
  EXPECT_TRUE(text.contains(QStringLiteral("<WS_IEC_870_5_104 name=\"Щит &lt;1&gt; &amp; &quot;2&quot;\"  ASDUaddr")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Group name=\"Ввод&lt;1&gt;\" type=\"TI\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Item name=\"Ток &quot;A&quot; &amp; B\" address=\"0\" />")));
  EXPECT_FALSE(text.contains(QStringLiteral("name=\"Порт.RTU\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Group name=\"2_Порт.7_КП\" type=\"log\" ASDUaddr=\"1\"  Baseaddr=\"519\" >")));
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Порт.RTU.Журнал Аварий")));
}

TEST(AlarmLog, BaseAndPathFromTheName) {
  struct Case {
    const char* name;
    bool ok;
    int base;
    const char* path;
  };
  // The base is the first number times 256 plus the second: 3 * 256 + 5 = 773, and 3 * 256 + 0 =
  // 768. Empty parts between dots are passed over when the numbers are sought, but the path keeps
  // them. A name fails if a number is missing or its last part is not Журнал Аварий.
  const Case cases[] = {
      {"3_Порт.5_RTU.Журнал Аварий", true, 773, "3_Порт.5_RTU"},
      {"..3_Порт..0_КП.Журнал Аварий", true, 768, "..3_Порт..0_КП"},
      {"Журнал Аварий", false, 0, ""},
      {"3_Порт.x_RTU.Журнал Аварий", false, 0, ""},
      {"3_Порт.5_RTU.Журнал событий", false, 0, ""},
  };
  for (const Case& c : cases) {
    int base = 0;
    QString path;
    EXPECT_EQ(AlarmLogOf(QString::fromUtf8(c.name), base, path), c.ok) << c.name;
    // For a rejected name the outputs are not checked, so callers should not rely on them.
    if (!c.ok) continue;
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.name;
  }
}

TEST_F(Export, FailedWriteIsReportedAndLeavesNoFile) {
  TPC* pc = add();
  QFile blocker(path(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A folder that is a file: no one may create anything in it.
  const QString file = path(QStringLiteral("plain/out.xml"));
  EXPECT_FALSE(pc->ExportXml(file));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Ошибка записи файла ") + file});
  EXPECT_FALSE(pc->ExportIni(path(QStringLiteral("plain/out.ini"))));
  ASSERT_EQ(boxes.errors().size(), 2);
  EXPECT_TRUE(boxes.errors()[1].contains(QStringLiteral("out.ini")));
  // The folder must hold nothing but the blocking file, so a partly written export left there
  // would fail the test.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
}

TEST_F(Export, IniSectionsAndKeysForTheThreeVariants) {
  TPC* pc = add();
  setNames(pc->ListTS, {QStringLiteral("1_Порт.КП.Пр1"), QStringLiteral("1_Порт.КП.Пр2"), QString(),
                        QStringLiteral("0_Порт_IP.связь_ПЭВМ_1")});
  setNames(pc->ListTU, {QStringLiteral("Пуск")});
  // Empty parts are dropped here: .a..b. gives the section TI.a and the value b.
  setNames(pc->ListTI, {QStringLiteral(".a..b.")});
  // ТС and ТУ get bases of their own while ТИ is left alone, so the second case expects 100, 7 and
  // the default 16384.
  pc->Bases.SetForKind(pkTS, 100);
  pc->Bases.SetForKind(pkTU, 7);

  struct Case {
    IecBaseAddresses bases;
    int ts, tu, ti;
  };
  const Case cases[] = {
      {IecBaseAddresses{}, 8192, 24576, 16384},
      {pc->Bases, 100, 7, 16384},
  };
  for (const Case& c : cases) {
    const QString file = path(QStringLiteral("list.ini"));
    // Whatever the file held before is gone: the export writes a fresh one.
    IniFile old(file);
    old.writeString(QStringLiteral("Старое"), QStringLiteral("1"), QStringLiteral("x"));
    ASSERT_TRUE(old.save());
    ASSERT_TRUE(WriteSignalListIni(file, pc->Lists(), c.bases));
    IniFile ini(file);
    ASSERT_TRUE(ini.load());
    const QString ts = QString::number(c.ts);
    // Sections follow the order of the lists and names. Unlike in the XML, the empty name is not
    // left out: it gives the section "TS.", with nothing after the dot.
    EXPECT_EQ(ini.sections(), (QStringList{"TS.1_Порт.КП", "TS.", "TS.0_Порт_IP", "TU.", "TI.a"})) << c.ts;
    // A key is the base plus the position in the whole list, not in the section: 8192 and 8193
    // here, then 8194 for the empty name and 8195 for the last one.
    EXPECT_EQ(ini.keys(QStringLiteral("TS.1_Порт.КП")), (QStringList{ts, QString::number(c.ts + 1)}));
    EXPECT_EQ(ini.readString(QStringLiteral("TS.1_Порт.КП"), ts), QStringLiteral("Пр1"));
    EXPECT_EQ(ini.keys(QStringLiteral("TS.")), QStringList{QString::number(c.ts + 2)});
    // The value under this key is empty, so reading it could not tell it from a missing key; its
    // presence is checked instead.
    EXPECT_TRUE(ini.valueExists(QStringLiteral("TS."), QString::number(c.ts + 2)));
    EXPECT_EQ(ini.readString(QStringLiteral("TS.0_Порт_IP"), QString::number(c.ts + 3)), QStringLiteral("связь_ПЭВМ_1"));
    EXPECT_EQ(ini.readString(QStringLiteral("TU."), QString::number(c.tu)), QStringLiteral("Пуск"));
    EXPECT_EQ(ini.readString(QStringLiteral("TI.a"), QString::number(c.ti)), QStringLiteral("b"));
  }
  // The workstation's own export keys from the default bases, not its own.
  const QString file = path(QStringLiteral("pc.ini"));
  ASSERT_TRUE(pc->ExportIni(file));
  IniFile ini(file);
  ASSERT_TRUE(ini.load());
  // The key is 8192 although the workstation's ТС base was set to 100 above.
  EXPECT_EQ(ini.readString(QStringLiteral("TS.1_Порт.КП"), QStringLiteral("8192")), QStringLiteral("Пр1"));
}
