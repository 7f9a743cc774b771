#include "devices/kp.h"

#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"

#include <algorithm>

namespace {

// Field numbers of the stored record, shared by SaveConfig and LoadConfig. A changed number would
// no longer match the records already written.
enum Tag : uint16_t {
  tagAsduAddress = 108,
  tagProtocol = 27,
  tagAttempts = 62,
  tagReplyTime = 57,
  tagReceiptTime = 58,
  tagControlPoll = 17,
  tagGroupPoll1 = 63,
  tagGroupPoll2 = 64,
  tagGroupPoll3 = 65,
  tagTimeSync = 31,
  tagArrayChannel = 59,
  tagCountOfCounts = 20,
  tagCounts = 44,
  tagGroupTypes = 46,
  tagLinkAddressLength = 60,
  tagAsduAddressLength = 61,
};

struct GroupType {
  int points;
  uint8_t kind;
  const char* text;
  const char* menu;
};

// Indexed by the type code that TIGroupTypeTable holds and the record stores, so entries must not
// be reordered. Code 0 is an unused group: no points and no kind.
const GroupType kTypes[TKP::TypeCount] = {
    {0, pkNone, "", "Очистить"},
    {8, pkTI, "ТИ_11", "ТИ_11 word"},
    {4, pkTI, "ТИ_13", "ТИ_13 real"},
    {4, pkTI, "ТИ_15", "ТИ_15 longint"},
    {2, pkTII, "ТИИ_36", "ТИИ_36 real"},
    {2, pkTII, "ТИИ_37", "ТИИ_37 longint"},
};

QString pointName(int group, int point) {
  return QStringLiteral("Гр%1_Пр%2").arg(QString::number(group), QString::number(point));
}

}  // namespace

TKP::TKP(ModelContext& ctx, TreeNode* node) : TPollingDevice(ctx, node) {
  TypeId = GroupTag;
  FrameClass = QStringLiteral("TKPFrame");
  Number = 1;
  Name = QStringLiteral("КП");
  PopupMenu = PopupMenuId::DubbleDelMenu;
  ActiveImage = 3;
  if (Node) Node->setImages(3);
  UpdateCaption();
}

// An unknown code has no points, so loops over its points do not run and a stray byte in the table
// adds no signals.
int TKP::PointsOfType(uint8_t code) { return code < TypeCount ? kTypes[code].points : 0; }
int TKP::KindOfType(uint8_t code) { return code < TypeCount ? int(kTypes[code].kind) : int(pkNone); }
QString TKP::TypeText(uint8_t code) { return code < TypeCount ? QString::fromUtf8(kTypes[code].text) : QString(); }
QString TKP::TypeMenuText(uint8_t code) {
  return code < TypeCount ? QString::fromUtf8(kTypes[code].menu) : QString();
}

// Clamping comes before the narrowing, which would otherwise wrap: 70000 becomes 8192 and -1
// becomes 0.
uint16_t TKP::BoundCount(int n) { return uint16_t(std::clamp(n, 0, MaxSignals)); }

QStringList TKP::PointNames(int count) {
  QStringList names;
  names.reserve(count);
  // Row 9 is group 9 / 8 + 1 = 2 and point 9 % 8 + 1 = 2, so it is named "Гр2_Пр2".
  for (int k = 0; k < count; ++k) names << pointName(k / 8 + 1, k % 8 + 1);
  return names;
}

void TKP::GroupNames(QStringList& ti, QStringList& tii) const {
  ti.clear();
  tii.clear();
  // Group 0 is never used: groups are numbered from 1.
  for (int g = 1; g < GroupCount; ++g) {
    // With group 1 of code 4 and group 2 of code 2, ТИИ gets Гр1_Пр1 and Гр1_Пр2, and ТИ gets
    // Гр2_Пр1 to Гр2_Пр4. An unknown code selects the ТИ list but adds nothing to it.
    const uint8_t code = TIGroupTypeTable[size_t(g)];
    QStringList& names = KindOfType(code) == pkTII ? tii : ti;
    for (int p = 1; p <= PointsOfType(code); ++p) names << pointName(g, p);
  }
}

