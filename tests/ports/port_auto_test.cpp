// The automation port: the exchange file both ways, the output lists, the
// port's group and its crafted counts.
#include "local_ports_fixture.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class AutoPort : public LocalPortsTest {
protected:
  TPortAuto& port() {
    // The port is created at the first call and kept in auto_. Nothing here refreshes auto_ after
    // a reload, so a test that calls saveAndLoad has to take the loaded port from the tree.
    if (!auto_) auto_ = add<TPortAuto>(117);
    return *auto_;
  }
  static AutomationOutputs outputs(const QStringList& ts, const QStringList& tu) {
    // Both flags are true, so an empty list here stands for a section that is present and empty,
    // which is not the same as a missing one.
    return AutomationOutputs{ts, tu, true, true};
  }
  static QStringList names(const TParams* list) {
    QStringList out;
    for (int i = 0; list && i < list->Count; ++i) out << list->Row(i)->Name;
    return out;
  }
  QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  TPortAuto* auto_ = nullptr;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(AutoPort, NewPortSavesItsFieldsAndNoLists) {
  TPortAuto& p = port();
  EXPECT_EQ(p.Node->text(), QStringLiteral("2_Порт Автоматики"));
  EXPECT_EQ(p.Node->imageIndex(), 11);
  EXPECT_EQ(p.Node->count(), 0);
  // With no outputs both counts are 0 and no list group follows them. Field 1 is the port's
  // number, 2, behind the IP port at 0 and the access port at 1.
  EXPECT_EQ(save(p), group(117, {field(48, {1}), field(1, {2}), field(4, {0}), field(13, u32le(0)), field(15, u32le(0))}));
}

TEST_F(AutoPort, ExportWritesTheStoragesNamesByNumberAndKeepsTheRestOfTheFile) {
  const QString path = dir.filePath(QStringLiteral("auto.ini"));
  // Each section plays a part: [Other] and [TS_out] have to survive, [TS_in] holds an outdated
  // name and a stale key 99 that have to go, and [TI_in] has no signals in the storage to replace
  // it.
  writeFile(path, "; the automation's own notes\r\n[Other]\r\nA=1\r\n[TS_in]\r\n0=old\r\n99=stale\r\n"
                  "[TI_in]\r\n0=gone\r\n[TS_out]\r\n1=X\r\n");
  diList()->Row(1)->Name = QStringLiteral("Ворота открыты");
  QString error;
  ASSERT_TRUE(WriteExchangeFile(*ctx.Storage, path, &error)) << error.toStdString();

  IniFile ini(path);
  ASSERT_TRUE(ini.load());
  for (int kind : {pkTS, pkTU}) {
    QStringList expected;
    ctx.Storage->GetNames(kind, expected);
    ASSERT_FALSE(expected.isEmpty());
    const QString section = kind == pkTS ? QStringLiteral("TS_in") : QStringLiteral("TU_in");
    QStringList keys;
    for (int i = 0; i < expected.size(); ++i) keys << QString::number(i);
    // Comparing the whole key list, and not just looking up single names, also shows that no old
    // key is left: the keys run 0, 1, 2 and on in the storage's order.
    EXPECT_EQ(ini.keys(section), keys);
    EXPECT_EQ(ini.sectionValues(section), expected);
  }
  EXPECT_EQ(ini.readString(QStringLiteral("TS_in"), QStringLiteral("1")), QStringLiteral("Ворота открыты"));
  EXPECT_FALSE(ini.valueExists(QStringLiteral("TS_in"), QStringLiteral("99")));
  // No storage ТИ or ТР: their sections are gone, not left empty.
  EXPECT_FALSE(ini.sectionExists(QStringLiteral("TI_in")));
  EXPECT_FALSE(ini.sectionExists(QStringLiteral("TR_in")));
  EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("A")), QStringLiteral("1"));
  EXPECT_EQ(ini.sectionValues(QStringLiteral("TS_out")), QStringList{"X"});
  EXPECT_TRUE(fileBytes(path).startsWith("; the automation's own notes"));
  EXPECT_TRUE(fileBytes(path).contains(cp1251::encode(QStringLiteral("1=Ворота открыты"))));
}

