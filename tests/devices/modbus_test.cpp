// Modbus devices: names from the tables, the logs and the catalogues of the
// sample library, record group 202, the RTU and TCP ports with their
// records, adding through the address picker, duplication through the
// device template, and the library writer.
#include "support/image_patch.h"
#include "model/records_bytes.h"
#include "modbus_fixture.h"
#include "platform/inifile.h"
#include "ports/workstation.h"

namespace {

// Builds the bytes of a table of n equal rows.
Bytes repeat(const Bytes& row, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), row.begin(), row.end());
  return out;
}

class Modbus : public ModbusTest {
protected:
  // Finds the port of this type at position i, counted from 0 in tree order. The index goes down
  // only when the cast succeeds, so ports of other types don't count. Loading frees the tree, so
  // tests must look their port up again here instead of keeping the old pointer.
  template <typename Port>
  Port* port(int i) {
    for (int c = 0; c < proc()->count(); ++c)
      if (auto* p = dynamic_cast<Port*>(proc()->child(c)->data()); p && i-- == 0) return p;
    return nullptr;
  }
  // The first block that offers RS232 or RS485; one of the two is enough. Child 0 of the root is
  // not examined.
  TBlock* comBoard() {
    for (int c = 1; c < root()->count(); ++c)
      if (auto* b = dynamic_cast<TBlock*>(root()->child(c)->data()); b && (b->InterfaceMask & (ifRS232 | ifRS485)))
        return b;
    return nullptr;
  }
  // A null list gives no names, and a null row gives an empty string, so that positions in the
  // result still match the rows of the list.
  static QStringList shortNames(const TParams* list) {
    QStringList out;
    for (int i = 0; list && i < list->Count; ++i) out << (list->Row(i) ? list->Row(i)->ShortName() : QString());
    return out;
  }
};

}  // namespace

// --- names -----------------------------------------------------------------------

