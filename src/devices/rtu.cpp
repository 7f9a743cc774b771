/*
 * Keeps the register tables and event logs of a Modbus device, turns them into its signal lists
 * and stores them as one record group. Loading, a library type and the device template each fill
 * the same fields, and Rebuild then derives names from them, makes or drops lists and assigns the
 * names. RebuildAll, shared by these paths, decides whether Rebuild drops the existing lists
 * first: loading sets it, while the library type and the template clear it. The template is a
 * further device without a tree node, held by the tree frame and reached through the port, so a
 * device outside a port has neither template nor library. The TCP variant adds the rule that its
 * number is the last octet of its IP address.
 */
#include "devices/rtu.h"

#include "devices/device_library.h"
#include "devices/device_services.h"
#include "devices/modbus_library.h"
#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/strutil.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/le_bytes.h"
#include "shell/treeframe.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>

namespace {

// These numbers are written into the stored record, so changing one makes existing records lose
// that field on loading.
enum Tag : uint16_t {
  tagUnitId = 30,
  tagTUAutoOff = 19,
  tagRowCount = 20,
  tagPasswordAddress = 34,
  tagType = 41,
  tagTS = 45,
  tagTI = 46,
  tagTU = 47,
  tagIP = 49,
  tagTimeString = 54,
  tagTR = 56,
  tagPassword = 59,
  tagAttempts = 62,
  tagTimeAddress = 63,
  tagUseMTS = 101,
};

// The fields of one log: start, select, interval, records, string, event count, codes.
struct LogTags {
  uint16_t start, select, interval, records, string, count, codes;
};
// LogTags puts start before select while the field numbers run the other way: the start address is
// field 82 and the select register 81, and 89 and 88 for the alarm log.
constexpr LogTags kSystemTags{82, 81, 83, 84, 85, 86, 87};
constexpr LogTags kAlarmTags{89, 88, 90, 91, 92, 93, 94};

void saveLog(TConfig& c, const ModbusLog& log, const LogTags& t) {
  c.Write<uint16_t>(t.start, log.StartAddress);
  c.Write<uint16_t>(t.select, log.SelectAddress);
  c.Write<uint16_t>(t.interval, log.Interval);
  c.Write<uint16_t>(t.records, log.RecordCount);
  c.WriteString(t.string, log.RecordString);
  // The limit keeps WriteField within Codes: an EventCount of 600 would write 512 codes, 1024
  // bytes, and store 512 as the count.
  const uint16_t n = std::min<uint16_t>(log.EventCount, ModbusLog::MaxEvents);
  c.Write<uint16_t>(t.count, n);
  // A log without events stores a count of 0 and no codes field.
  if (n) c.WriteField(t.codes, uint32_t(n) * 2, log.Codes.data());
}

// False when the codes field holds more codes than the count or the log takes.
bool loadLog(TConfig& c, ModbusLog& log, const LogTags& t) {
  // Cleared first, so that a field absent from the record reads as zero or empty and not as what
  // the device held before.
  log = {};
  uint16_t n = 0;
  c.Find<uint16_t>(t.count, n);
  c.Find<uint16_t>(t.start, log.StartAddress);
  c.Find<uint16_t>(t.select, log.SelectAddress);
  c.Find<uint16_t>(t.interval, log.Interval);
  c.Find<uint16_t>(t.records, log.RecordCount);
  c.FindString(t.string, log.RecordString);
  // A count beyond the codes stored counts only those.
  const TConfig::Counted codes = c.CountedField(t.codes, n, 2, ModbusLog::MaxEvents);
  log.EventCount = uint16_t(codes.take);
  c.ReadCounted(t.codes, codes, 2, log.Codes.data());
  return !codes.cut();
}

// Rows as the records hold them: function, 16-bit address and count (fields
// 45, 47 and 56), with the ТИ type in front (field 46).
void pack(const ModbusRow& r, uint8_t* b) {
  b[0] = r.Function;
  PutU16(b + 1, r.Address);
  b[3] = r.Count;
}
// Byte 0 is the type and the other four bytes have the layout of the plain row, so the two forms
// cannot drift apart.
void pack(const ModbusTIRow& r, uint8_t* b) {
  b[0] = r.Type;
  pack(ModbusRow{r.Function, r.Address, r.Count}, b + 1);
}
void unpack(const uint8_t* b, ModbusRow& r) { r = {b[0], GetU16(b + 1), b[3]}; }
void unpack(const uint8_t* b, ModbusTIRow& r) { r = {b[0], b[1], GetU16(b + 2), b[4]}; }

// Bytes a row takes in the record, not sizeof: the structs hold padding around the 16-bit address.
// Eight rows make 32 bytes, or 40 for ТИ.
template <typename Row>
constexpr size_t RowBytes = std::is_same_v<Row, ModbusTIRow> ? 5 : 4;

template <typename Row>
std::array<uint8_t, TRTU::Rows * RowBytes<Row>> packed(const std::array<Row, TRTU::Rows>& rows) {
  std::array<uint8_t, TRTU::Rows * RowBytes<Row>> b{};
  for (size_t i = 0; i < size_t(TRTU::Rows); ++i) pack(rows[i], &b[RowBytes<Row> * i]);
  return b;
}

template <typename Row>
void saveRows(TConfig& c, uint16_t tag, const std::array<Row, TRTU::Rows>& rows) {
  // All eight rows are written, empty ones too, which is what SaveConfig's row count of Rows
  // states.
  const auto b = packed(rows);
  c.WriteField(tag, uint32_t(b.size()), b.data());
}

// The first n rows from the field; a field shorter than n rows leaves the
// rest as they are. False when the field holds more than n rows.
template <typename Row>
bool loadRows(TConfig& c, uint16_t tag, int n, std::array<Row, TRTU::Rows>& rows) {
  const TConfig::Counted stored = c.CountedField(tag, n, int(RowBytes<Row>), TRTU::Rows);
  // The buffer starts from the present rows, so bytes the read does not touch unpack to the values
  // already there.
  auto b = packed(rows);
  c.ReadCounted(tag, stored, int(RowBytes<Row>), b.data());
  for (size_t i = 0; i < size_t(stored.take); ++i) unpack(&b[RowBytes<Row> * i], rows[i]);
  return !stored.cut();
}

// The own part cut so that part and suffix fit `room`.
QString fitted(const QString& name, const QString& suffix, int room) {
  // With room 16, a name of 12 characters and the suffix "_повтор3" of 8, the name is cut to 8 and
  // the result has exactly 16. The lower bound of 0 matters because QString::left returns the
  // whole string for a negative length.
  if (name.size() + suffix.size() <= room) return name + suffix;
  return name.left(std::max<qsizetype>(room - suffix.size(), 0)) + suffix;
}

// The device template outlives every device: one per tree frame, for the run.
class TemplateHolder : public QObject {
public:
  // The object name is the key templateHolder searches by. As a child of the frame the holder is
  // deleted with it, and the template device goes at the same time.
  explicit TemplateHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("ModbusDeviceTemplate")); }
  std::unique_ptr<TRTU> device;
};

