#include "model/params.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/ident.h"
#include "model/storage.h"
#include "model/strutil.h"
#include "model/tree.h"
#include "platform/codec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// ParamKindOf finds an entry by kind - 1, so the order must follow the codes 1 to 6.
const ParamKindInfo kKinds[] = {
    {pkTS, "ТС", 0x2000, 211, 13, 5, "TFrameTS"},
    {pkTU, "ТУ", 0x6000, 212, 15, 6, "TFrameTU"},
    {pkTI, "ТИ", 0x4000, 213, 14, 4, "TFrameTI"},
    {pkTII, "ТИИ", 0xA000, 214, 75, 7, "TFrameTII"},
    {pkTR, "ТР", 0x8000, 215, 74, 12, "TFrameTR"},
    {pkMTS, "МТС", 0xC000, 219, 99, 5, "TFrameMTS"},
};

QString cut(const QString& s) { return cp1251::storable(s, TItem::MaxName); }

}  // namespace

const ParamKindInfo* ParamKindOf(int kind) { return kind >= 1 && kind <= 6 ? &kKinds[kind - 1] : nullptr; }

QString ParamKindName(int kind) {
  const ParamKindInfo* k = ParamKindOf(kind);
  return k ? QString::fromUtf8(k->Name) : QString();
}

bool UsesOldListLayout(const ControllerIdent& ident) {
  return ident.Major < 2 && (ident.Type == 18 || ident.Type == 21);
}

TParams* TParams::Create(int kind, ModelContext& ctx, TreeNode* node) {
  switch (kind) {
    case pkTS: return new TParamsTS(ctx, node);
    case pkTU: return new TParamsTU(ctx, node);
    case pkTI: return new TParamsTI(ctx, node);
    case pkTII: return new TParamsTII(ctx, node);
    case pkTR: return new TParamsTR(ctx, node);
    case pkMTS: return new TParamsMTS(ctx, node);
    default: return nullptr;
  }
}

TParams::TParams(ModelContext& ctx, TreeNode* node, uint8_t kind)
    : TItem(ctx, node) {
  // The table entry is used without a null check, so the kind must be 1 to 6; the derived classes
  // pass fixed codes.
  const ParamKindInfo& k = *ParamKindOf(kind);
  ListKind = kind;
  Name = QString::fromUtf8(k.Name);
  FrameClass = QString::fromUtf8(k.FrameClass);
  BaseAddress = k.BaseAddress;
  if (node) {
    node->setImages(k.Image);
    UpdateCaption();
  }
}

TParams::~TParams() {
  // The collections only list signals; they hold no references.
  if (ListMode == lmStorage) return;
  // This comes before the releases, so the storage is told to drop its view while the signals
  // still exist.
  storageChanging();
  for (int i = 0; i < Count; ++i) {
    TParam* p = Items[size_t(i)];
    Items[size_t(i)] = nullptr;
    if (!p) continue;
    // A signal can outlive its list through other references and must not keep pointing at the
    // destroyed list.
    if (p->OwnerList == this) p->OwnerList = nullptr;
    TParam::Release(p);
  }
}

// A generation of 0 means the list is in no collection. Only a match with the storage's current
// generation needs an invalidation; an older one belongs to collections already replaced. Clearing
// the field makes further calls during the same change return at once.
void TParams::storageChanging() {
  if (collectedGen_ == 0) return;
  TStorage* s = ctx().Storage.get();
  if (s && collectedGen_ == s->Generation()) s->Invalidate();
  collectedGen_ = 0;
}

bool TParams::Holds(const TParam* p) const {
  if (!p) return false;
  for (int i = 0; i < Count; ++i)
    if (Items[size_t(i)] == p) return true;
  return false;
}

void TParams::ReserveRows(int n) {
  const size_t rows = size_t(std::clamp(n, 0, MaxCount));
  Items.reserve(rows);
  StorageIndex.reserve(rows);
  RowFlags.reserve(rows);
  LinkOnIndex.reserve(rows);
  LinkOffIndex.reserve(rows);
}

void TParams::fitRows() {
  const size_t rows = size_t(std::max(Count, 0));
  Items.shrink(rows);
  StorageIndex.shrink(rows);
  RowFlags.shrink(rows);
  LinkOnIndex.shrink(rows);
  LinkOffIndex.shrink(rows);
}

void TParams::UpdateCaption() {
  if (Node) Node->setText(Name);
}

// Refreshes the positions that live polling turns into addresses. In a collection the row number
// is itself the position; elsewhere the storage is asked, and without a storage the row gets -1
// and is not polled.
void TParams::fillStorageIndex() {
  if (NeedsBinding) return;  // still holds the positions read by the load
  if (ListKind != pkTS && ListKind != pkTI && ListKind != pkTII && ListKind != pkMTS) return;
  TStorage* s = ctx().Storage.get();
  for (int i = 0; i < Count; ++i) {
    TParam* p = Items[size_t(i)];
    if (!p) continue;
    StorageIndex[size_t(i)] = int16_t(ListMode == lmStorage ? i : (s ? s->IndexOfParam(ListKind, p) : -1));
  }
}