TEST_F(Modbus, TablesAndLogsNameTheirSignalsWithoutACatalogue) {
  struct Case {
    const char* what;
    std::function<void(TRTU&)> set;
    TRTU::Names expected;
  };
  // With functions 3 and 4 a ТС address is a register of 16 bits: register 0x1000 starts at bit
  // 0x10000, hence five digits, and register 2 at bit 0x20. Functions 1, 2 and the unknown 7 use
  // the address as it is. ТИ types 2 and 6 take two registers a value, so 4 registers give two
  // names, and an odd count of 3 is rounded up to two as well.
  const Case cases[] = {
      {"coils", [](TRTU& d) { d.TS[0] = {1, 0x0010, 3}; }, {{"Пр_0010", "Пр_0011", "Пр_0012"}, {}, {}, {}, {}}},
      {"bits of registers above 0xFFFF",
       [](TRTU& d) { d.TS[2] = {3, 0x1000, 2}; },
       {{"Пр_10000", "Пр_10001"}, {}, {}, {}, {}}},
      {"bits of low registers", [](TRTU& d) { d.TS[0] = {4, 0x0002, 1}; }, {{"Пр_0020"}, {}, {}, {}, {}}},
      {"other function", [](TRTU& d) { d.TS[0] = {7, 0x0005, 1}; }, {{"Пр_0005"}, {}, {}, {}, {}}},
      {"four-byte ТИ", [](TRTU& d) { d.TI[0] = {2, 4, 0x0200, 4}; }, {{}, {}, {}, {"Пр_0200", "Пр_0202"}, {}}},
      {"odd count of a four-byte ТИ", [](TRTU& d) { d.TI[0] = {6, 4, 0x0010, 3}; }, {{}, {}, {}, {"Пр_0010", "Пр_0012"}, {}}},
      {"two-byte ТИ", [](TRTU& d) { d.TI[1] = {0, 3, 0x0001, 3}; }, {{}, {}, {}, {"Пр_0001", "Пр_0002", "Пр_0003"}, {}}},
      {"four-byte ТИ of count 0 is an empty row", [](TRTU& d) { d.TI[0] = {1, 4, 0x0300, 0}; }, {}},
      {"ТУ and ТР past 0xFFFF",
       [](TRTU& d) {
         // The second address is 0xFFFF + 1 and must not wrap round to 0000.
         d.TU[0] = {5, 0xFFFF, 2};
         d.TR[7] = {6, 0x0040, 1};
       },
       {{}, {}, {"Пр_FFFF", "Пр_10000"}, {}, {"Пр_0040"}}},
      {"logs as МТС",
       [](TRTU& d) {
         // As МТС a log gives one name however many events it has: the alarm log's two events
         // still make a single entry.
         d.SystemLog.EventCount = 1;
         d.AlarmLog.EventCount = 2;
       },
       {{}, {"Журнал Событий", "Журнал Аварий"}, {}, {}, {}}},
      {"empty logs as МТС", [](TRTU&) {}, {}},
      {"logs as ТС after the table names",
       [](TRTU& d) {
         // As ТС each chosen event becomes a signal of its own, named from its code, with the
         // system log before the alarm log.
         d.UseMTS = false;
         d.TS[0] = {2, 0x0001, 1};
         d.SystemLog.EventCount = 2;
         d.SystemLog.Codes[0] = 3;
         d.SystemLog.Codes[1] = 17;
         d.AlarmLog.EventCount = 1;
         d.AlarmLog.Codes[0] = 5;
       },
       {{"Пр_0001", "3_LogSystem", "17_LogSystem", "5_LogAlarm"}, {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new device for each case, so that no table or log of the case before leaks into the names.
    TRTU d(ctx, nullptr);
    c.set(d);
    const TRTU::Names n = d.GenerateNames(nullptr);
    EXPECT_EQ(n.TS, c.expected.TS);
    EXPECT_EQ(n.MTS, c.expected.MTS);
    EXPECT_EQ(n.TU, c.expected.TU);
    EXPECT_EQ(n.TI, c.expected.TI);
    EXPECT_EQ(n.TR, c.expected.TR);
  }
}

// The number after _повтор is the name's position in the list, counted from 0, not a count of
// repeats. A dot in a name becomes a blank before names are compared, so "Ток.А" and "Ток А"
// clash; dots separate the port, device and signal parts of a full name.
TEST_F(Modbus, NamesAreMadeUniqueAlsoWithinTheStoredLength) {
  // In a room of 20 characters the suffix _повтор1 takes 8, so the second name is cut to 12
  // letters before it is added. The first name keeps its 31 characters, since only its first 20
  // have to differ from the others.
  const QString longA = QString(30, QLatin1Char('a'));
  const struct {
    QStringList in;
    int room;
    QStringList out;
  } cases[] = {
      {{"A", "A", "A"}, 64, {"A", "A_повтор1", "A_повтор2"}},
      {{"Ток.А", "Ток А"}, 64, {"Ток А", "Ток А_повтор1"}},
      // A renamed name that equals a later one, or an earlier one, is renamed again.
      {{"A", "A", "A_повтор1"}, 64, {"A", "A_повтор1", "A_повтор1_повтор2"}},
      {{"B_повтор2", "B", "B"}, 64, {"B_повтор2", "B", "B_повтор2_2"}},
      // Names equal in their first 20 characters.
      {{longA + "1", longA + "2"}, 20, {longA + "1", QString(12, QLatin1Char('a')) + "_повтор1"}},
  };
  for (const auto& c : cases) {
    QStringList names = c.in;
    MakeNamesUnique(names, c.room);
    EXPECT_EQ(names, c.out) << c.in.join('|').toStdString();
    // Uniqueness must hold for what fits in the room, not for the full names, so the cut names are
    // counted.
    QSet<QString> stored;
    for (const QString& n : names) stored.insert(n.left(c.room));
    EXPECT_EQ(stored.size(), names.size());
  }
}

TEST_F(Modbus, ALibraryTypeGivesTheTablesAndTheCatalogueNames) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  ASSERT_NE(p, nullptr);
  // Adding a port does not open the picker; the first device does, and only then are the types
  // recorded.
  EXPECT_EQ(lastChoiceTypes, QStringList());
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(lastChoiceTypes, (QStringList{"Неверный", "ПЛК-М", "Счётчик-1", "Счётчик-2"}));
  EXPECT_EQ(d->Node->text(), QStringLiteral("5_ПЛК-М"));
  EXPECT_EQ(children(d->Node), (QStringList{"ТС", "ТУ", "ТИ", "ТР"}));
  EXPECT_EQ((d->TS[0]), (ModbusRow{2, 0x0010, 3}));
  EXPECT_EQ((d->TS[1]), (ModbusRow{3, 0x0100, 16}));
  EXPECT_EQ((d->TI[0]), (ModbusTIRow{2, 4, 0x0200, 4}));
  // Rows the file lacks are empty, with the table's default function.
  EXPECT_EQ((d->TS[2]), (ModbusRow{1, 0, 0}));
  EXPECT_EQ((d->TU[1]), (ModbusRow{5, 0, 0}));
  EXPECT_EQ((d->TI[7]), (ModbusTIRow{0, 4, 0, 0}));
  EXPECT_EQ((d->TR[1]), (ModbusRow{6, 0, 0}));
  EXPECT_EQ(d->TimeAddress, 0x0500);
  EXPECT_EQ(d->TimeString, QStringLiteral("ГГММДДччммсс"));
  EXPECT_EQ(d->SystemLog.StartAddress, 0x1000);
  EXPECT_EQ(d->SystemLog.Interval, 8);
  EXPECT_EQ(d->AlarmLog.RecordCount, 50);

  // The three coils of TS[0] come first, then the 16 bits of register 0x0100, which start at
  // 0x1000. The catalogue names the first two of those bits, and the 14 others keep their default
  // names.
  QStringList ts = {"Дверь шкафа", "Питание Основное", "Питание резерв", "Авария насоса", "Работа насоса"};
  for (int k = 2; k < 16; ++k) ts << TRTU::DefaultName(TRTU::RegisterKey(0x1000 + k, true));
  EXPECT_EQ(shortNames(d->ListTS), ts);
  EXPECT_EQ(shortNames(d->ListTU), (QStringList{"Пуск насоса", "Стоп насоса"}));
  // The second "Температура" stands at position 3, which gives the suffix its number.
  EXPECT_EQ(shortNames(d->ListTI), (QStringList{"Давление", "Расход", "Температура", "Температура_повтор3"}));
  EXPECT_EQ(shortNames(d->ListTR), QStringList{"Уставка давления"});
  EXPECT_EQ(defNames(d->ListTR), QStringList{"2_Порт.5_ПЛК-М.Уставка давления"});
  // The place names the lists instead of the type.
  d->Place = QStringLiteral("Насос");
  d->Rebuild();
  EXPECT_EQ(defNames(d->ListTR), QStringList{"2_Порт.5_Насос.Уставка давления"});

  // Log events are named from the type's event lists; "???" for a code they lack.
  d->UseMTS = false;
  d->SystemLog.EventCount = 2;
  d->SystemLog.Codes[0] = 17;
  d->SystemLog.Codes[1] = 99;
  d->Rebuild();
  // The events come after the table names, so the part past ts.size() is theirs alone.
  EXPECT_EQ(shortNames(d->ListTS).mid(ts.size()), (QStringList{"Перезапуск", "???"}));
  // Applying the type again drops the chosen events.
  d->ApplyDeviceType();
  EXPECT_EQ(d->SystemLog.EventCount, 0);
  // UseMTS is still false here, so the event names are gone because the logs are empty, not
  // because they moved to МТС.
  EXPECT_EQ(shortNames(d->ListTS), ts);
}

TEST_F(Modbus, LibraryValuesThatDoNotFitTheirFieldsReadAsDefaults) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 1, QStringLiteral("Неверный"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ((d->TS[0]), (ModbusRow{1, 0, 0}));
  EXPECT_EQ((d->TS[1]), (ModbusRow{1, 0x0008, 4}));
  // The row keeps its function 2 and count 2 beside an address of 0, so it is not emptied as a
  // whole.
  EXPECT_EQ((d->TS[2]), (ModbusRow{2, 0, 2}));
  EXPECT_EQ((d->TI[0]), (ModbusTIRow{0, 4, 0x0010, 2}));
  EXPECT_EQ(d->SystemLog.StartAddress, 0);
  EXPECT_EQ(d->SystemLog.Interval, 1);
  EXPECT_EQ(d->SystemLog.RecordString, QStringLiteral("КД"));
  // A catalogue line without a name leaves the default name.
  EXPECT_EQ(names(d->ListTS).mid(0, 2), (QStringList{"2_Порт.1_Неверный.Пр_0008", "2_Порт.1_Неверный.Насос 2"}));
}

// --- records ---------------------------------------------------------------------

TEST_F(Modbus, ANewDeviceWritesGroup202InFieldOrder) {
  // The fields of one log, given the number of its start address field. The field numbered one
  // lower is written second, not first. An empty log ends with its event count: the codes, which
  // would be the next field, are not written.
  auto log = [](uint16_t start) {
    return std::vector<Bytes>{field(start, u16le(0)), field(uint16_t(start - 1), u16le(0)),
                              field(uint16_t(start + 1), u16le(0)), field(uint16_t(start + 2), u16le(0)),
                              field(uint16_t(start + 3), Bytes(65, 0)), field(uint16_t(start + 4), u16le(0))};
  };
  // The body of a device with default settings. The order of the parts is what is being tested,
  // and it is not the numeric order of the fields: the tables come as 45, 47, 46, 56 for ТС, ТУ,
  // ТИ, ТР. Each table is written with all of its 8 rows even when they are empty, and an empty
  // row still carries its default function: 1, 5, 4 or 6.
  auto expected = [&](const QString& type, uint32_t ip, bool password) {
    std::vector<Bytes> parts = {field(48, {1}),
                                field(77, Bytes(65, 0)),
                                field(1, {1}),
                                field(62, {5}),
                                field(41, names65({type})),
                                field(20, {8}),
                                field(45, repeat({1, 0, 0, 0}, 8)),
                                field(47, repeat({5, 0, 0, 0}, 8)),
                                field(46, repeat({0, 4, 0, 0, 0}, 8)),
                                field(56, repeat({6, 0, 0, 0}, 8)),
                                field(19, u16le(0))};
    // Both password fields are left out while no password is set, and they stand between fields 19
    // and 63, not at the end.
    if (password) {
      parts.push_back(field(59, names65({"1234"})));
      parts.push_back(field(34, u16le(0x0102)));
    }
    for (const Bytes& b : {field(63, u16le(0)), field(54, Bytes(65, 0)), field(101, {1}), field(49, u32le(ip)),
                           field(30, {1})})
      parts.push_back(b);
    for (const Bytes& b : log(82)) parts.push_back(b);
    for (const Bytes& b : log(89)) parts.push_back(b);
    Bytes body;
    for (const Bytes& b : parts) body.insert(body.end(), b.begin(), b.end());
    return record(0xFFF1, 202, body);
  };
  // Built without a port, so the record shows nothing but the device's own defaults. An RTU device
  // writes the IP field too, as 0.
  TRTU rtu(ctx, nullptr);
  EXPECT_EQ(rtu.PopupMenu, PopupMenuId::DubbleDelMenu);
  EXPECT_EQ(save(rtu), expected(QStringLiteral("RTU"), 0, false));
  rtu.TUPassword = QStringLiteral("1234");
  rtu.TUPasswordAddress = 0x0102;
  EXPECT_EQ(save(rtu), expected(QStringLiteral("RTU"), 0, true));
  TRTUTCP tcp(ctx, nullptr);
  // 192.168.1.0 runs from the last octet to the first.
  EXPECT_EQ(save(tcp), expected(QStringLiteral("RTU_TCP"), 0xC0A80100, false));
}

TEST_F(Modbus, AGroupWithoutUseMtsBringsTheLogEventsBackAsTs) {
  auto* p = addModbusPort<TPortMODBUS>(3);
  TRTU* d = addDevice(p, 4);
  // The codes are 16-bit values, low byte first, so field 87 holds 3 and 17. Field 93 claims 600
  // alarm events while field 94 brings a single code.
  const Bytes g = group(202, {field(48, {1}), field(1, {4}), field(20, {8}), field(86, u16le(2)),
                              field(87, Bytes{3, 0, 17, 0}), field(93, u16le(600)), field(94, Bytes{5, 0})});
  load(*d, g);
  // A new device starts with UseMTS set, so the load has to clear it when the group does not
  // mention it.
  EXPECT_FALSE(d->UseMTS);
  EXPECT_EQ(d->SystemLog.EventCount, 2);
  // The alarm count is cut to the codes the record holds.
  EXPECT_EQ(d->AlarmLog.EventCount, 1);
  // The device has no library type, so the events get their fallback names, made of the code and
  // the log.
  EXPECT_EQ(shortNames(d->ListTS), (QStringList{"3_LogSystem", "17_LogSystem", "5_LogAlarm"}));
  EXPECT_EQ(d->ListMTS, nullptr);
}

TEST_F(Modbus, ThreeDevicesOfAnRtuPortSurviveSavingAndLoading) {
  auto* p = addModbusPort<TPortMODBUS>(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Node->text(), QStringLiteral("3_Порт MODBUS-RTU"));
  EXPECT_EQ(p->InterfaceMask, ifRS232 | ifRS485);
  EXPECT_EQ(p->PopupMenu, PopupMenuId::AddRTUMenu);
  ASSERT_TRUE(p->AttachFromCombo(1, comBoard()));
  p->ReplyTime = 700;
  // 3 600 000 000 milliseconds do not fit a signed 32-bit number but do fit an unsigned one, so
  // the factors need their u suffix and the field must be stored and read as unsigned.
  p->TimeSyncPeriod = 60000u * 60000u;  // 60000 minutes
  // Picked as 9, 1, 5 but created in address order, so added[1] is device 5 and added[2] is device
  // 9.
  const auto added = addDevices(p, {{9, QString()}, {1, QString()}, {5, QStringLiteral("ПЛК-М")}});
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "1_", "5_ПЛК-М", "9_"}));
  EXPECT_EQ(p->DeviceCount, 3);
  EXPECT_EQ(names(p->LinkStatusList),
            (QStringList{"3_Порт.связь_1_", "3_Порт.связь_5_ПЛК-М", "3_Порт.связь_9_"}));
  TRTU* plc = added[1];
  plc->Place = QStringLiteral("Насос");
  plc->Attempts = 7;
  plc->TUAutoOff = 60000;
  // The trailing blanks belong to the password and must come back from the fixed-length field.
  plc->TUPassword = QStringLiteral("12  ");
  plc->TUPasswordAddress = 0x0A0B;
  plc->UseMTS = false;
  plc->AlarmLog.EventCount = 1;
  plc->AlarmLog.Codes[0] = 9;
  // Rebuild comes before the edits below because the new place and the log event change the lists,
  // and the rows to edit are taken from the rebuilt ones.
  plc->Rebuild();
  plc->ListTI->Row(1)->Name = QStringLiteral("Расход воды");
  plc->ListTI->Row(1)->Gain = 2.5f;
  TRTU* last = added[2];
  last->TS[0] = {2, 0x0007, 2};
  last->Rebuild();
  // The tree is freed by the load.
  const auto ts = plc->TS;
  const auto ti = plc->TI;
  const ModbusLog systemLog = plc->SystemLog;

  ASSERT_TRUE(saveAndLoad());
  // The pointers p, plc and last are dead after the load, so port and devices are found anew.
  TPortMODBUS* q = port<TPortMODBUS>(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->LinkedBlock, comBoard());
  EXPECT_EQ(q->ReplyTime, 700);
  EXPECT_EQ(q->TimeSyncPeriod, 3600000000u);
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_", "5_ПЛК-М", "9_"}));
  // A link entry carries the type and the place together, while the device's node shows the type
  // alone.
  EXPECT_EQ(defNames(q->LinkStatusList),
            (QStringList{"3_Порт.связь_1_", "3_Порт.связь_5_ПЛК-М_Насос", "3_Порт.связь_9_"}));
  // Device counts positions from 1 and does not take an address: position 2 is device 5, and
  // position 3 further down is device 9.
  auto* plc2 = dynamic_cast<TRTU*>(q->Device(2));
  ASSERT_NE(plc2, nullptr);
  EXPECT_EQ(plc2->Place, QStringLiteral("Насос"));
  EXPECT_EQ(plc2->Attempts, 7);
  EXPECT_EQ(plc2->TUAutoOff, 60000);
  EXPECT_EQ(plc2->TUPassword, QStringLiteral("12  "));
  EXPECT_EQ(plc2->TUPasswordAddress, 0x0A0B);
  EXPECT_EQ(plc2->TS, ts);
  EXPECT_EQ(plc2->TI, ti);
  EXPECT_EQ(plc2->SystemLog, systemLog);
  EXPECT_EQ(plc2->AlarmLog.EventCount, 1);
  EXPECT_FALSE(plc2->UseMTS);
  EXPECT_EQ(names(plc2->ListTI).value(1), QStringLiteral("Расход воды"));
  EXPECT_FLOAT_EQ(plc2->ListTI->Row(1)->Gain, 2.5f);
  // Alarm code 9 is named again from the type's event list after loading, and it comes last
  // because the alarm events end the ТС list.
  EXPECT_EQ(shortNames(plc2->ListTS).last(), QStringLiteral("Обрыв датчика"));
  auto* last2 = dynamic_cast<TRTU*>(q->Device(3));
  EXPECT_EQ(defNames(last2->ListTS), (QStringList{"3_Порт.9_.Пр_0007", "3_Порт.9_.Пр_0008"}));
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
}