// Finds the holder by name among the frame's direct children. The class has no Q_OBJECT, so the
// search asks for a plain QObject and dynamic_cast settles the type. With create false, a frame
// that has no holder yet gives nullptr.
TemplateHolder* templateHolder(TFrame1& frame, bool create) {
  auto* h = dynamic_cast<TemplateHolder*>(
      frame.findChild<QObject*>(QStringLiteral("ModbusDeviceTemplate"), Qt::FindDirectChildrenOnly));
  if (!h && create) h = new TemplateHolder(&frame);
  return h;
}

}  // namespace

// --- names ---------------------------------------------------------------------

void MakeNamesUnique(QStringList& names, int room) {
  // Room for the longest suffix a list of 8192 names can need, so the search ends.
  room = std::max(room, MinUniqueRoom);
  // Holds the names as cut to room, because two long names that differ only beyond that point
  // would be stored alike.
  std::unordered_set<QString, NameHash> used;
  used.reserve(size_t(names.size()));
  for (qsizetype j = 0; j < names.size(); ++j) {
    QString& name = names[j];
    name.replace(QLatin1Char('.'), QLatin1Char(' '));
    if (used.count(name.left(room))) {
      const QString suffix = QStringLiteral("_повтор") + QString::number(j);
      QString candidate = fitted(name, suffix, room);
      // For "A", "A_повтор2", "A" the third name first tries "A_повтор2", finds it taken and
      // becomes "A_повтор2_2".
      for (int m = 2; used.count(candidate.left(room)); ++m)
        candidate = fitted(name, suffix + QLatin1Char('_') + QString::number(m), room);
      name = candidate;
    }
    // Only the key is cut here. A name that clashes with nothing keeps its full length in the
    // list, even beyond room.
    used.insert(name.left(room));
  }
}