void TParams::ShowFrame() {
  IEditorFrame* f = ListFrame ? ListFrame : frame();
  if (!f) return;
  fillStorageIndex();
  f->showFrom(*this);
}

TParam* TParams::CreateParam() { return NewParamOfKind(ListKind); }

void TParams::CreateEmptyParam(int i) {
  if (i < 0 || i >= MaxCount) return;
  // The placeholder has kind 0, whatever kind the list has.
  auto* p = new TParam;
  p->OwnerList = this;
  Items[size_t(i)] = p;
}

void TParams::ReleaseParam(TParam* p) {
  if (!p) return;
  // Whatever this list lets go of, the storage must not keep listing it.
  storageChanging();
  if (p->OwnerList == this) p->OwnerList = nullptr;
  TParam::Release(p);
}

// Replaces the first l characters of a name by the prefix and makes sure a dot follows it.
// "A.Door" with l 1 and prefix "B" becomes "B.Door"; with l 0 it becomes "B.A.Door".
QString TParams::Reprefix(const QString& name, int l, const QString& prefix) {
  QString rest = name.mid(std::max(l, 0));
  if (rest.isEmpty() || !rest.startsWith(QLatin1Char('.'))) rest.prepend(QLatin1Char('.'));
  return cut(prefix + rest);
}

void TParams::BuildGroup(TParam& p) {
  const qsizetype last = p.Name.lastIndexOf(QLatin1Char('.'));
  if (last < 0) {
    p.Group.clear();
    return;
  }
  // Without empty parts the group is everything before the last dot.
  if (last > 0 && last + 1 < p.Name.size() && !p.Name.startsWith(QLatin1Char('.')) &&
      !p.Name.contains(QLatin1String(".."))) {
    p.Group = cut(p.Name.left(last));
    return;
  }
  // Empty parts are dropped here: "A..B.C" splits into A, B, C and gives the group "A.B". A name
  // made of dots alone gives an empty group.
  const QStringList words = p.Name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  QString group = words.value(0);
  for (qsizetype w = 1; w + 1 < words.size(); ++w) group += QLatin1Char('.') + words[w];
  p.Group = cut(group);
}

namespace {

// Row naming shared by SetCount and Assign: a user name keeps its short part
// when the prefix changes, an unrenamed row follows its default name (also
// when a keyed row is renamed as a whole), and a row whose default name
// stays keeps its name.
void nameRow(TParam& p, int row, const QString& defName, const QString& prefix) {
  p.Index = int16_t(row);
  // A row whose default name stays renames nothing: reading a frame back
  // rebuilds the lists, and a mere look must leave the names as stored.
  if (!p.DefName.isEmpty() && p.DefName == cut(defName)) return;
  const int oldGroup = int(p.Group.size());
  const bool unrenamed = p.Name.isEmpty() || p.Name == p.DefName;
  p.DefName = cut(defName);
  if (unrenamed)
    p.Name = p.DefName;
  else if (p.Name != p.DefName)
    p.Name = TParams::Reprefix(p.Name, oldGroup, prefix);
  p.Group = cut(prefix);
}

}  // namespace

void TParams::SetCount(int n, const QString& prefix) {
  n = std::clamp(n, 0, MaxCount);
  if (n > 0) {
    // Rows cut off by a smaller size are emptied before their reference is dropped, so no row
    // points at a freed signal. For n = 0 this is skipped and the existing rows are only renamed.
    for (int i = n; i < Count; ++i) {
      TParam* p = Items[size_t(i)];
      Items[size_t(i)] = nullptr;
      ReleaseParam(p);
    }
    Count = n;
    fitRows();
  }
  Items.reserve(size_t(Count));
  TConfig& cfg = ctx().config;
  const QString rowPrefix = prefix + QStringLiteral(".Пр");
  // Existing signals are kept and renamed, and only empty rows get a new one. Row 0 under prefix
  // "A" has the default name "A.Пр1".
  for (int i = 0; i < Count; ++i) {
    TParam*& p = Items[size_t(i)];
    if (!p) {
      // A damaged count met while loading ends the list here.
      if (!cfg.TakeLoadedSignal()) {
        Count = i;
        fitRows();
        break;
      }
      p = CreateParam();
      p->OwnerList = this;
    }
    nameRow(*p, i, rowPrefix + QString::number(i + 1), prefix);
  }
}

void TParams::Assign(const QStringList& names, const QString& prefix) { assignRows(names, prefix, nullptr); }