TEST_F(Modbus, ANewerDeviceStaysWithItsDefaultsAndTheNextOneLoads) {
  auto* p = addModbusPort<TPortMODBUS>(3);
  const auto added = addDevices(p, {{1, QStringLiteral("ПЛК-М")}, {2, QString()}});
  added[1]->Place = QStringLiteral("Щит");
  added[1]->TS[0] = {1, 0x0003, 1};
  added[1]->Rebuild();
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const std::vector<int> devices = img.groups(202);
    ASSERT_EQ(devices.size(), 2u);
    // Raises the version in field 48 of the first device to 2, one above the version written. The
    // groups are found by number, so the patch does not depend on fixed offsets.
    img.data()[img.field(devices[0], 48)] = 2;
  }));
  EXPECT_EQ(boxes.errors().value(0).left(16), QStringLiteral("Новая версия RTU"));
  TPortMODBUS* q = port<TPortMODBUS>(0);
  ASSERT_NE(q, nullptr);
  // The refused device keeps its node and its default name RTU instead of the stored type. The
  // rest of its group has to be skipped, or the second device would be read from the wrong place.
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_RTU", "2_"}));
  auto* second = dynamic_cast<TRTU*>(q->Device(2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Place, QStringLiteral("Щит"));
  EXPECT_EQ(defNames(second->ListTS), QStringList{"3_Порт.2_Щит.Пр_0003"});
}