// Modbus function codes: 1 reads coils, 4 reads input registers, 5 writes one coil and 6 writes
// one register. An unknown table gives 0.
uint8_t TRTU::DefaultFunction(int table) {
  switch (table) {
    case tTS: return 1;
    case tTU: return 5;
    case tTI: return 4;
    case tTR: return 6;
    default: return 0;
  }
}

int TRTU::RegistersPerValue(uint8_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: return 2;
    default: return 1;
  }
}

QString TRTU::RegisterKey(int value, bool fiveDigits) {
  // The width is a minimum filled with zeros, never a cut: 31 gives "001F" and 0x10000 gives
  // "10000". Upper case matters, since the result becomes part of a catalogue key.
  const int width = fiveDigits && value > 0xFFFF ? 5 : 4;
  return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

QStringList TRTU::RowKeys(int table, uint8_t function, uint16_t address, uint8_t count, uint8_t tiType) {
  QStringList keys;
  // A row of count 0 is an empty row, whatever its type: it names no signal.
  if (count == 0) return keys;
  switch (table) {
    // Function 3 at address 2 with count 3 gives bits 32 to 34, keys "0020" to "0022"; function 1
    // with the same row gives "0002" to "0004". The sum is an int because address x 16 can exceed
    // 16 bits.
    case tTS: {
      // Register functions read bits numbered from the register's address x 16.
      const int base = function == 3 || function == 4 ? int(address) * 16 : int(address);
      for (int k = 0; k < count; ++k) keys << RegisterKey(base + k, true);
      break;
    }
    // The count is in registers, so two-register types give half as many names, rounded up. Type 1
    // at address 0x10 with count 5 gives (5 - 1) / 2 + 1 = 3 values: "0010", "0012" and "0014".
    case tTI: {
      const int step = RegistersPerValue(tiType);
      const int values = step == 2 ? (count - 1) / 2 + 1 : count;
      for (int k = 0; k < values; ++k) keys << RegisterKey(int(address) + step * k, false);
      break;
    }
    default:
      for (int k = 0; k < count; ++k) keys << RegisterKey(int(address) + k, false);
      break;
  }
  return keys;
}

// Changes nothing in the device. Names follow row order and then register order, and this order
// fixes each signal's position in its list.
TRTU::Names TRTU::GenerateNames(const IniFile* catalogue) const {
  Names n;
  // A catalogue line without a name names nothing: the default name stands.
  auto named = [catalogue](QStringList& out, const QString& section, const QStringList& keys) {
    for (const QString& key : keys) {
      QString name;
      // Register entries in the catalogue are keyed with a leading "$", such as "$0010"; the event
      // codes below are looked up as bare decimal numbers.
      if (catalogue) name = catalogue->readString(section, QLatin1Char('$') + key).trimmed();
      out << (name.isEmpty() ? DefaultName(key) : name);
    }
  };
  for (const ModbusRow& r : TS) named(n.TS, modbus::ListTS, RowKeys(tTS, r.Function, r.Address, r.Count));
  for (const ModbusRow& r : TU) named(n.TU, modbus::ListTU, RowKeys(tTU, r.Function, r.Address, r.Count));
  for (const ModbusTIRow& r : TI) named(n.TI, modbus::ListTI, RowKeys(tTI, r.Function, r.Address, r.Count, r.Type));
  for (const ModbusRow& r : TR) named(n.TR, modbus::ListTR, RowKeys(tTR, r.Function, r.Address, r.Count));
  // With UseMTS each log that has events gives one name. Otherwise its events are appended to ТС
  // after the register rows, so adding a row there moves every event down.
  if (UseMTS) {
    if (SystemLog.EventCount > 0) n.MTS << QStringLiteral("Журнал Событий");
    if (AlarmLog.EventCount > 0) n.MTS << QStringLiteral("Журнал Аварий");
  } else {
    auto events = [&](const ModbusLog& log, const QString& section, const char* suffix) {
      for (int i = 0; i < log.EventCount && i < ModbusLog::MaxEvents; ++i) {
        const QString code = QString::number(log.Codes[size_t(i)]);
        if (!catalogue) {
          n.TS << code + QString::fromLatin1(suffix);
          continue;
        }
        const QString text = catalogue->readString(section, code).trimmed();
        n.TS << (text.isEmpty() ? QStringLiteral("???") : text);
      }
    };
    events(SystemLog, modbus::EventsSystem, "_LogSystem");
    events(AlarmLog, modbus::EventsAlarm, "_LogAlarm");
  }
  return n;
}

// --- TRTU ------------------------------------------------------------------------

TRTU::TRTU(ModelContext& ctx, TreeNode* node) : TPollingDevice(ctx, node) {
  TypeId = GroupTag;
  FrameClass = QStringLiteral("TRTUFrame");
  Number = 1;
  Name = QStringLiteral("RTU");
  PopupMenu = PopupMenuId::DubbleDelMenu;
  ActiveImage = 28;
  // The template device is built with a null node, so the node must be tested here.
  if (Node) Node->setImages(28);
  // The row structs start with function 0. Empty rows get their table's usual function here, and
  // they still name no signal while their count is 0.
  for (auto* rows : {&TS, &TU, &TR}) {
    const int table = rows == &TS ? tTS : rows == &TU ? tTU : tTR;
    for (ModbusRow& r : *rows) r.Function = DefaultFunction(table);
  }
  for (ModbusTIRow& r : TI) r.Function = DefaultFunction(tTI);
  UpdateCaption();
}

// Any table other than ТУ and ТР gives the ТС rows, tTI included: ТИ rows are of another type and
// have to be reached through TI directly.
std::array<ModbusRow, TRTU::Rows>& TRTU::RowsOf(int table) { return table == tTU ? TU : table == tTR ? TR : TS; }
const std::array<ModbusRow, TRTU::Rows>& TRTU::RowsOf(int table) const {
  return table == tTU ? TU : table == tTR ? TR : TS;
}

DeviceLists TRTU::SignalLists() const { return {ListTS, ListTU, ListTI, ListTR, ListMTS}; }

DeviceLibrary* TRTU::Library() const {
  TPollingPort* p = Port();
  return p ? &modbus::Library(p->treeFrame()) : nullptr;
}

QString TRTU::ListPrefix() const {
  // One arg call puts in all three strings together, so a "%1" typed into the place stays as text.
  return QStringLiteral("%1.%2_%3").arg(PortPrefix, QString::number(Number), Place.isEmpty() ? Name : Place);
}

void TRTU::Rebuild() {
  UpdateCaption();
  DeviceLibrary* lib = Library();
  // Current is used only after MakeCurrent has succeeded for this type. A null catalogue is a
  // normal case and leads to the default names.
  const IniFile* catalogue = lib && lib->MakeCurrent(Name) ? lib->Current() : nullptr;
  Names n = GenerateNames(catalogue);
  const QString prefix = ListPrefix();
  // Names stay distinct as far as the 64 characters of a default name keep them.
  const int room = std::max(MaxName - int(prefix.size()) - 1, MinUniqueRoom);
  for (QStringList* names : {&n.TS, &n.MTS, &n.TU, &n.TI, &n.TR}) MakeNamesUnique(*names, room);

  // Asking for each list with "wanted" false removes it, so the calls below start from none and
  // fresh lists carry no earlier edits.
  if (RebuildAll) {
    for (TParams** list : {&ListTS, &ListMTS, &ListTU, &ListTI, &ListTR}) {
      SyncList(*list, *list ? int((*list)->ListKind) : int(pkNone), false, false);
    }
  }
  // Missing lists come in this order, so that a fresh set stands ТС, ТУ, ТИ, ТР, МТС.
  SyncList(ListTR, pkTR, !n.TR.isEmpty(), false);
  // ТИ, ТУ and ТС are each put in front in turn, while ТР and МТС are not; reordering these calls
  // changes the order in the tree.
  SyncList(ListTI, pkTI, !n.TI.isEmpty(), true);
  SyncList(ListTU, pkTU, !n.TU.isEmpty(), true);
  SyncList(ListTS, pkTS, !n.TS.isEmpty(), true);
  SyncList(ListMTS, pkMTS, !n.MTS.isEmpty(), false);
  // A kind without names has no list after SyncList, hence the test before each Assign.
  if (ListTS) ListTS->Assign(n.TS, prefix);
  if (ListMTS) ListMTS->Assign(n.MTS, prefix);
  if (ListTU) ListTU->Assign(n.TU, prefix);
  if (ListTI) ListTI->Assign(n.TI, prefix);
  if (ListTR) ListTR->Assign(n.TR, prefix);
  // Built afresh once: a later rebuild keeps what the engineer edits in the lists.
  RebuildAll = false;
  RebuildPort();
}

void TRTU::SaveConfig() {
  TConfig& c = ctx().config;
  // The start value belongs to the EndGroup at the end. SaveLists must run before that call, so
  // that the lists lie inside the device's group.
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.WriteString(tagType, Name);
  c.Write<uint8_t>(tagRowCount, uint8_t(Rows));
  saveRows(c, tagTS, TS);
  saveRows(c, tagTU, TU);
  saveRows(c, tagTI, TI);
  saveRows(c, tagTR, TR);
  c.Write<uint16_t>(tagTUAutoOff, TUAutoOff);
  // Both password fields are left out when there is no password. LoadConfig clears them
  // beforehand, so their absence reads back as none.
  if (!TUPassword.isEmpty()) {
    c.WriteString(tagPassword, TUPassword);
    c.Write<uint16_t>(tagPasswordAddress, TUPasswordAddress);
  }
  c.Write<uint16_t>(tagTimeAddress, TimeAddress);
  c.WriteString(tagTimeString, TimeString);
  c.Write<uint8_t>(tagUseMTS, UseMTS ? 1 : 0);
  c.Write<uint32_t>(tagIP, IPAddress);
  c.Write<uint8_t>(tagUnitId, UnitId);
  saveLog(c, SystemLog, kSystemTags);
  saveLog(c, AlarmLog, kAlarmTags);
  SaveLists();
  c.EndGroup(start);
}

void TRTU::LoadConfig() {
  TConfig& c = ctx().config;
  // Reset before the version check, so these fields are cleared even when the record is refused;
  // everything else then stays as it was and no rebuild follows.
  TimeAddress = 0;
  TimeString.clear();
  TUPassword.clear();
  TUPasswordAddress = 0;
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagAttempts, Attempts);
  c.FindString(tagType, Name);
  // A record without a row count is read as having all eight rows.
  uint8_t stored = Rows;
  c.Find<uint8_t>(tagRowCount, stored);
  // Rows the fields hold beyond the count or the tables, and log codes beyond
  // theirs, are said once.
  bool whole = loadRows(c, tagTS, stored, TS);
  // loadRows stands to the left of && so that it runs even after an earlier table came up cut; the
  // other way round, the remaining tables would be skipped.
  whole = loadRows(c, tagTU, stored, TU) && whole;
  whole = loadRows(c, tagTI, stored, TI) && whole;
  whole = loadRows(c, tagTR, stored, TR) && whole;
  c.Find<uint16_t>(tagTUAutoOff, TUAutoOff);
  c.FindString(tagPassword, TUPassword);
  c.Find<uint16_t>(tagPasswordAddress, TUPasswordAddress);
  c.Find<uint16_t>(tagTimeAddress, TimeAddress);
  c.FindString(tagTimeString, TimeString);
  // A record without this field turns UseMTS off, although a new device has it on.
  uint8_t mts = 0;
  c.Find<uint8_t>(tagUseMTS, mts);
  UseMTS = mts != 0;
  c.Find<uint32_t>(tagIP, IPAddress);
  c.Find<uint8_t>(tagUnitId, UnitId);
  whole = loadLog(c, SystemLog, kSystemTags) && whole;
  whole = loadLog(c, AlarmLog, kAlarmTags) && whole;
  UpdateCaption();
  if (!whole) c.ReportSkipped(QStringLiteral("%1: строки таблиц и коды журналов сверх их числа не загружены.").arg(ItemPath(this)));
  // The lists must exist before LoadLists can fill them, and they are made afresh from the tables
  // just read.
  RebuildAll = true;
  Rebuild();
  LoadLists();
}

