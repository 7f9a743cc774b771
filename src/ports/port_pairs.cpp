#include "ports/port_pairs.h"

#include "model/child_groups.h"
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "shell/models.h"
#include "shell/treeframe.h"

#include <QStringList>
#include <algorithm>

namespace {

enum Tag : uint16_t {
  tagNumber = 1,
  tagSides = 43,
  tagOnIndex = 110,
  tagOffIndex = 111,
  tagTransition = 17,
};

}  // namespace

// The port keeps a reference to its traits, so these objects must outlive it; static storage
// ensures that. The values follow the field order of PairPortTraits.
const PairPortTraits TPortTS2::Info{models::TagPortTS2, pkTS, "ТС-2", 5, 13, 230, "TS2", "TTS2Frame"};
const PairPortTraits TPortTU2::Info{models::TagPortTU2, pkTU, "ТУ-2", 6, 15, 231, "TU2", "TTU2Frame"};

// --- records ----------------------------------------------------------------

TPairRecord::~TPairRecord() {
  TParam::Release(OffSignal);
  TParam::Release(OnSignal);
}

// A null p unlinks the side. The caller gives up its reference in each case, so it must not
// release p afterwards.
void TPairRecord::SetSignal(int side, TParam* p) {
  TParam*& slot = side == SideOn ? OnSignal : OffSignal;
  if (slot == p) {
    // The record already held one reference to it: keep just that one.
    TParam::Release(p);
    return;
  }
  // The slot is changed before the release, so the record never points at a signal it no longer
  // holds.
  TParam* old = slot;
  slot = p;
  TParam::Release(old);
}

// --- the port ---------------------------------------------------------------

TPortPairs::TPortPairs(TFrame1& frame, TreeNode* node, const PairPortTraits& traits)
    : TPort(frame.ctx(), node), frame_(frame), traits_(traits), entry_(frame, traits.Tag) {
  ListKind = traits.Kind;
  ListMode = lmPortRecords;
  SetUpLocalPort(*this, QString::fromLatin1(traits.FrameClass), QString::fromUtf8(traits.Name), traits.Image);
}

TPortPairs::~TPortPairs() {
  ShownRecord = nullptr;
  // Freeing the records gives back their storage references while the port itself is still whole.
  Records.clear();
  // While a whole tree is freed the processor may already be gone.
  LinkedBlock = nullptr;
}

int TPortPairs::IndexOf(const TPairRecord* record) const {
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i].get() == record) return int(i);
  return -1;
}

void TPortPairs::Rebuild() {
  UpdateCaption();
  const size_t n = std::min<size_t>(PairCount, MaxPairs);
  PairCount = uint16_t(n);
  while (Records.size() < n) {
    std::unique_ptr<TPairRecord> r = NewRecord();
    // Named after its position, unless a record kept that name from a
    // position it left: two records never share a signal name.
    for (size_t k = Records.size() + 1;; ++k) {
      r->Name = QStringLiteral("Пр%1").arg(k);
      if (std::none_of(Records.begin(), Records.end(), [&](const auto& o) { return o->Name == r->Name; })) break;
    }
    Records.push_back(std::move(r));
  }
  while (Records.size() > n) {
    if (ShownRecord == Records.back().get()) ShownRecord = nullptr;
    Records.pop_back();
  }

  ConfigTree& tree = ctx().tree;
  if (n == 0 && SignalList) {
    TreeNode* node = FindNode(SignalList);
    SignalList = nullptr;
    if (node) tree.deleteNode(node);
  } else if (n > 0 && !SignalList && Node) {
    TreeNode* node = tree.addChild(Node);
    SignalList = TParams::Create(traits_.Kind, ctx(), node);
    SignalList->Owner = this;
    SignalList->ListMode = lmOwn;
  }
  renameList();
  frame_.RebuildStorage();
}

void TPortPairs::renameList() {
  if (!SignalList) return;
  QStringList names;
  names.reserve(qsizetype(Records.size()));
  for (const auto& r : Records) names << r->Name;
  // Row i is record i's signal: renamed in place, never swapped for another
  // by name, so the references to it stay with its record.
  SignalList->Rename(names, QStringLiteral("%1_Порт").arg(Number));
}