// --- the RTU port ----------------------------------------------------------------

TEST_F(Modbus, ThePickerAddsNothingOnCancelAndTheDevicesInAddressOrder) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  acceptPicker = false;
  // Address 3 is clicked before the picker returns false, so a cancel must throw away marks
  // already made.
  EXPECT_TRUE(addDevices(p, {{3, QString()}}).empty());
  EXPECT_EQ(pickerShown, 1);
  acceptPicker = true;
  EXPECT_TRUE(addDevices(p, {}).empty());
  // Not even the ТС node appears while the port has no devices.
  EXPECT_EQ(p->Node->count(), 0);
  EXPECT_EQ(ctx.CurrentItem, p);

  const auto added = addDevices(p, {{9, QStringLiteral("Счётчик-1")}, {3, QStringLiteral("Нет такого")}});
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0]->Number, 3);
  // A type the library does not know is kept as the name, but it gives no tables and so no lists
  // under the node.
  EXPECT_EQ(added[0]->Name, QStringLiteral("Нет такого"));
  EXPECT_EQ(added[0]->Node->count(), 0);
  EXPECT_EQ(added[1]->Number, 9);
  // Type 6 takes two registers a value, so a count of 2 gives the single name below.
  EXPECT_EQ((added[1]->TI[0]), (ModbusTIRow{6, 3, 0, 2}));
  EXPECT_EQ(shortNames(added[1]->ListTI), QStringList{"Объём"});
  // The picker offers the port's addresses in use as taken.
  const auto more = addDevices(p, {{9, QString()}, {4, QString()}});
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0]->Number, 4);
  // Address order holds within one pick only: device 4 was added later and stays after device 9.
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "3_Нет такого", "9_Счётчик-1", "4_"}));
}