DeviceLists TKP::SignalLists() const { return {ListTS, ListTU, ListTI, ListTII, ListTR, ListMTS}; }

void TKP::Rebuild() {
  UpdateCaption();
  QStringList tiNames, tiiNames;
  // These two counts are results here, not settings: whatever was stored is overwritten. It has to
  // happen before has() is asked which lists exist.
  if (OlderProtocol()) {
    GroupNames(tiNames, tiiNames);
    // The bound cannot cut names off: 255 groups of at most 8 points make 2040, well under 8192.
    SignalCounts[ciTI] = BoundCount(int(tiNames.size()));
    SignalCounts[ciTII] = BoundCount(int(tiiNames.size()));
  }
  auto has = [this](CountIndex i) { return SignalCounts[size_t(i)] > 0; };
  // Lists whose count is 0 go; missing ones come in this order, so that a
  // station whose lists all appear at once shows ТС, МТС, ТР, ТИИ, ТИ, ТУ.
  SyncList(ListTR, pkTR, has(ciTR), false);
  SyncList(ListTII, pkTII, has(ciTII), false);
  SyncList(ListTI, pkTI, has(ciTI), false);
  SyncList(ListTU, pkTU, has(ciTU), false);
  SyncList(ListMTS, pkMTS, has(ciMTS), true);
  SyncList(ListTS, pkTS, has(ciTS), true);

  // Built after UpdateCaption, since the prefix contains the node's text.
  const QString prefix = PortPrefix + QLatin1Char('.') + (Node ? Node->text() : QString());
  auto count = [this](CountIndex i) { return int(SignalCounts[size_t(i)]); };
  // IEC 101 lists need only a length, while the older protocols name each row by group and point,
  // so the names are passed as well.
  if (!OlderProtocol()) {
    if (ListTS) ListTS->SetCount(count(ciTS), prefix);
    if (ListMTS) ListMTS->SetCount(count(ciMTS), prefix);
    if (ListTU) ListTU->SetCount(count(ciTU), prefix);
    if (ListTI) ListTI->SetCount(count(ciTI), prefix);
    if (ListTII) ListTII->SetCount(count(ciTII), prefix);
    if (ListTR) ListTR->SetCount(count(ciTR), prefix);
  } else {
    if (ListTS) ListTS->Assign(PointNames(count(ciTS)), prefix);
    if (ListMTS) ListMTS->Assign(PointNames(count(ciMTS)), prefix);
    if (ListTU) ListTU->Assign(PointNames(count(ciTU)), prefix);
    if (ListTR) ListTR->Assign(PointNames(count(ciTR)), prefix);
    if (ListTI) ListTI->Assign(tiNames, prefix);
    if (ListTII) ListTII->Assign(tiiNames, prefix);
  }
  RebuildPort();
}

void TKP::CopySettingsFrom(const TPollingDevice& source) {
  const auto* s = dynamic_cast<const TKP*>(&source);
  // A device of another kind is ignored and this station stays unchanged.
  if (!s) return;
  Attempts = s->Attempts;
  ReplyTime = s->ReplyTime;
  Protocol = s->Protocol;
  ReceiptTime = s->ReceiptTime;
  ControlPollPeriod = s->ControlPollPeriod;
  GroupPollPeriods = s->GroupPollPeriods;
  TimeSyncPeriod = s->TimeSyncPeriod;
  ArrayChannel = s->ArrayChannel;
  LinkAddressLength = s->LinkAddressLength;
  AsduAddressLength = s->AsduAddressLength;
  // Number and Place are not among the copied fields, so the copy keeps its own. The lists follow
  // the new counts only at the next Rebuild.
  SignalCounts = s->SignalCounts;
  AsduAddress = s->AsduAddress;
  Bases = s->Bases;
  TIGroupTypeTable = s->TIGroupTypeTable;
}