void TPortPairs::namesFromList() {
  if (SignalList)
    for (int i = 0; i < SignalList->Count && size_t(i) < Records.size(); ++i)
      if (const TParam* p = SignalList->Row(i)) Records[size_t(i)]->Name = cp1251::storable(p->ShortName(), MaxName);
}

void TPortPairs::ShowFrame() {
  // A signal renamed in the list renames its record.
  namesFromList();
  TPort::ShowFrame();
}

void TPortPairs::DeleteRecord(TPairRecord* record, int newCount) {
  const int i = IndexOf(record);
  if (i < 0) return;
  if (ShownRecord == record) ShownRecord = nullptr;
  Records.erase(Records.begin() + i);
  if (SignalList) SignalList->RemoveRow(i);
  PairCount = uint16_t(std::clamp(newCount, 0, MaxPairs));
  Rebuild();
}

bool TPortPairs::LinkShown(int side) {
  TStorage* s = ctx().Storage.get();
  // Storage pages count from 0 and signal kinds from 1, hence the added one. A signal from a page
  // of the other kind is refused.
  if (!ShownRecord || !s || s->ActivePage + 1 != traits_.Kind) return false;
  TParam* p = s->AcquireLastSelected();
  if (!p) return false;
  // The reference just acquired passes to the record, so it is not released here.
  ShownRecord->SetSignal(side, p);
  return true;
}

void TPortPairs::CollectParams(ParamLists& lists) {
  TParams* target = traits_.Kind == pkTS ? lists.TS : lists.TU;
  if (SignalList && target) SignalList->AppendTo(*target);
}

void TPortPairs::ResolveParams() {
  TStorage* s = ctx().Storage.get();
  for (auto& r : Records) {
    r->SetSignal(SideOff, s ? s->AcquireByIndex(traits_.Kind, r->OffIndex) : nullptr);
    r->SetSignal(SideOn, s ? s->AcquireByIndex(traits_.Kind, r->OnIndex) : nullptr);
    if ((!r->OffSignal && r->OffIndex >= 0) || (!r->OnSignal && r->OnIndex >= 0)) ctx().config.NoteLostReference();
  }
  // The ТУ list's blocking links were read as storage positions.
  if (SignalList && SignalList->NeedsBinding) SignalList->BindToStorage();
}

void TPortPairs::saveRecord(TPairRecord& r) {
  TConfig& c = ctx().config;
  TStorage* s = ctx().Storage.get();
  // The position is looked up at the time of saving, because a storage rebuild can move signals
  // after they were loaded. An unlinked side is stored as -1.
  r.OffIndex = int16_t(s && r.OffSignal ? s->RelinkAndIndex(traits_.Kind, r.OffSignal) : -1);
  r.OnIndex = int16_t(s && r.OnSignal ? s->RelinkAndIndex(traits_.Kind, r.OnSignal) : -1);
  const int start = c.BeginItem(traits_.RecordTag, r.Version);
  c.Write<uint16_t>(tagSides, SideBytes(r));
  c.Write<int16_t>(tagOffIndex, r.OffIndex);
  c.Write<int16_t>(tagOnIndex, r.OnIndex);
  SaveRecordTail(c, r);
  c.EndGroup(start);
}

void TPortPairs::loadRecord(TPairRecord& r) {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(QString::fromLatin1(traits_.RecordName), r.Version)) return;
  // Starts from the record's present bytes, so a missing field leaves both sides at their
  // defaults.
  uint16_t sides = SideBytes(r);
  if (c.Find<uint16_t>(tagSides, sides)) SetSideBytes(r, sides);
  c.Find<int16_t>(tagOffIndex, r.OffIndex);
  c.Find<int16_t>(tagOnIndex, r.OnIndex);
  LoadRecordTail(c, r);
}

void TPortPairs::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(uint16_t(traits_.Tag), Version);
  c.Write<uint8_t>(tagNumber, Number);
  // The count states the records written, also when a count typed into the
  // frame was never applied.
  c.Write<uint16_t>(traits_.CountTag, uint16_t(Records.size()));
  for (auto& r : Records) saveRecord(*r);
  if (SignalList) SignalList->SaveConfig();
  c.EndGroup(start);
}

