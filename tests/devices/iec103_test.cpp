// The IEC 60870-5-103 port and device: record groups 115 and 208, signal
// lists from the tables with catalogue names, adding through the address
// picker, loading, and the library on the hand-written fixture.
#include "iec103_fixture.h"
#include "model/records_bytes.h"
#include "platform/inifile.h"

namespace {

class Iec103 : public Iec103Test {
protected:
  // The arguments go ТС, ТИ, ТУ, which is not the order of the lists in the tree (ТС, ТУ, ТИ). ТС
  // and ТУ rows are pairs of function type and information number; a ТИ row has a third number, so
  // {4, 144, 2} fits only the middle argument.
  static Iec103Tables tables(std::vector<Iec103Tables::Row2> ts, std::vector<Iec103Tables::Row3> ti,
                             std::vector<Iec103Tables::Row2> tu) {
    return {std::move(ts), std::move(ti), std::move(tu)};
  }
};

}  // namespace

// The expected bytes are put together field by field, so a changed order, width or default of a
// stored field fails here. The test goes from an empty port to a device without tables and then to
// one with rows, because each step adds groups to the record.
TEST_F(Iec103, NewPortAndDeviceWriteGroups115And208InFieldOrder) {
  TPort103* p = addPort103(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Node->text(), QStringLiteral("3_Порт МЭК 870-5-103"));
  EXPECT_EQ(p->InterfaceMask, 3);
  EXPECT_EQ(p->PopupMenu, PopupMenuId::AddRTUMenu);
  // With no devices the count in field 20 is 0 and no link-status list follows the fields.
  EXPECT_EQ(save(*p), group(115, {field(48, {1}), field(1, {3}), field(57, u16le(300)), field(31, u32le(0)),
                                  field(17, u32le(0)), field(20, {0})}));

  // No library file describes type X, so the device gets its name and address but no rows, and
  // therefore no list nodes.
  TRTU103* d = addDevices(p, {{5, QStringLiteral("X")}}).at(0);
  EXPECT_EQ(d->Node->text(), QStringLiteral("5_X"));
  EXPECT_EQ(d->Node->imageIndex(), 28);
  EXPECT_EQ(d->PopupMenu, PopupMenuId::DeleteMenu);
  EXPECT_EQ(d->Node->count(), 0);
  // Empty tables are still written: the counts in fields 13 to 15 are 0 and fields 45 to 47 are
  // present with no payload. The groups of the signal lists, in contrast, are left out.
  const Bytes empty = group(208, {field(48, {1}), field(77, Bytes(65, 0)), field(1, {5}), field(62, {5}),
                                  field(41, names65({"X"})), field(13, {0}), field(14, {0}), field(15, {0}),
                                  field(45, {}), field(46, {}), field(47, {})});
  EXPECT_EQ(save(*d), empty);
  // The port's link-status list has one row for its one device and stands between the port's own
  // fields and the device groups.
  const Bytes link = group(211, {field(48, {1}), field(13, u16le(1)), field(41, names65({"3_Порт.связь_5_X"})),
                                 field(78, {0})});
  p->ReplyTime = 1200;
  // The product is 3,600,000,000, above the signed 32-bit limit of 2,147,483,647 but inside the
  // unsigned one. A signed member or field would not bring this value back.
  p->TimeSyncPeriod = 60000u * 60000u;
  EXPECT_EQ(save(*p), group(115, {field(48, {1}), field(1, {3}), field(57, u16le(1200)), field(31, u32le(3600000000u)),
                                  field(17, u32le(0)), field(20, {1}), link, empty}));

  d->Tables = tables({{1, 16}, {2, 3}}, {{4, 144, 2}}, {});
  d->Rebuild();
  const Bytes g = save(*d);
  // save() returns a copy of the group, so it can be put back into the image at the place where
  // records start. ImagePatch then finds fields by their number, and the test needs no offsets
  // worked out by hand.
  std::memcpy(ctx.image.data() + image::RecordsStart, g.data(), g.size());
  ImagePatch img{ctx, image::RecordsStart + int(g.size()) + image::TailSize};
  const uint8_t* at = ctx.image.data();
  const int dev = image::RecordsStart;
  EXPECT_EQ(at[img.field(dev, 13)], 2);
  EXPECT_EQ(at[img.field(dev, 14)], 1);
  EXPECT_EQ(at[img.field(dev, 15)], 0);
  // Rows are packed without separators: two bytes for each ТС row, so {1, 16}, {2, 3} becomes 1 16
  // 2 3, and three bytes for a ТИ row.
  EXPECT_EQ(Bytes(at + img.field(dev, 45), at + img.field(dev, 45) + 4), (Bytes{1, 16, 2, 3}));
  EXPECT_EQ(Bytes(at + img.field(dev, 46), at + img.field(dev, 46) + 3), (Bytes{4, 144, 2}));
  // The lists follow the fields: ТС, then ТИ (no ТУ rows).
  ASSERT_EQ(img.groups(211).size(), 1u);
  ASSERT_EQ(img.groups(213).size(), 1u);
  EXPECT_TRUE(img.groups(212).empty());
  EXPECT_GT(img.groups(213).at(0), img.groups(211).at(0));
}