void TRTU::ApplyDeviceType() {
  DeviceLibrary* lib = Library();
  if (!lib || !lib->MakeCurrent(Name)) return;
  modbus::ReadDescription(*lib->Current(), *this);
  // Lists that exist are kept and given the new names, not dropped.
  RebuildAll = false;
  Rebuild();
}

bool TRTU::SaveToLibrary(QString* error) {
  DeviceLibrary* lib = Library();
  // Outside a port this returns false without setting a reason.
  if (!lib) return false;
  return lib->SaveType(Name, [this](IniFile& f) { modbus::WriteDescription(*this, f); }, error);
}

// Number, place, IP address and unit id are not taken over: they tell one device on the line from
// another.
void TRTU::CopyTemplateFields(const TRTU& from) {
  Name = from.Name;
  Attempts = from.Attempts;
  TS = from.TS;
  TU = from.TU;
  TI = from.TI;
  TR = from.TR;
  TUPassword = from.TUPassword;
  TUPasswordAddress = from.TUPasswordAddress;
  TUAutoOff = from.TUAutoOff;
  TimeAddress = from.TimeAddress;
  TimeString = from.TimeString;
  UseMTS = from.UseMTS;
  SystemLog = from.SystemLog;
  AlarmLog = from.AlarmLog;
}