void TKP::ApplyOldFirmware() {
  if (Protocol == Iec101) return;
  // The ТИ and ТИИ counts that the last Rebuild took from the group types remain, so those lists
  // keep their length under the new protocol.
  Protocol = Iec101;
  Rebuild();
}

void TKP::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagAsduAddress, AsduAddress);
  c.Write<uint8_t>(tagProtocol, Protocol);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint16_t>(tagReceiptTime, ReceiptTime);
  c.Write<uint32_t>(tagControlPoll, ControlPollPeriod);
  c.Write<uint32_t>(tagGroupPoll1, GroupPollPeriods[0]);
  c.Write<uint32_t>(tagGroupPoll2, GroupPollPeriods[1]);
  c.Write<uint32_t>(tagGroupPoll3, GroupPollPeriods[2]);
  c.Write<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Write<uint8_t>(tagArrayChannel, ArrayChannel);
  c.Write<uint8_t>(tagCountOfCounts, uint8_t(CountSlots));
  // The counts go out as one raw block of six 16-bit values, 12 bytes, in CountIndex order;
  // reordering that enum would swap the lists of stored stations.
  c.WriteField(tagCounts, uint32_t(sizeof(SignalCounts)), SignalCounts.data());
  c.WriteField(tagGroupTypes, uint32_t(TIGroupTypeTable.size()), TIGroupTypeTable.data());
  c.Write<uint8_t>(tagLinkAddressLength, LinkAddressLength);
  c.Write<uint8_t>(tagAsduAddressLength, AsduAddressLength);
  Bases.Save(c);
  SaveLists();
  c.EndGroup(start);
}

void TKP::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagProtocol, Protocol);
  c.Find<uint8_t>(tagAttempts, Attempts);
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint16_t>(tagReceiptTime, ReceiptTime);
  c.Find<uint32_t>(tagControlPoll, ControlPollPeriod);
  c.Find<uint32_t>(tagGroupPoll1, GroupPollPeriods[0]);
  c.Find<uint32_t>(tagGroupPoll2, GroupPollPeriods[1]);
  c.Find<uint32_t>(tagGroupPoll3, GroupPollPeriods[2]);
  c.Find<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Find<uint8_t>(tagArrayChannel, ArrayChannel);
  // At most six counts exist, and only counts the field holds count; more
  // counts than six (or than stated), or a count above the list limit, are said.
  uint8_t stored = CountSlots;
  c.Find<uint8_t>(tagCountOfCounts, stored);
  const TConfig::Counted slots = c.CountedField(tagCounts, stored, int(sizeof(uint16_t)), CountSlots);
  const int n = slots.take;
  std::array<uint16_t, CountSlots> counts = SignalCounts;
  c.ReadCounted(tagCounts, slots, int(sizeof(uint16_t)), counts.data());
  bool bounded = false;
  for (int k = 0; k < CountSlots; ++k) {
    SignalCounts[size_t(k)] = k < n ? BoundCount(counts[size_t(k)]) : 0;
    bounded = bounded || (k < n && SignalCounts[size_t(k)] != counts[size_t(k)]);
  }
  c.FindField(tagGroupTypes, uint32_t(TIGroupTypeTable.size()), TIGroupTypeTable.data());
  c.Find<uint8_t>(tagLinkAddressLength, LinkAddressLength);
  c.Find<uint8_t>(tagAsduAddressLength, AsduAddressLength);
  Bases.Load(c);
  if (!c.Find<uint8_t>(tagAsduAddress, AsduAddress)) AsduAddress = Number;
  UpdateCaption();
  if (slots.cut() || bounded)
    c.ReportSkipped(QStringLiteral("%1: числа сигналов сверх допустимых не загружены.").arg(ItemPath(this)));
  Rebuild();
  LoadLists();
}