TEST_F(Modbus, ARenumberedPortRenamesItsDevicesAndLinkEntries) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  // The edit keeps the full prefix, because renumbering swaps the prefix in the given name and in
  // the default name alike and leaves the "Запуск" after it alone.
  d->ListTU->Row(0)->Name = QStringLiteral("2_Порт.5_ПЛК-М.Запуск");
  p->SetPortNumber(4);
  EXPECT_EQ(d->PortPrefix, QStringLiteral("4_Порт"));
  EXPECT_EQ(defNames(d->ListTU), (QStringList{"4_Порт.5_ПЛК-М.Пуск насоса", "4_Порт.5_ПЛК-М.Стоп насоса"}));
  EXPECT_EQ(names(d->ListTU).value(0), QStringLiteral("4_Порт.5_ПЛК-М.Запуск"));
  EXPECT_EQ(defNames(p->LinkStatusList), QStringList{"4_Порт.связь_5_ПЛК-М"});
}

TEST_F(Modbus, EditedNamesOfANewDeviceSurviveItsNextRebuild) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 1);
  d->TS[0] = {1, 0, 2};
  d->Rebuild();
  // The row is edited directly, without telling the device, so the next Rebuild has to carry the
  // name over from the old list to the new one.
  d->ListTS->Row(1)->Name = QStringLiteral("2_Порт.1_.Авария");
  d->Rebuild();
  EXPECT_EQ(names(d->ListTS).value(1), QStringLiteral("2_Порт.1_.Авария"));
}