const TRTU* TRTU::TemplateDevice() const {
  TPollingPort* p = Port();
  TemplateHolder* h = p ? templateHolder(p->treeFrame(), false) : nullptr;
  return h ? h->device.get() : nullptr;
}

void TRTU::storeTemplateFrom(const TRTU& source) {
  TPollingPort* p = Port();
  if (!p) return;
  TemplateHolder* h = templateHolder(p->treeFrame(), true);
  // Created at the first store and overwritten by later ones, so a pointer from TemplateDevice
  // stays valid but its contents change.
  if (!h->device) h->device = std::make_unique<TRTU>(ctx(), nullptr);
  h->device->CopyTemplateFields(source);
}

void TRTU::StoreTemplate() {
  // Takes in what stands in the open frame first, or the template would get the fields as they
  // were before the edits.
  ReadFrame();
  storeTemplateFrom(*this);
}

bool TRTU::ApplyTemplate() {
  const TRTU* t = TemplateDevice();
  if (!t) return false;
  CopyTemplateFields(*t);
  RebuildAll = false;
  Rebuild();
  return true;
}

void TRTU::CopySettingsFrom(const TPollingDevice& source) {
  const auto* s = dynamic_cast<const TRTU*>(&source);
  if (!s) return;
  // The source has read its frame already (the port's duplication does it first).
  storeTemplateFrom(*s);
  if (const TRTU* t = TemplateDevice()) CopyTemplateFields(*t);
  // No rebuild runs here: the lists follow the copied tables only at the next Rebuild. Outside a
  // port nothing is stored or copied.
  RebuildAll = false;
}

