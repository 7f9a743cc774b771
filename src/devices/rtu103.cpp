/*
 * Keeps three tables of short byte rows for an IEC 60870-5-103 device and turns each row into one
 * signal name, taken from the type's catalogue or built from the row's numbers. Rebuild is the
 * meeting point: reading the frame, applying a library type and loading a record all change the
 * fields first and then call it to make the lists match. ApplyPending is cleared on each of these
 * paths once the device is up to date. In a record the tables are stored as a count and a block of
 * bytes, and the lists are saved after them within the same group.
 */
#include "devices/rtu103.h"

#include "devices/device_library.h"
#include "devices/iec103_library.h"
#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"

#include <algorithm>

namespace {

// Field numbers count within their record group: 41, 45 to 47 and 62 occur in the Modbus record
// too, where the tables have another row size.
enum Tag : uint16_t {
  tagAttempts = 62,
  tagType = 41,
  tagTSCount = 13,
  tagTICount = 14,
  tagTUCount = 15,
  tagTSTable = 45,
  tagTITable = 46,
  tagTUTable = 47,
};

template <size_t W>
void writeTable(TConfig& c, uint16_t tag, const std::vector<std::array<uint8_t, W>>& rows) {
  // The rows lie one after another without gaps, so four rows of 3 bytes go out as one block of
  // 12. front() must not be called on an empty vector, hence the null pointer with length 0.
  c.WriteField(tag, uint32_t(rows.size() * W), rows.empty() ? nullptr : rows.front().data());
}

// The rows present within the count; false when the field holds more.
template <size_t W>
bool readTable(TConfig& c, uint16_t tag, uint8_t count, std::vector<std::array<uint8_t, W>>& rows) {
  const TConfig::Counted n = c.CountedField(tag, count, int(W), Iec103Tables::MaxRows);
  // Replaces whatever rows were there, so a record without the table leaves it empty.
  rows.assign(size_t(n.take), {});
  if (n.take) c.ReadCounted(tag, n, int(W), rows.front().data());
  return !n.cut();
}

}  // namespace

QString Iec103GeneratedName(const uint8_t* row, int words) {
  // The row 128, 36 gives "Func128_Inf36"; a three-byte row 128, 144, 2 gives "Func128_Inf144_N2".
  QString s = QStringLiteral("Func%1_Inf%2").arg(row[0]).arg(row[1]);
  if (words > 2) s += QStringLiteral("_N%1").arg(row[2]);
  return s;
}

QString Iec103CatalogueKey(const uint8_t* row, int words) {
  // The same rows give the keys "128 36" and "128 144 2". The single blanks are part of the key
  // and must match the library's spelling.
  QString s = QStringLiteral("%1 %2").arg(row[0]).arg(row[1]);
  if (words > 2) s += QStringLiteral(" %1").arg(row[2]);
  return s;
}

// The library may be null: names are then the generated ones and ApplyDeviceType does nothing.
TRTU103::TRTU103(ModelContext& ctx, TreeNode* node, DeviceLibrary* library) : TPollingDevice(ctx, node), library_(library) {
  TypeId = GroupTag;
  FrameClass = QStringLiteral("TRTU103Frame");
  Number = 1;
  Name = QStringLiteral("RTU_103");
  PopupMenu = PopupMenuId::DeleteMenu;
  ActiveImage = 28;
  if (Node) Node->setImages(28);
  UpdateCaption();
}

QString TRTU103::ListPrefix() const { return QStringLiteral("%1.%2_%3").arg(PortPrefix).arg(Number).arg(Name); }

QStringList TRTU103::names(const QString& section, const uint8_t* rows, int count, int words) const {
  const QString place = Place.isEmpty() ? QString() : Place + QLatin1Char(' ');
  // The type is made current once, ahead of the loop, and each Lookup below relies on it. The
  // generated name is handed over as the fallback.
  const bool catalogue = library_ && library_->MakeCurrent(Name);
  QStringList out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    // The rows come as flat bytes and "words" is the bytes per row: with 3, row 2 starts at byte
    // 6. An empty table passes a null pointer with count 0, so the loop never touches it.
    const uint8_t* row = rows + size_t(i) * size_t(words);
    const QString generated = Iec103GeneratedName(row, words);
    out << place + (catalogue ? library_->Lookup(section, Iec103CatalogueKey(row, words), generated) : generated);
  }
  return out;
}