TEST_F(Modbus, ADuplicateGoesThroughTheTemplateAndCopiesNamesAndScaling) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* other = addDevice(p, 2);
  // Fills the template with other settings first. If the duplicate did not store its source over
  // them, the copy would come out with 9 attempts.
  other->Attempts = 9;
  other->StoreTemplate();
  TRTU* src = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  src->Place = QStringLiteral("Насос");
  src->SystemLog.EventCount = 1;
  src->SystemLog.Codes[0] = 2;
  src->Rebuild();
  src->ListTI->Row(0)->Name = QStringLiteral("2_Порт.5_Насос.Давление на входе");
  src->ListTI->Row(0)->Gain = 0.1f;
  // The duplicate command works on the selected node, so the source has to be selected first.
  frame.SelectNode(src->Node);
  frame.DubblePCClick();
  auto* copy = dynamic_cast<TRTU*>(p->Node->lastChild()->data());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, src);
  // Addresses 2 and 5 are in use. The number and the place are not copied, so the copy's default
  // names start with 1_ПЛК-М and not with the source's place.
  EXPECT_EQ(copy->Number, 1);
  EXPECT_EQ(copy->Place, QString());
  EXPECT_EQ(copy->Name, QStringLiteral("ПЛК-М"));
  EXPECT_EQ(copy->Attempts, src->Attempts);
  EXPECT_EQ(copy->TI, src->TI);
  EXPECT_EQ(copy->SystemLog.EventCount, 1);
  // The edited name is copied under the copy's own prefix, while the default name below remains
  // the catalogue's.
  EXPECT_EQ(shortNames(copy->ListTI).value(0), QStringLiteral("Давление на входе"));
  EXPECT_EQ(defNames(copy->ListTI).value(0), QStringLiteral("2_Порт.1_ПЛК-М.Давление"));
  EXPECT_FLOAT_EQ(copy->ListTI->Row(0)->Gain, 0.1f);
  // One chosen event with UseMTS set is enough for an МТС list.
  EXPECT_EQ(copy->ListMTS != nullptr, true);
  // The template now holds the source's settings, events included.
  ASSERT_NE(copy->TemplateDevice(), nullptr);
  EXPECT_EQ(copy->TemplateDevice()->Name, QStringLiteral("ПЛК-М"));
  // The template is shared between devices: one stored through another device is applied here. It
  // replaces the settings but leaves this device's number 2.
  other->ApplyTemplate();
  EXPECT_EQ(other->Attempts, src->Attempts);
  EXPECT_EQ(other->SystemLog, src->SystemLog);
  EXPECT_EQ(other->Number, 2);
}