// A signal's default name is the port, the device caption, the place if there is one, and then the
// catalogue's name or one generated from the row's numbers. X has no catalogue and REL1 has one,
// so the two devices cover both cases.
TEST_F(Iec103, ListNamesComeFromPlaceCatalogueOrTheGeneratedName) {
  TPort103* p = addPort103(2);
  std::vector<TRTU103*> devices = addDevices(p, {{5, QStringLiteral("X")}, {9, QStringLiteral("REL1")}});
  TRTU103* x = devices.at(0);
  x->Place = QStringLiteral("Ячейка 3");
  x->Tables = tables({{1, 16}}, {{4, 144, 2}}, {});
  x->Rebuild();
  // The place is followed by a space, and the row {4, 144, 2} becomes Func4_Inf144_N2. A ТС row
  // has no third number, so its name ends after Inf.
  EXPECT_EQ(names(x->TIList), QStringList{"2_Порт.5_X.Ячейка 3 Func4_Inf144_N2"});
  EXPECT_EQ(defNames(x->TSList), QStringList{"2_Порт.5_X.Ячейка 3 Func1_Inf16"});

  TRTU103* rel = devices.at(1);
  EXPECT_EQ(children(rel->Node), (QStringList{"ТС", "ТУ", "ТИ"}));
  // REL1's catalogue names 1 16 but not 1 17, so one list holds a catalogue name and a generated
  // one side by side.
  EXPECT_EQ(defNames(rel->TSList), (QStringList{"2_Порт.9_REL1.Пуск защиты", "2_Порт.9_REL1.Func1_Inf17"}));
  EXPECT_EQ(defNames(rel->TUList), QStringList{"2_Порт.9_REL1.Отключить выключатель"});
  EXPECT_EQ(defNames(rel->TIList), (QStringList{"2_Порт.9_REL1.Ток фазы А", "2_Порт.9_REL1.Func4_Inf144_N2"}));
  // The link-status name joins the place with an underscore, unlike the signal names, where it
  // stands after a dot.
  EXPECT_EQ(defNames(p->LinkStatusList), (QStringList{"2_Порт.связь_5_X_Ячейка 3", "2_Порт.связь_9_REL1"}));

  // An emptied ТУ table drops its list; a row again brings it back first.
  rel->Tables.TU.clear();
  // Editing Tables changes no list by itself; Rebuild brings the lists and the tree into line with
  // the rows.
  rel->Rebuild();
  EXPECT_EQ(children(rel->Node), (QStringList{"ТС", "ТИ"}));
  EXPECT_EQ(rel->TUList, nullptr);
  rel->Tables.TU = {{20, 1}};
  rel->Rebuild();
  EXPECT_EQ(children(rel->Node), (QStringList{"ТУ", "ТС", "ТИ"}));

  // A new address renames the caption and every prefix, the user's names too.
  rel->TSList->Row(1)->Name = QStringLiteral("2_Порт.9_REL1.Блокировка");
  rel->Number = 10;
  rel->Rebuild();
  EXPECT_EQ(rel->Node->text(), QStringLiteral("10_REL1"));
  EXPECT_EQ(defNames(rel->TSList), (QStringList{"2_Порт.10_REL1.Пуск защиты", "2_Порт.10_REL1.Func1_Inf17"}));
  // Only the prefix up to the device caption is replaced. The user's own ending, Блокировка,
  // stays, although the default name of the same row is made anew.
  EXPECT_EQ(names(rel->TSList).at(1), QStringLiteral("2_Порт.10_REL1.Блокировка"));
  // The device's list and the common storage hold the same row object, not copies. The ТУ row made
  // by the second Rebuild is the last one in the storage.
  EXPECT_EQ(storage(pkTU)->Row(storage(pkTU)->Count - 1), rel->TUList->Row(0));
}