QStringList TRTU103::TSNames() const {
  return names(iec103::CatalogueTS(), Tables.TS.empty() ? nullptr : Tables.TS.front().data(), int(Tables.TS.size()), 2);
}

QStringList TRTU103::TUNames() const {
  return names(iec103::CatalogueTU(), Tables.TU.empty() ? nullptr : Tables.TU.front().data(), int(Tables.TU.size()), 2);
}

QStringList TRTU103::TINames() const {
  // ТИ rows have a third byte, which goes into both key and name; ТС and ТУ rows have two.
  return names(iec103::CatalogueTI(), Tables.TI.empty() ? nullptr : Tables.TI.front().data(), int(Tables.TI.size()), 3);
}

void TRTU103::Rebuild() {
  UpdateCaption();
  const QStringList ts = TSNames(), tu = TUNames(), ti = TINames();
  // Missing lists come as first children in the order ТИ, ТУ, ТС, so that a
  // device whose lists appear at once shows ТС, ТУ, ТИ.
  SyncList(TIList, pkTI, !ti.isEmpty(), true);
  SyncList(TUList, pkTU, !tu.isEmpty(), true);
  SyncList(TSList, pkTS, !ts.isEmpty(), true);
  if (Node && (TSList || TUList || TIList)) Node->setExpanded(true);
  const QString prefix = ListPrefix();
  if (TSList) TSList->Assign(ts, prefix);
  if (TUList) TUList->Assign(tu, prefix);
  if (TIList) TIList->Assign(ti, prefix);
  RebuildPort();
}

void TRTU103::ReadFrame() {
  if (!frame()) return;
  // Cleared first, so that a cancellation left from an earlier read is not taken for one of this
  // read.
  ctx().ReadBackCancelled = false;
  // Not the family's read-back: a cancelled read must not rebuild.
  TPort::ReadFrame();
  if (ctx().ReadBackCancelled) return;
  ApplyPending = false;
  Rebuild();
}

void TRTU103::ApplyDeviceType() {
  if (!library_) return;
  // Read into a local copy, so that a failure leaves the device's tables untouched. A failure
  // without a message ends quietly, with no box shown.
  Iec103Tables tables;
  QString error;
  if (!iec103::TypeTables(*library_, Name, tables, &error)) {
    if (!error.isEmpty()) ctx().boxes.ShowError(error);
    return;
  }
  Tables = std::move(tables);
  ApplyPending = false;
  Rebuild();
}

void TRTU103::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.WriteString(tagType, Name);
  // The editor keeps every table within the one-byte counts.
  c.Write<uint8_t>(tagTSCount, uint8_t(Tables.TS.size()));
  c.Write<uint8_t>(tagTICount, uint8_t(Tables.TI.size()));
  c.Write<uint8_t>(tagTUCount, uint8_t(Tables.TU.size()));
  writeTable(c, tagTSTable, Tables.TS);
  writeTable(c, tagTITable, Tables.TI);
  writeTable(c, tagTUTable, Tables.TU);
  SaveLists();
  c.EndGroup(start);
}

void TRTU103::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagAttempts, Attempts);
  QString type = Name;
  if (c.FindString(tagType, type)) Name = type;
  // A missing count stays 0 and gives an empty table, even where the record holds rows; those are
  // then reported as skipped.
  uint8_t ts = 0, ti = 0, tu = 0;
  c.Find<uint8_t>(tagTSCount, ts);
  c.Find<uint8_t>(tagTICount, ti);
  c.Find<uint8_t>(tagTUCount, tu);
  // A count above the rows present counts those (no rows of zeros), rows
  // beyond the count are said.
  const bool whole = readTable(c, tagTSTable, ts, Tables.TS) & readTable(c, tagTITable, ti, Tables.TI) &
                     readTable(c, tagTUTable, tu, Tables.TU);
  UpdateCaption();
  if (!whole) c.ReportSkipped(QStringLiteral("%1: строки таблиц сверх их числа не загружены.").arg(ItemPath(this)));
  // Makes the lists from the loaded tables, which LoadLists needs in place before it restores
  // their stored contents.
  Rebuild();
  LoadLists();
  ApplyPending = false;
}