// --- the TCP port ----------------------------------------------------------------

TEST_F(Modbus, ATcpPortHasNoBoardAndItsDevicesTakeTheirNumberFromTheAddress) {
  auto* p = addModbusPort<TPortRTUTCP>(6);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Node->text(), QStringLiteral("6_Порт MODBUS-TCP"));
  EXPECT_EQ(p->InterfaceMask, 0);
  EXPECT_EQ(p->LinkedBlock, ctx.CurrentBoard);
  EXPECT_EQ(p->Node->imageIndex(), 0);
  // Saved before a device is added, so these are the bytes of an empty port.
  const Bytes expected = group(129, {field(48, {1}), field(1, {6}), field(63, u16le(2000)), field(64, u16le(10000)),
                                     field(24, u16le(100)), field(57, u16le(500)), field(31, u32le(0)),
                                     field(72, {1}), field(20, {0})});
  EXPECT_EQ(save(*p), expected);

  TRTUTCP* d = addTcpDevice(p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Number, 1);
  // The address of a new device is the default 0xC0A80100 with the device number as its last byte.
  EXPECT_EQ(d->IPAddress, 0xC0A80101u);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "1_RTU_TCP"}));
  EXPECT_EQ(names(p->LinkStatusList), QStringList{"6_Порт.связь_1_RTU_TCP"});
  EXPECT_EQ(p->Node->imageIndex(), 2);
  // Only the address is changed here. The number 7 expected further down comes from the last byte
  // of this address when the record is loaded.
  d->IPAddress = 0x0A000007;  // 10.0.0.7
  // Four registers of a four-byte type give two rows, so Row(1) below exists and belongs to
  // register 0x0012.
  d->TI[0] = {2, 4, 0x0010, 4};
  d->Rebuild();
  d->ListTI->Row(1)->Offset = -3.0f;
  p->ConnectTime = 65000;

  ASSERT_TRUE(saveAndLoad());
  auto* q = port<TPortRTUTCP>(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->ConnectTime, 65000);
  auto* d2 = dynamic_cast<TRTUTCP*>(q->Device(1));
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->Number, 7);
  EXPECT_EQ(d2->Node->text(), QStringLiteral("7_RTU_TCP"));
  EXPECT_EQ(defNames(d2->ListTI), (QStringList{"6_Порт.7_RTU_TCP.Пр_0010", "6_Порт.7_RTU_TCP.Пр_0012"}));
  EXPECT_FLOAT_EQ(d2->ListTI->Row(1)->Offset, -3.0f);
  // The image is built once more from the loaded tree, which checks that the address survived both
  // ways and is written with its last octet first.
  ASSERT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  ImagePatch img{ctx, ctx.ConfigImageSize};
  const std::vector<int> groups = img.groups(202);
  ASSERT_EQ(groups.size(), 1u);
  const int ip = img.field(groups[0], 49);
  ASSERT_GT(ip, 0);
  EXPECT_EQ(Bytes(img.data() + ip, img.data() + ip + 4), (Bytes{0x07, 0x00, 0x00, 0x0A}));

  // A duplicate takes the ТИ scaling, not the names; it is number 1 again.
  d2->ListTI->Row(0)->Name = QStringLiteral("6_Порт.7_RTU_TCP.Напор");
  frame.SelectNode(d2->Node);
  frame.DubblePCClick();
  auto* copy = dynamic_cast<TRTUTCP*>(q->Node->lastChild()->data());
  ASSERT_NE(copy, d2);
  EXPECT_EQ(copy->Number, 1);
  EXPECT_EQ(copy->IPAddress & 0xFF, 1u);
  // An RTU duplicate takes over edited names; here the edit of Row(0) is left behind and both rows
  // have default names under the new number.
  EXPECT_EQ(names(copy->ListTI), (QStringList{"6_Порт.1_RTU_TCP.Пр_0010", "6_Порт.1_RTU_TCP.Пр_0012"}));
  EXPECT_FLOAT_EQ(copy->ListTI->Row(1)->Offset, -3.0f);

  // Without devices the port's image is 0 again.
  frame.SelectNode(copy->Node);
  frame.DeleteCurrent();
  frame.SelectNode(d2->Node);
  frame.DeleteCurrent();
  frame.SelectNode(q->Node);
  EXPECT_EQ(q->Node->count(), 0);
  EXPECT_EQ(q->Node->imageIndex(), 0);
}

TEST_F(Modbus, OlderFirmwareDefaultsLeaveModbusDevicesAlone) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  // A copy of the table, since d->TS itself is what the model change might alter.
  const auto ts = d->TS;
  ctx.Ident.Major = 1;
  ctx.Ident.Minor = 26;
  controller().ApplyModel();
  EXPECT_EQ(d->TS, ts);
  EXPECT_EQ(children(p->Node), (QStringList{"ТС", "5_ПЛК-М"}));
}