TEST_F(AutoPort, ExportThatCannotReadOrWriteLeavesTheFileAndSaysWhy) {
  // A folder in the file's place can be neither read nor replaced.
  const QString path = dir.filePath(QStringLiteral("taken.ini"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.ini")));
  QString error;
  EXPECT_FALSE(WriteExchangeFile(*ctx.Storage, path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не прочитан"))) << error.toStdString();
  EXPECT_TRUE(QFileInfo(path).isDir());
  error.clear();
  // The folder "none" does not exist. A file that is not there is no read error, since an export
  // may create it, so the failure comes only at writing, with its other message.
  EXPECT_FALSE(WriteExchangeFile(*ctx.Storage, dir.filePath(QStringLiteral("none/auto.ini")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("не записан"))) << error.toStdString();
}

TEST_F(AutoPort, ImportReadsTheOutputSectionsInFileOrder) {
  struct Case {
    const char* file;  // UTF-8, stored as code page 1251
    QStringList ts, tu;
    bool hasTS, hasTU;
  };
  // The first case shows the difference between the kinds: of X, Y, X all three stay in ТС, while
  // ТУ keeps X and Y and drops the repeat. A heading with no lines below it sets the flag with an
  // empty list. In the last case TS_out is a key inside [Other] and not a section, so both flags
  // stay false.
  const Case cases[] = {
      {"[TS_out]\r\n1=X\r\n2=Y\r\n3=X\r\n[TU_out]\r\n1=X\r\n2=Y\r\n3=X\r\n", {"X", "Y", "X"}, {"X", "Y"}, true, true},
      // Sections and repeated ТУ names compare without regard to case, Cyrillic too.
      {"[ts_OUT]\r\nb=Выход\r\n[tu_out]\r\n1=Пуск\r\n2=ПУСК\r\n3=пуск насоса\r\n", {"Выход"}, {"Пуск", "пуск насоса"}, true, true},
      // Keys are not used: repeated keys still give one name each.
      {"[TS_out]\r\n1=A\r\n1=B\r\n; no line\r\n[TU_out]\r\n", {"A", "B"}, {}, true, true},
      {"[Other]\r\nTS_out=1\r\n", {}, {}, false, false},
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.loadData(cp1251::encode(QString::fromUtf8(c.file)));
    const AutomationOutputs out = ReadAutomationOutputs(ini);
    EXPECT_EQ(out.TS, c.ts) << c.file;
    EXPECT_EQ(out.TU, c.tu) << c.file;
    EXPECT_EQ(out.HasTS, c.hasTS) << c.file;
    EXPECT_EQ(out.HasTU, c.hasTU) << c.file;
  }
}

TEST_F(AutoPort, ImportMakesLockedOutputListsAndAnEmptySectionRemovesItsList) {
  TPortAuto& p = port();
  // ТУ is imported alone first, so that its list exists before the ТС one. The node order checked
  // next then shows that ТС is placed ahead of ТУ and not simply appended.
  ASSERT_TRUE(p.ImportOutputs(outputs({}, {"Пуск"})));
  ASSERT_TRUE(p.ImportOutputs(outputs({"Авария", "Норма"}, {"Пуск", "Стоп"})));
  EXPECT_EQ(children(p.Node), (QStringList{"ТС", "ТУ"}));
  ASSERT_TRUE(p.ListTS && p.ListTU);
  EXPECT_EQ(names(p.ListTS), (QStringList{"Авария", "Норма"}));
  EXPECT_EQ(p.ListTS->Row(1)->DefName, QStringLiteral("Норма"));
  EXPECT_TRUE(p.ListTS->Row(0)->Locked);
  EXPECT_TRUE(p.ListTU->Row(1)->Locked);
  EXPECT_EQ(p.ListTS->ListMode, lmOwn);
  EXPECT_TRUE(storage(pkTS)->Holds(p.ListTS->Row(1)));
  EXPECT_TRUE(storage(pkTU)->Holds(p.ListTU->Row(0)));

  // The row is remembered as a pointer. Importing the same names again has to keep the TParam
  // objects, because other lists and command links may refer to them; an empty ТУ section removes
  // only the ТУ list and asks nothing.
  TParam* kept = p.ListTS->Row(0);
  ASSERT_TRUE(p.ImportOutputs(outputs({"Авария", "Норма"}, {})));
  EXPECT_EQ(p.ListTU, nullptr);
  EXPECT_EQ(children(p.Node), QStringList{"ТС"});
  EXPECT_EQ(p.ListTS->Row(0), kept);
  EXPECT_TRUE(boxes.questions().isEmpty());
}

TEST_F(AutoPort, FileWithoutBothOutputSectionsAsksBeforeRemovingTheLists) {
  TPortAuto& p = port();
  ASSERT_TRUE(p.ImportOutputs(outputs({"A"}, {"B"})));
  // By default both flags are false, as for a file with neither section. ImportOutputs then asks
  // first, and on a no it returns false and leaves both lists as they were.
  const AutomationOutputs none;
  EXPECT_FALSE(p.ImportOutputs(none));  // answered no
  ASSERT_EQ(boxes.questions().size(), 1);
  EXPECT_TRUE(boxes.questions()[0].contains(QStringLiteral("TS_out"))) << boxes.questions()[0].toStdString();
  EXPECT_EQ(names(p.ListTS), QStringList{"A"});
  EXPECT_EQ(names(p.ListTU), QStringList{"B"});
  // Sets the reply to the next question. The count of 2 at the end shows that the third import,
  // with no lists left, did not ask.
  boxes.answer(mrOk);
  EXPECT_TRUE(p.ImportOutputs(none));
  EXPECT_EQ(p.ListTS, nullptr);
  EXPECT_EQ(p.ListTU, nullptr);
  // Nothing to remove: nothing to ask.
  EXPECT_TRUE(p.ImportOutputs(none));
  EXPECT_EQ(boxes.questions().size(), 2);
}

TEST_F(AutoPort, TooManyOutputsAreCutToTheListLimit) {
  QStringList many;
  // The bound is inclusive, so MaxOutputs + 1 names are made: 8193 for a limit of 8192.
  for (int i = 0; i <= TPortAuto::MaxOutputs; ++i) many << QStringLiteral("Выход%1").arg(i);
  ASSERT_TRUE(port().ImportOutputs(outputs(many, {"Y"})));
  EXPECT_EQ(port().ListTS->Count, TPortAuto::MaxOutputs);
  // The storage then says on its own that its ТС collection is full.
  ASSERT_FALSE(boxes.errors().isEmpty());
  EXPECT_EQ(boxes.errors()[0], QStringLiteral("В разделе TS_out 8193 строк: взяты первые 8192"));
}

TEST_F(AutoPort, SavedAndLoadedWithTheStoredNamesAndTheCommandsBlocking) {
  TPortAuto& p = port();
  p.AutoEnabled = 1;
  ASSERT_TRUE(p.ImportOutputs(outputs({"A1", "A2", "A3", "Авт.A4"}, {"Пуск"})));
  p.ListTU->Row(0)->BlockOff = diList()->Row(2);
  diList()->Row(2)->AddRef();

  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  auto* q = dynamic_cast<TPortAuto*>(proc()->lastChild()->data());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->AutoEnabled, 1);
  EXPECT_EQ(names(q->ListTS), (QStringList{"A1", "A2", "A3", "Авт.A4"}));
  // The short name is the part behind the dot, so "Авт.A4" gives "A4", while the full name is what
  // is stored.
  EXPECT_EQ(q->ListTS->Row(3)->ShortName(), QStringLiteral("A4"));
  EXPECT_TRUE(q->ListTS->Row(3)->Locked);
  EXPECT_EQ(q->OutTSNames, (QStringList{"A1", "A2", "A3", "Авт.A4"}));
  ASSERT_NE(q->ListTU, nullptr);
  EXPECT_EQ(q->ListTU->Row(0)->BlockOff, diList()->Row(2));
  EXPECT_FALSE(q->ListTU->NeedsBinding);
  EXPECT_FALSE(menuEnabled(117));
}

// The output names live only in the list groups: the outputs are what they
// hold, whatever the port's counts say (above, below, negative or beyond
// the limit), so nothing is invented or dropped and nothing needs saying.
TEST_F(AutoPort, TheOutputsAreTheRowsTheListGroupsHold) {
  struct Case {
    int32_t ts, tu;
    QStringList tsNames, tuNames;
  };
  const Case cases[] = {
      {-1, 2, {"A", "B"}, {"C", "D"}},
      {9000, 0, {"A"}, {}},
      {3, INT32_MAX, {}, {"X"}},
      {1, 1, {"A", "B", "C"}, {"D"}},
      {2, 2, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ts << ' ' << k.tu);
    boxes.reset();
    // Each case is loaded into the same port, so a load also has to replace the lists of the case
    // before; the last case, with no groups, must leave none of the names from the fourth.
    loadCrafted(port(), 117, [&](TConfig& c) {
      // Tags 13 and 15 are used at two levels. Here they are the port's own 32-bit counts, the
      // values under test; inside groups 211 and 212 they are 16-bit counts that match the names
      // written. The case {9000, 0} thus has one ТС name under a count of 9000 and has to load
      // one.
      c.Write<int32_t>(13, k.ts);
      c.Write<int32_t>(15, k.tu);
      for (auto [tag, countTag, names] : {std::tuple{211, 13, &k.tsNames}, std::tuple{212, 15, &k.tuNames}}) {
        if (names->isEmpty()) continue;
        const int g = c.BeginItem(uint16_t(tag), 1);
        c.Write<uint16_t>(uint16_t(countTag), uint16_t(names->size()));
        c.WriteStrings(41, std::vector<QString>(names->begin(), names->end()));
        // The temporary Bytes lives until the end of the full expression, so the pointer is valid
        // during the call. Only the ТС group gets field 78, one zero byte a row.
        if (tag == 211) c.WriteField(78, uint32_t(names->size()), Bytes(size_t(names->size()), 0).data());
        c.EndGroup(g);
      }
    });
    EXPECT_EQ(names(port().ListTS), k.tsNames);
    EXPECT_EQ(names(port().ListTU), k.tuNames);
    EXPECT_EQ(port().OutTSNames, k.tsNames);
    EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
    EXPECT_FALSE(ctx.config.Skipped());
  }
}

TEST_F(AutoPort, ExportIntoAUsersFileKeepsEveryLineOutsideItsSectionsByteForByte) {
  const QString path = dir.filePath(QStringLiteral("auto.ini"));
  // Comments, a line without "=", blanks around values, CR LF, an unrelated
  // section before and after, an earlier export, a comment at the end.
  const QByteArray head = "; exchange file of the pump station\r\n"
                          "[Settings]\r\n"
                          "  Period =  100  \r\n"
                          "free text without an equals sign\r\n"
                          "\r\n";
  const QByteArray tail = cp1251::encode(QStringLiteral("; outputs\r\n"
                                                       "[TS_out]\r\n"
                                                       "1 = Авария насоса\r\n"
                                                       "; the end\r\n"));
  // The old [TS_in] stands between head and tail. The new section has to take its place there,
  // with head in front unchanged and tail behind it in one piece.
  writeFile(path, head + "[TS_in]\r\n0=old\r\n" + cp1251::encode(QStringLiteral("; старый экспорт\r\n")) + tail);
  QString error;
  ASSERT_TRUE(WriteExchangeFile(*ctx.Storage, path, &error)) << error.toStdString();
  const QByteArray after = fileBytes(path);
  ASSERT_TRUE(after.startsWith(head + "[TS_in]\r\n")) << after.toStdString();
  EXPECT_TRUE(after.contains("\r\n" + tail)) << after.toStdString();
  EXPECT_FALSE(after.contains("0=old"));
  // The new sections take the file's line ends and no blank lines.
  EXPECT_FALSE(after.contains("\n\n"));
  EXPECT_EQ(after.count('\n'), after.count("\r\n"));
  IniFile back(path);
  ASSERT_TRUE(back.load());
  QStringList ts;
  ctx.Storage->GetNames(pkTS, ts);
  EXPECT_EQ(back.sectionValues(QStringLiteral("TS_in")), ts);
  EXPECT_EQ(back.sectionValues(QStringLiteral("TS_out")), QStringList{QStringLiteral("Авария насоса")});

  // A second export changes nothing more.
  ASSERT_TRUE(WriteExchangeFile(*ctx.Storage, path, &error)) << error.toStdString();
  // The second export finds its own sections in the file; byte equality shows that it replaces
  // them and adds nothing.
  EXPECT_EQ(fileBytes(path), after);

  // A new file is written afresh: CR LF, no blank lines.
  const QString fresh = dir.filePath(QStringLiteral("new.ini"));
  ASSERT_TRUE(WriteExchangeFile(*ctx.Storage, fresh, &error)) << error.toStdString();
  const QByteArray made = fileBytes(fresh);
  EXPECT_TRUE(made.startsWith("[TS_in]\r\n0=")) << made.toStdString();
  EXPECT_FALSE(made.contains("\n\n"));
  EXPECT_EQ(made.count('\n'), made.count("\r\n"));
}

TEST_F(AutoPort, ExportNeverTurnsAFileThatIsNoExchangeFileIntoOne) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* why;
  } cases[] = {
      {"configuration image", QByteArray("VELTO\0\0\x12\x01[TS_in]\r\n", 17), "нулевым байтом"},
      {"NUL in an exchange file", QByteArray("[TS_out]\r\n1=X\r\n\0[TU_out]\r\n1=Y\r\n", 30), "нулевым байтом"},
      {"plain text", "Notes about the pumps.\r\n[TS_in]\r\n", "не похож на файл обмена"},
      {"heading without ]", "[TS_out]\r\n1=X\r\n[TU_out\r\n1=Y\r\n", "строке 3"},
      {"binary", "\x01\x02\x03[TS_in]\r\n", "не похож на файл обмена"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("x.cfg"));
    writeFile(path, c.bytes);
    QString error;
    EXPECT_FALSE(WriteExchangeFile(*ctx.Storage, path, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), c.bytes);
  }
}