void TPortPairs::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(tagNumber, Number);
  // The records present count, not the stored count: a count typed into the
  // frame and never applied is saved beside the records of the old one.
  c.Derived({traits_.CountTag});
  const int outerMark = c.GroupStart;
  const uint16_t listTag = ParamKindOf(traits_.Kind)->GroupTag;
  std::vector<int> records;
  int list = -1;
  int other = 0;
  {
    ChildGroups groups(c);
    for (int tag = groups.Next(); tag >= 0; tag = groups.Next()) {
      if (tag == traits_.RecordTag && list < 0)
        records.push_back(c.GroupStart);
      else if (tag == listTag && list < 0)
        list = c.GroupStart;
      else
        ++other;
    }
  }
  if (records.size() > size_t(MaxPairs)) {
    c.ReportSkipped(QStringLiteral("Порт %1: записано %2 сигналов, прочитаны первые %3")
                        .arg(Name)
                        .arg(records.size())
                        .arg(MaxPairs));
    records.resize(MaxPairs);
  }
  PairCount = uint16_t(records.size());
  Rebuild();
  UpdateCaption();

  // Links come from the image only: a record it does not describe links nothing.
  for (size_t i = 0; i < Records.size(); ++i) {
    TPairRecord& r = *Records[i];
    r.OffIndex = r.OnIndex = -1;
    c.GroupStart = records[i];
    c.Pos = records[i] + TConfig::HeaderSize;
    loadRecord(r);
  }
  if (list >= 0 && SignalList) {
    c.Pos = list;
    SignalList->LoadConfig();
  } else if (list >= 0) {
    ++other;  // names without records
  }
  // The controller's loop skips the port's group by the mark it set.
  c.GroupStart = outerMark;
  ReportGroupsNotLoaded(c, QStringLiteral("Порт ") + Name, other);
  // The records store no names: they are their signals' names, and the
  // signals' default names follow.
  namesFromList();
  renameList();
}

// --- the two kinds ----------------------------------------------------------

TPortTS2::TPortTS2(TFrame1& frame, TreeNode* node) : TPortPairs(frame, node, Info) {}

std::unique_ptr<TPairRecord> TPortTS2::NewRecord() const { return std::make_unique<TTS2>(); }

uint16_t TPortTS2::SideBytes(const TPairRecord& r) const {
  const auto& t = static_cast<const TTS2&>(r);
  // With the on side alone inverted the result is 0x0100; with the off side alone it is 0x0001.
  // SetSideBytes is the exact reverse.
  return uint16_t(t.OffInverse | t.OnInverse << 8);
}

void TPortTS2::SetSideBytes(TPairRecord& r, uint16_t bytes) const {
  auto& t = static_cast<TTS2&>(r);
  t.OffInverse = uint8_t(bytes & 0xFF);
  t.OnInverse = uint8_t(bytes >> 8);
}

void TPortTS2::SaveRecordTail(TConfig& c, const TPairRecord& r) const {
  c.Write<uint16_t>(tagTransition, static_cast<const TTS2&>(r).TransitionTime);
}

void TPortTS2::LoadRecordTail(TConfig& c, TPairRecord& r) const {
  // A record without this field keeps the 500 ms it was created with.
  c.Find<uint16_t>(tagTransition, static_cast<TTS2&>(r).TransitionTime);
}

TPortTU2::TPortTU2(TFrame1& frame, TreeNode* node) : TPortPairs(frame, node, Info) {}

std::unique_ptr<TPairRecord> TPortTU2::NewRecord() const { return std::make_unique<TTU2>(); }

uint16_t TPortTU2::SideBytes(const TPairRecord& r) const {
  const auto& t = static_cast<const TTU2&>(r);
  // The same layout as the ТС port, with commands in place of inversions: the default pair 1 and 1
  // is stored as 0x0101.
  return uint16_t(t.OffCommand | t.OnCommand << 8);
}

void TPortTU2::SetSideBytes(TPairRecord& r, uint16_t bytes) const {
  auto& t = static_cast<TTU2&>(r);
  t.OffCommand = uint8_t(bytes & 0xFF);
  t.OnCommand = uint8_t(bytes >> 8);
}