// --- TRTUTCP ---------------------------------------------------------------------

TRTUTCP::TRTUTCP(ModelContext& ctx, TreeNode* node) : TRTU(ctx, node) {
  FrameClass = QStringLiteral("TRTUTCPFrame");
  Name = QStringLiteral("RTU_TCP");
  IPAddress = 0xC0A80100;  // 192.168.1.0
  UnitId = 1;
  UpdateCaption();
}

void TRTUTCP::SetLastOctet(uint8_t octet) {
  Number = octet;
  IPAddress = (IPAddress & 0xFFFFFF00u) | octet;
  UpdateCaption();
}

void TRTUTCP::SaveConfig() {
  TRTU::SaveConfig();
  // The record has already been written with the number as it stood; LoadConfig derives it from
  // the address again, so the address decides.
  Number = uint8_t(IPAddress & 0xFF);
  UpdateCaption();
}

void TRTUTCP::LoadConfig() {
  TRTU::LoadConfig();
  Number = uint8_t(IPAddress & 0xFF);
  UpdateCaption();
  // The base class built the lists with the stored number in their prefix. After a full load
  // RebuildAll is already false, so this second pass renews the prefix and keeps the loaded lists.
  Rebuild();
}

void TRTUTCP::CopySettingsFrom(const TPollingDevice& source) {
  // CopyTemplateFields leaves the IP address alone, so the first three octets remain the copy's
  // own.
  TRTU::CopySettingsFrom(source);
  // The copy's number is 1: so is the last octet of its address.
  SetLastOctet(Number);
}

void TRTUTCP::CopySignalsFrom(const TPollingDevice& source) {
  const auto* s = dynamic_cast<const TRTU*>(&source);
  if (!s || !s->ListTI || !ListTI) return;
  // Rows are paired by position up to the shorter list: with 10 rows in the source and 8 here, 8
  // are copied. Both ТИ lists must exist by now, so the copy needs its Rebuild first.
  for (int i = 0; i < s->ListTI->Count && i < ListTI->Count; ++i) {
    const TParam* from = s->ListTI->Row(i);
    TParam* to = ListTI->Row(i);
    if (!from || !to) continue;
    to->Gain = from->Gain;
    to->Offset = from->Offset;
    to->TIGroupName = from->TIGroupName;
  }
}