void TParams::AssignKeyed(const QStringList& names, const std::vector<quint64>& keys, const QString& prefix) {
  assignRows(names, prefix, &keys);
}

void TParams::assignRows(const QStringList& names, const QString& prefix, const std::vector<quint64>* keys) {
  // The rows change order: the storage's view of this list is stale from here.
  storageChanging();
  TParam** rows = Items.block(size_t(Count));
  std::vector<TParam*> old(rows, rows + Count);
  Items.fill(0, size_t(Count), nullptr);
  std::vector<quint64> oldKeys = std::move(rowKeys_);
  oldKeys.resize(old.size(), 0);
  rowKeys_.clear();

  // Old signals by every key a new name may match: the whole default name
  // and each part behind one of its dots, in old row order.
  struct Candidates {
    std::vector<int> rows;
    size_t next = 0;
  };
  std::unordered_map<QString, Candidates, NameHash> byKey;
  for (int j = 0; j < int(old.size()); ++j) {
    if (!old[size_t(j)]) continue;
    const QString& d = old[size_t(j)]->DefName;
    if (d.isEmpty()) continue;
    byKey[d].rows.push_back(j);
    for (qsizetype dot = d.indexOf(QLatin1Char('.')); dot >= 0; dot = d.indexOf(QLatin1Char('.'), dot + 1))
      if (dot + 1 < d.size()) byKey[d.mid(dot + 1)].rows.push_back(j);
  }
  std::vector<bool> taken(old.size(), false);
  auto firstFree = [&](const QString& key) -> int {
    auto it = byKey.find(key);
    if (it == byKey.end()) return -1;
    Candidates& c = it->second;
    while (c.next < c.rows.size() && taken[size_t(c.rows[c.next])]) ++c.next;
    return c.next < c.rows.size() ? c.rows[c.next] : -1;
  };

  const QString sep = prefix.isEmpty() ? QString() : QStringLiteral(".");
  const int n = int(std::min<qsizetype>(names.size(), MaxCount));
  auto keyOf = [&](int i) -> quint64 { return keys && size_t(i) < keys->size() ? (*keys)[size_t(i)] : 0; };
  std::vector<int> from(size_t(n), -1);
  // A row that stands for the same thing first, whatever it is called now.
  if (keys) {
    QHash<quint64, int> rowOfKey;
    for (int j = int(old.size()) - 1; j >= 0; --j)
      if (old[size_t(j)] && oldKeys[size_t(j)] != 0) rowOfKey.insert(oldKeys[size_t(j)], j);
    for (int i = 0; i < n; ++i) {
      const int j = keyOf(i) ? rowOfKey.value(keyOf(i), -1) : -1;
      if (j >= 0 && !taken[size_t(j)]) {
        taken[size_t(j)] = true;
        from[size_t(i)] = j;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const QString& name = names[i];
    if (from[size_t(i)] >= 0 || name.isEmpty()) continue;
    const QString defName = cut(prefix + sep + name);
    const int a = firstFree(name);
    const int b = defName == name ? -1 : firstFree(defName);
    const int j = a < 0 ? b : (b < 0 ? a : std::min(a, b));
    if (j >= 0) {
      taken[size_t(j)] = true;
      from[size_t(i)] = j;
    }
  }
  // Rows of a loaded list stand for the things in their order.
  if (keys)
    for (int i = 0; i < n && i < int(old.size()); ++i)
      if (from[size_t(i)] < 0 && old[size_t(i)] && !taken[size_t(i)] && oldKeys[size_t(i)] == 0) {
        taken[size_t(i)] = true;
        from[size_t(i)] = i;
      }

  Count = n;
  fitRows();
  Items.reserve(size_t(Count));
  for (int i = 0; i < Count; ++i) {
    TParam* p = from[size_t(i)] >= 0 ? old[size_t(from[size_t(i)])] : nullptr;
    if (!p) {
      // A damaged count met while loading ends the list here.
      if (!ctx().config.TakeLoadedSignal()) {
        Count = i;
        break;
      }
      p = CreateParam();
      p->OwnerList = this;
    }
    nameRow(*p, i, cut(prefix + sep + names[i]), prefix);
    Items[size_t(i)] = p;
  }
  if (keys)
    for (int i = 0; i < Count; ++i) rowKeys_.push_back(keyOf(i));
  for (size_t j = 0; j < old.size(); ++j)
    if (old[j] && !taken[j]) ReleaseParam(old[j]);
  fitRows();
}

void TParams::Rename(const QStringList& names, const QString& prefix) {
  const int n = int(std::min<qsizetype>(names.size(), MaxCount));
  for (int i = n; i < Count; ++i) {
    TParam* p = Items[size_t(i)];
    Items[size_t(i)] = nullptr;
    ReleaseParam(p);
  }
  if (n < Count) {
    Count = n;
    fitRows();
  }
  Items.reserve(size_t(n));
  const QString sep = prefix.isEmpty() ? QString() : QStringLiteral(".");
  for (int i = 0; i < n; ++i) {
    TParam*& p = Items[size_t(i)];
    if (!p) {
      // A damaged count met while loading ends the list here.
      if (!ctx().config.TakeLoadedSignal()) {
        Count = i;
        fitRows();
        return;
      }
      p = CreateParam();
      p->OwnerList = this;
    }
    Count = std::max(Count, i + 1);
    nameRow(*p, i, cut(prefix + sep + names[i]), prefix);
  }
}

void TParams::RemoveRow(int i) {
  if (i < 0 || i >= Count) return;
  TParam* p = Items[size_t(i)];
  Items[size_t(i)] = nullptr;
  ReleaseParam(p);
  // The storage's view of the rows behind is stale from here.
  storageChanging();
  const size_t from = size_t(i), n = size_t(Count);
  auto close = [&](auto& rows) {
    auto* r = rows.block(n);
    std::memmove(r + from, r + from + 1, (n - from - 1) * sizeof(*r));
  };
  close(Items);
  close(StorageIndex);
  close(RowFlags);
  close(LinkOnIndex);
  close(LinkOffIndex);
  Items[n - 1] = nullptr;
  if (from < rowKeys_.size()) rowKeys_.erase(rowKeys_.begin() + qsizetype(from));
  if (from < StagedNames.size()) StagedNames.erase(StagedNames.begin() + qsizetype(from));
  --Count;
  fitRows();
}

// No reference is added for the copied pointers, which is why this list must report later changes
// through storageChanging. With 8190 rows in the collection and 5 here, 2 are copied and surplus_
// grows by 3.
int TParams::AppendTo(TParams& collection) {
  const int room = std::max(MaxCount - collection.Count, 0);
  const int n = std::min(Count, room);
  if (n > 0) {
    std::memcpy(collection.Items.block(size_t(collection.Count + n)) + collection.Count, Items.block(size_t(n)),
                size_t(n) * sizeof(TParam*));
  }
  // Remembers which collections hold these rows, so that storageChanging can tell whether they are
  // still the current ones.
  if (TStorage* s = ctx().Storage.get()) collectedGen_ = s->Generation();
  collectedBase_ = collection.Count;
  collectedCount_ = n;
  collection.Count += n;
  collection.surplus_ += Count - n;
  return n;
}

void TParams::BindToStorage() {
  TStorage* s = ctx().Storage.get();
  if (ListMode == lmReference) {
    for (int i = 0; i < Count; ++i) {
      TParam* old = Items[size_t(i)];
      Items[size_t(i)] = nullptr;
      ReleaseParam(old);
      TParam* p = s ? s->AcquireByIndex(ListKind, StorageIndex[size_t(i)]) : nullptr;
      if (p) {
        Items[size_t(i)] = p;
        continue;
      }
      if (StorageIndex[size_t(i)] >= 0) ctx().config.NoteLostReference();
      // A damaged count met while loading ends the list here.
      if (!ctx().config.TakeLoadedSignal()) {
        for (int j = i + 1; j < Count; ++j) {
          TParam* rest = Items[size_t(j)];
          Items[size_t(j)] = nullptr;
          ReleaseParam(rest);
        }
        Count = i;
        fitRows();
        break;
      }
      CreateEmptyParam(i);
      const QString staged = size_t(i) < StagedNames.size() ? StagedNames[size_t(i)] : QString();
      if (!staged.isEmpty()) {
        TParam* e = Items[size_t(i)];
        e->DefName = staged;
        e->Name = staged;
        e->NotInStorage = true;
      }
    }
  } else if (ListMode == lmOwn && ListKind == pkTU) {
    for (int i = 0; i < Count; ++i) {
      TParam* p = Items[size_t(i)];
      if (!p) continue;
      TParam* on = p->BlockOn;
      TParam* off = p->BlockOff;
      p->BlockOn = s ? s->AcquireByIndex(pkTS, LinkOnIndex[size_t(i)]) : nullptr;
      p->BlockOff = s ? s->AcquireByIndex(pkTS, LinkOffIndex[size_t(i)]) : nullptr;
      if ((!p->BlockOn && LinkOnIndex[size_t(i)] >= 0) || (!p->BlockOff && LinkOffIndex[size_t(i)] >= 0))
        ctx().config.NoteLostReference();
      TParam::Release(on);
      TParam::Release(off);
    }
  }
  NeedsBinding = false;
}

void TParams::MarkAll() {
  for (int i = 0; i < Count; ++i)
    if (TParam* p = Items[size_t(i)]) p->Locked = true;
}