TEST_F(Iec103, AddedDevicesTakeTheMarkedAddressesInOrderWithTheirTypes) {
  TPort103* p = addPort103(3);
  // Address 9 is marked before 3, and 3 has no type, so the order of marking and the order of
  // addresses differ.
  std::vector<TRTU103*> d = addDevices(p, {{9, QStringLiteral("REL1")}, {3, QString()}});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "3_", "9_REL1"}));
  EXPECT_EQ(p->DeviceCount, 2);
  // A device without a type has nothing to take from the library, so its flag stays set and its
  // tables stay empty. For REL1 the tables were filled while adding, which cleared the flag.
  EXPECT_TRUE(d[0]->ApplyPending);
  EXPECT_TRUE(d[0]->Tables.TS.empty());
  EXPECT_FALSE(d[1]->ApplyPending);
  EXPECT_EQ(d[1]->Tables, tables({{1, 16}, {1, 17}}, {{4, 144, 1}, {4, 144, 2}}, {{20, 1}}));
  // The port is still the current item after adding, so the second AddRTUClick below needs no new
  // selection.
  EXPECT_EQ(ctx.CurrentItem, p);

  // The picker offered the library's types and marked the used addresses.
  DeviceAddressChoice seen;
  // The callback copies the choice as it is offered and returns false, which cancels: the port
  // must still have two devices afterwards.
  DeviceServices::Of(frame).PickAddresses = [&seen](DeviceAddressChoice& c) {
    seen = c;
    return false;
  };
  frame.AddRTUClick(0);
  EXPECT_EQ(seen.Types(), (QStringList{"REL1", "Плохой", "Сириус-2", "Сириус-3"}));
  EXPECT_TRUE(seen.At(3).Taken);
  EXPECT_EQ(seen.At(9).TypeText, QStringLiteral("REL1"));
  EXPECT_EQ(p->Devices().size(), 2u);
  EXPECT_TRUE(boxes.errors().isEmpty());
}