// --- the library writer ----------------------------------------------------------

TEST_F(Modbus, SavingANewTypeWritesTheTablesAndTheSignalNamesUnderTheirKeys) {
  auto* p = addModbusPort<TPortMODBUS>(2);
  TRTU* d = addDevice(p, 5, QStringLiteral("ПЛК-М"));
  // Types 2 and 7 set up the two cases of the writer. This row has 4 registers and gives the names
  // 0600 and 0602; the row of count 0 gives none, whatever its type and address say.
  d->TI[2] = {2, 3, 0x0600, 4};
  d->TI[3] = {7, 3, 0x0700, 0};  // empty: no row, no keys
  d->UseMTS = false;
  // Puts one event name into the ТС list, so that the key count further down shows it was left
  // out.
  d->SystemLog.EventCount = 1;
  d->SystemLog.Codes[0] = 1;
  d->Rebuild();
  d->ListTU->Row(1)->Name = QStringLiteral("2_Порт.5_ПЛК-М.Останов");
  // The catalogue's rows give ТИ names 0 to 3, so row 4 is the first register of the new row,
  // 0x0600.
  d->ListTI->Row(4)->Name = QStringLiteral("2_Порт.5_ПЛК-М.Уровень");
  // The new name decides both the file name and the type under which the tables are stored.
  d->Name = QStringLiteral("ПЛК-М2");
  QString error;
  ASSERT_TRUE(d->SaveToLibrary(&error)) << error.toStdString();

  // Read from the disk with a separate IniFile, so that the check does not depend on what the
  // library keeps in memory.
  IniFile f(libraryFolder() + QStringLiteral("ПЛК-М2.ini"));
  ASSERT_TRUE(f.load());
  EXPECT_EQ(f.keys(DeviceLibrary::DevicesSection()), QStringList{"ПЛК-М2"});
  // Row keys count from 1, and the order is type, address, count, function. There is no fourth
  // row, because TI[3] has a count of 0.
  EXPECT_EQ(f.keys(modbus::TableTI), (QStringList{"1_Тип", "1_Адрес", "1_Количество", "1_Функция", "2_Тип", "2_Адрес",
                                                  "2_Количество", "2_Функция", "3_Тип", "3_Адрес", "3_Количество",
                                                  "3_Функция"}));
  EXPECT_EQ(f.readString(modbus::TableTI, QStringLiteral("3_Адрес")), QStringLiteral("$0600"));
  // The name is stored without its port and device prefix, so it fits a device at another address
  // or port.
  EXPECT_EQ(f.readString(modbus::ListTU, QStringLiteral("$0021")), QStringLiteral("Останов"));
  // A four-byte row names its first registers only.
  EXPECT_EQ(f.readString(modbus::ListTI, QStringLiteral("$0600")), QStringLiteral("Уровень"));
  // A signal nobody renamed is written as well, under its default name.
  EXPECT_EQ(f.readString(modbus::ListTI, QStringLiteral("$0602")), QStringLiteral("Пр_0602"));
  EXPECT_FALSE(f.valueExists(modbus::ListTI, QStringLiteral("$0601")));
  EXPECT_FALSE(f.valueExists(modbus::ListTI, QStringLiteral("$0700")));
  // The copied file keeps the event lists; the log events are no catalogue keys.
  EXPECT_EQ(f.readString(modbus::EventsSystem, QStringLiteral("17")), QStringLiteral("Перезапуск"));
  // Three coils and the 16 bits of one register; the event chosen above would have made it 20.
  EXPECT_EQ(f.keys(modbus::ListTS).size(), 3 + 16);
  EXPECT_EQ(f.readString(modbus::LogSystem, QStringLiteral("Адрес1")), QStringLiteral("$1000"));
  EXPECT_EQ(f.readString(modbus::Time, QStringLiteral("1_Строка")), QStringLiteral("ГГММДДччммсс"));
  // The new type is known at once, without a reload by the test.
  EXPECT_TRUE(library().HasType(QStringLiteral("ПЛК-М2")));

  // Applied to another device, the new type gives the same tables and names.
  TRTU* other = addDevice(p, 6, QStringLiteral("ПЛК-М2"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(other->TI[size_t(i)], d->TI[size_t(i)]) << i;
  // The row of count 0 was not written: it comes back empty with the default function.
  EXPECT_EQ((other->TI[3]), (ModbusTIRow{0, 4, 0, 0}));
  EXPECT_EQ(shortNames(other->ListTU), (QStringList{"Пуск насоса", "Останов"}));
  EXPECT_EQ(shortNames(other->ListTI).value(4), QStringLiteral("Уровень"));
}