// One device has its tables from the library and the other has rows typed by hand under a type no
// file describes. The second shows that loading takes the rows from the record and does not need
// the library.
TEST_F(Iec103, RoundTripKeepsFieldsTablesAndStoredNames) {
  TPort103* p = addPort103(4);
  p->ReplyTime = 500;
  p->TimeSyncPeriod = 1440u * 60000u;
  p->GeneralPollPeriod = 60000u * 60000u;
  std::vector<TRTU103*> d = addDevices(p, {{9, QStringLiteral("REL1")}, {12, QStringLiteral("Своя")}});
  d[1]->Place = QStringLiteral("Щит 2");
  d[1]->Attempts = 7;
  d[1]->Tables = tables({{3, 1}}, {}, {{5, 5}, {6, 6}});
  d[1]->Rebuild();
  d[0]->TSList->Row(0)->Name = QStringLiteral("4_Порт.9_REL1.Пуск МТЗ");
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  // This has to be a copy, since the second BuildImage below writes into the same buffer.
  const Bytes first(ctx.image.data(), ctx.image.data() + ctx.ConfigImageSize);

  ASSERT_TRUE(ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("test.cfg")));
  // Port and devices are looked up again after loading; the pointers taken before it belong to the
  // earlier tree.
  TPort103* q = port103(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->ReplyTime, 500);
  EXPECT_EQ(q->TimeSyncPeriod, 86400000u);
  EXPECT_EQ(q->GeneralPollPeriod, 3600000000u);
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "9_REL1", "12_Своя"}));
  auto* a = dynamic_cast<TRTU103*>(q->Device(1));
  auto* b = dynamic_cast<TRTU103*>(q->Device(2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Tables, tables({{1, 16}, {1, 17}}, {{4, 144, 1}, {4, 144, 2}}, {{20, 1}}));
  // The stored rows count as applied, so a loaded device is not waiting for its type.
  EXPECT_FALSE(a->ApplyPending);
  // Row 0 comes back with the user's name and row 1 with its generated one.
  EXPECT_EQ(names(a->TSList), (QStringList{"4_Порт.9_REL1.Пуск МТЗ", "4_Порт.9_REL1.Func1_Inf17"}));
  EXPECT_EQ(b->Place, QStringLiteral("Щит 2"));
  EXPECT_EQ(b->Attempts, 7);
  EXPECT_EQ(b->Tables, tables({{3, 1}}, {}, {{5, 5}, {6, 6}}));
  EXPECT_EQ(children(b->Node), (QStringList{"ТС", "ТУ"}));
  EXPECT_EQ(defNames(q->LinkStatusList), (QStringList{"4_Порт.связь_9_REL1", "4_Порт.связь_12_Своя_Щит 2"}));

  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  const Bytes second(ctx.image.data(), ctx.image.data() + ctx.ConfigImageSize);
  // The sizes must be known to match first, because std::equal below is given no end for the
  // second range and would read past a shorter one. It leaves out the first 0x90 bytes and the
  // last two.
  ASSERT_EQ(first.size(), second.size());
  // Only the header's time stamp may differ.
  EXPECT_TRUE(std::equal(first.begin() + 0x90, first.end() - 2, second.begin() + 0x90));
}

// Two devices of the same type are saved and one of them is marked as newer, so the other shows
// that reading goes on behind the refused record.
TEST_F(Iec103, ANewerDeviceRecordLeavesTheDeviceWithItsDefaults) {
  TPort103* p = addPort103(3);
  addDevices(p, {{9, QStringLiteral("REL1")}, {10, QStringLiteral("REL1")}});
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const std::vector<int> devices = img.groups(208);
    ASSERT_EQ(devices.size(), 2u);
    // Field 48 holds the record's version; 1 is what the device itself writes. A failing ASSERT in
    // this lambda leaves only the lambda, and the image would still be sealed and opened.
    img.data()[img.field(devices[0], 48)] = 2;
  }));
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия RTU_103")});
  TPort103* q = port103(0);
  ASSERT_NE(q, nullptr);
  // The refused device keeps its place in the port but has default values: number 1 instead of 9,
  // the name RTU_103 and no rows.
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_RTU_103", "10_REL1"}));
  EXPECT_TRUE(dynamic_cast<TRTU103*>(q->Device(1))->Tables.TS.empty());
}

// The counts (fields 13 to 15) travel beside the tables: a count above the
// rows present counts those (no rows of zeros, no signals made of them), and
// rows present beyond the count are said.
TEST_F(Iec103, TableCountsAreCheckedAgainstTheRowsPresent) {
  const struct Case {
    uint8_t tsCount;
    size_t rows;
    QStringList errors;
  } cases[] = {
      {255, 3, {}},
      {3, 3, {}},
      // The list made of the one row then says what it leaves of the names.
      {1, 1,
       {QStringLiteral("3_Порт МЭК 870-5-103 / 9_Своя: строки таблиц сверх их числа не загружены."),
        QStringLiteral("Список 3_Порт МЭК 870-5-103 / 9_Своя / ТС: записано 3 сигналов, загружены первые 1.")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.tsCount));
    // Each case starts with an empty tree, so port103(0) finds this case's port and number 3 is
    // free again.
    frame.ResetTree();
    controller().ApplyModel();
    TPort103* p = addPort103(3);
    std::vector<TRTU103*> d = addDevices(p, {{9, QStringLiteral("Своя")}});
    d[0]->Tables = tables({{1, 1}, {1, 2}, {1, 3}}, {}, {});
    d[0]->Rebuild();
    ASSERT_TRUE(reopenPatched([&](ImagePatch& img) {
      const int device = img.groups(208).at(0);
      // Only the count byte changes. The three rows in field 45 stay, so a count of 255 asks for
      // more than is there and a count of 1 for less.
      img.data()[img.field(device, 13)] = k.tsCount;
    }));
    auto* q = dynamic_cast<TRTU103*>(port103(0)->Device(1));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Tables.TS.size(), k.rows);
    ASSERT_NE(q->TSList, nullptr);
    EXPECT_EQ(q->TSList->Count, int(k.rows));
    // reopenPatched clears the boxes between saving and loading, so these messages come from the
    // load alone.
    EXPECT_EQ(boxes.errors(), k.errors);
    // Skipped is set only where something stored was dropped. The count of 255 loses nothing and
    // leaves it clear.
    EXPECT_EQ(ctx.config.Skipped(), !k.errors.isEmpty());
  }
}

// --- the library ---------------------------------------------------------------

TEST_F(Iec103, TheFixtureLibraryListsItsTypesAndAppliesLinesInFileOrder) {
  addPort103(3);
  // Плохой is listed although one of its rows cannot be read: naming the types does not check
  // their tables.
  EXPECT_EQ(library().TypeNames(), (QStringList{"REL1", "Плохой", "Сириус-2", "Сириус-3"}));
  Iec103Tables t;
  QString error;
  // The type is found although it is written here in lower case.
  ASSERT_TRUE(iec103::TypeTables(library(), QStringLiteral("rel1"), t, &error));
  // ТС_5 before ТС_2 as the file has them; an empty value, a key of another
  // table and a key in lower case count for nothing; a word beyond the row's is ignored.
  EXPECT_EQ(t, tables({{1, 16}, {1, 17}}, {{4, 144, 1}, {4, 144, 2}}, {{20, 1}}));
  // Reading a type's tables also makes its file the current one.
  EXPECT_EQ(library().Current(), library().File(QStringLiteral("REL1.ini")));
  // An unknown type returns false with an empty error. A caller can tell it in this way from a
  // file with a bad line, which fills the error.
  EXPECT_FALSE(iec103::TypeTables(library(), QStringLiteral("Нет такого"), t, &error));
  EXPECT_TRUE(error.isEmpty());
}

TEST_F(Iec103, ABadLibraryLineLeavesTheDeviceAsItWas) {
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"ТС_1=1", "в разделе [Таблица ТС] строка \"ТС_1=1\" содержит меньше 2 чисел"},
      {"ТС_1=1 x", "в разделе [Таблица ТС] строка \"ТС_1=1 x\" содержит не число \"x\""},
      {"ТС_1=1 256", "в разделе [Таблица ТС] строка \"ТС_1=1 256\" содержит число 256 вне диапазона 0..255"},
      {"ТС_1=-1 2", "в разделе [Таблица ТС] строка \"ТС_1=-1 2\" содержит число -1 вне диапазона 0..255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IniFile f;
    // A good row stands before the bad one. The result must still be the old {9, 9}, which shows
    // that rows reach the caller's tables only when the whole text has been read.
    f.loadData(cp1251::encode(QStringLiteral("[Таблица ТС]\r\nТС_0=1 2\r\n") + QString::fromUtf8(c.line)));
    Iec103Tables t = tables({{9, 9}}, {}, {});
    QString error;
    EXPECT_FALSE(iec103::ReadTables(f, t, &error));
    EXPECT_EQ(error, QString::fromUtf8(c.why));
    EXPECT_EQ(t, tables({{9, 9}}, {}, {}));
  }
  IniFile words;
  // The third number of a ТИ row has a narrower range, 1 to 32, so the 0 that would pass in the
  // first two places is refused here.
  words.loadData(cp1251::encode(QStringLiteral("[Таблица ТИ]\r\nТИ_1=1 2 0\r\n")));
  Iec103Tables t;
  QString error;
  EXPECT_FALSE(iec103::ReadTables(words, t, &error));
  EXPECT_TRUE(error.endsWith(QStringLiteral("содержит число 0 вне диапазона 1..32")));
  // 255 rows fit, the 256th is refused.
  QString lines = QStringLiteral("[Таблица ТУ]\r\n");
  // The row number itself serves as the second value, from 1 to 255, so every row keeps within a
  // byte and only the number of rows is tested.
  for (int i = 1; i <= 255; ++i) lines += QStringLiteral("ТУ_%1=1 %2\r\n").arg(i).arg(i % 256);
  IniFile full;
  full.loadData(cp1251::encode(lines));
  ASSERT_TRUE(iec103::ReadTables(full, t, &error));
  EXPECT_EQ(t.TU.size(), 255u);
  full.loadData(cp1251::encode(lines + QStringLiteral("ТУ_256=1 1\r\n")));
  EXPECT_FALSE(iec103::ReadTables(full, t, &error));
  EXPECT_TRUE(error.endsWith(QStringLiteral("лишняя: таблица вмещает не больше 255 строк")));

  // Applied to a device: nothing changes, and the file is named.
  TPort103* p = addPort103(3);
  TRTU103* d = addDevices(p, {{4, QStringLiteral("Своя")}}).at(0);
  d->Tables = tables({{1, 1}}, {}, {});
  d->Rebuild();
  // Changing the name does not touch the tables; ApplyDeviceType looks up the type by this name
  // and then fails on its file.
  d->Name = QStringLiteral("Плохой");
  d->ApplyDeviceType();
  EXPECT_EQ(d->Tables, tables({{1, 1}}, {}, {}));
  EXPECT_TRUE(d->ApplyPending);
  // The message is the reader's own text about the line with the device type and the file name put
  // in front.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral(
                                "Описание устройства Плохой не применено: в файле  bad.ini  в разделе [Таблица ТС] "
                                "строка \"ТС_2=1 300\" содержит число 300 вне диапазона 0..255.")});
}

TEST_F(Iec103, SavingATypeWritesRowsWithAFunctionTypeAndKeepsTheCatalogues) {
  addPort103(3);
  // The current file is the pattern for the new one: its comment, catalogues and notes are carried
  // over, while the type name and the tables are written anew.
  ASSERT_TRUE(library().MakeCurrent(QStringLiteral("REL1")));
  QString error;
  // The row {0, 5} has function type 0 and is not written. The rows behind it keep their numbers,
  // so {2, 3}, the third row, is saved as ТС_3 and there is no ТС_2.
  ASSERT_TRUE(iec103::SaveType(library(), QStringLiteral("Новый"), tables({{1, 16}, {0, 5}, {2, 3}}, {{4, 144, 1}}, {}),
                               &error))
      << error.toStdString();
  // The copy keeps the file's own layout and line ends; the sections written
  // stand where they stood, the table without rows is gone.
  const QString expected = QStringList{
      "; Релейная защита для тестов. Файл в кодовой странице 1251.",
      "[Устройства]", "Новый=",
      "[Таблица ТС]", "ТС_1=1 16", "ТС_3=2 3",
      "[Таблица ТИ]", "ТИ_1=4 144 1",
      "[Список ТС]", "1 16=Пуск защиты",
      "[Список ТУ]", "20 1=Отключить выключатель",
      "[Список ТИ]", "4 144 1=Ток фазы А",
      "[Примечания]", "Автор=наладчик", "",
  }.join(QStringLiteral("\r\n"));
  EXPECT_EQ(cp1251::decode(libraryFile(QStringLiteral("Новый.ini"))).toStdString(), expected.toStdString());
  Iec103Tables back;
  ASSERT_TRUE(iec103::TypeTables(library(), QStringLiteral("Новый"), back, &error));
  // Reading back closes the gap: two ТС rows, with the one of function type 0 gone.
  EXPECT_EQ(back, tables({{1, 16}, {2, 3}}, {{4, 144, 1}}, {}));
  // The other files are as they were.
  QFile fixture(QStringLiteral(IEC103_FIXTURES "/REL1.ini"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // The comparison is byte by byte with the source file, since the library under test is a scratch
  // copy.
  EXPECT_EQ(libraryFile(QStringLiteral("REL1.ini")), fixture.readAll());
}
