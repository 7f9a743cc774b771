/*
 * Gathers the configuration's signals into six collections, answers lookups on them, and carries
 * out the panel's button actions. Rebuild empties the collections, has the tree items append their
 * signals, and only then has the processor's ports re-bind the rows that refer to them. Positions
 * recorded by a list or cached here count only while their generation equals gen_, which
 * Invalidate raises. The edit actions work on ctx_.CurrentItem or on the active collection, and
 * finish with RefreshLists so that the frames show the result.
 */
#include "model/storage.h"

#include "model/context.h"
#include "model/tree.h"

#include <QSet>
#include <algorithm>
#include <cstring>

void ApplyTITemplate(TParam& p, const TiTemplate& t) {
  p.Gain = t.Gain;
  p.Offset = t.Offset;
  p.TIGroupName = t.Group;
}

TStorage::TStorage(ModelContext& ctx) : ctx_(ctx) {
  for (int kind = 1; kind <= 6; ++kind) {
    lists_[size_t(kind - 1)].reset(TParams::Create(kind, ctx, nullptr));
    lists_[size_t(kind - 1)]->ListMode = lmStorage;
  }
}

TStorage::~TStorage() = default;

TParams* TStorage::Collection(int kind) const {
  return kind >= 1 && kind <= 6 ? lists_[size_t(kind - 1)].get() : nullptr;
}

int TStorage::Surplus(int kind) const {
  const TParams* c = Collection(kind);
  return c ? c->surplus_ : 0;
}

// Raising gen_ makes listsDirectly reject the places recorded by the own lists and makes
// IndexOfParam drop its cached map. The rows are nulled without a release because the collections
// hold no references; the fill has to come before Count is zeroed, as Count is its range.
void TStorage::Invalidate() {
  ++gen_;
  for (auto& c : lists_) {
    c->Items.fill(0, size_t(c->Count), nullptr);
    c->Count = 0;
    c->surplus_ = 0;
  }
}

void TStorage::ClearLists() {
  Invalidate();
  RefreshLists();
}

void TStorage::RefreshLists() {
  if (auto* list = dynamic_cast<TParams*>(ctx_.CurrentItem)) list->ShowFrame();
  for (int kind : {pkTS, pkMTS, pkTU, pkTI, pkTII, pkTR}) Collection(kind)->ShowFrame();
}

void TStorage::SyncToCurrentItem() {
  if (ctx_.CurrentItem && ctx_.CurrentItem->ListKind >= 1 && ctx_.CurrentItem->ListKind <= 6)
    ActivePage = ctx_.CurrentItem->ListKind - 1;
  if (ButtonsChanged) ButtonsChanged();
}

void TStorage::Rebuild() {
  TreeNode* root = ctx_.tree.root();
  // These checks come before ClearLists, so a rebuild that is turned away leaves the old
  // collections as they were. Child 0 is used as the processor further down, hence the need for at
  // least one child.
  if (!enabled_ || !root || root->count() == 0) return;
  ClearLists();
  if (ctx_.CurrentItem && ctx_.CurrentItem->ListKind != 0) ctx_.CurrentItem->ShowFrame();

  ParamLists lists{Collection(pkTS), Collection(pkMTS), Collection(pkTU),
                   Collection(pkTI), Collection(pkTII), Collection(pkTR)};
  // Boards first (every root child but the processor), then the processor's
  // ports: this order numbers the signals.
  for (int i = 1; i < root->count(); ++i)
    if (TItem* item = root->child(i)->data()) item->CollectParams(lists);
  TreeNode* proc = root->child(0);
  for (int i = 0; i < proc->count(); ++i)
    if (TItem* item = proc->child(i)->data()) item->CollectParams(lists);
  // Re-binding waits until both collecting passes are done: it looks signals up in the
  // collections, and a row handled earlier could miss a signal that is appended later.
  for (int i = 0; i < proc->count(); ++i)
    if (TItem* item = proc->child(i)->data()) item->RebindParams();
  reportSurplus();
  RefreshLists();
}

// Reports an overflow once for as long as it lasts: surpluses of 3, 5, 0 and 2 in four successive
// rebuilds show the message at the first and the fourth, since the 0 resets the mark.
void TStorage::reportSurplus() {
  for (int kind = 1; kind <= 6; ++kind) {
    const int surplus = Surplus(kind);
    bool& shown = surplusShown_[size_t(kind - 1)];
    if (surplus > 0 && !shown)
      ctx_.boxes.ShowError(QStringLiteral("Сигналов %1 больше %2: %3 из них не получили номеров")
                               .arg(ParamKindName(kind))
                               .arg(TParams::MaxCount)
                               .arg(surplus));
    shown = surplus > 0;
  }
}

// --- lookups -----------------------------------------------------------------

TParam* TStorage::FindByDefName(int kind, const QString& name) const {
  const TParams* c = Collection(kind);
  if (!c) return nullptr;
  // The first match wins. An empty name is not turned away here, unlike in FindByName, so
  // RebindList skips rows without a DefName before it calls this.
  for (int i = 0; i < c->Count; ++i) {
    TParam* p = c->Items[size_t(i)];
    if (p && p->DefName == name) return p;
  }
  return nullptr;
}

TParam* TStorage::FindByName(int kind, const QString& name) const {
  const TParams* c = Collection(kind);
  if (!c || name.isEmpty()) return nullptr;
  for (int i = 0; i < c->Count; ++i) {
    TParam* p = c->Items[size_t(i)];
    if (p && p->Name == name) return p;
  }
  return nullptr;
}

TParam* TStorage::AcquireByName(int kind, const QString& name) {
  TParam* p = FindByName(kind, name);
  if (p) p->AddRef();
  return p;
}

TParam* TStorage::AcquireByIndex(int kind, int index) {
  const TParams* c = Collection(kind);
  // The conversion lets one comparison reject negative and too large positions alike: with 10
  // rows, -1 becomes 65535 and fails against Count.
  const uint16_t u = uint16_t(index);
  if (!c || u >= c->Count) return nullptr;
  TParam* p = c->Items[u];
  if (p) p->AddRef();
  return p;
}

// Tries the place recorded by the signal's owner first, which costs no search: a list appended at
// 40 has its row 3 at 43. Other signals go through the position map. p must point to a live
// signal, because its owner and index are read.
int TStorage::IndexOfParam(int kind, const TParam* p) const {
  const TParams* c = Collection(kind);
  if (!p || !c) return -1;
  // An own signal sits at its owner's place in the collection plus its row.
  if (listsDirectly(*c, p)) return p->OwnerList->collectedBase_ + p->Index;
  PositionIndex& x = positions_[size_t(kind - 1)];
  if (x.gen != gen_) {
    x.map.clear();
    x.count = 0;
    x.gen = gen_;
  }
  // Scanning resumes where the last lookup stopped, so a row is entered once per generation
  // however many lookups follow. A signal listed twice keeps its first position.
  for (; x.count < c->Count; ++x.count)
    if (const TParam* q = c->Items[size_t(x.count)]) if (!x.map.contains(q)) x.map.insert(q, x.count);
  return x.map.value(p, -1);
}

// When p is null or no collection signal bears its name, the result is -1 and p stays unchanged.
// Otherwise the caller's reference on p is given up and p holds the one AcquireByName took on the
// replacement.
int TStorage::RelinkAndIndex(int kind, TParam*& p) {
  const int i = IndexOfParam(kind, p);
  if (!p || i != -1) return i;
  TParam* q = AcquireByName(kind, p->Name);
  if (!q) return -1;
  // p is not in the storage, so dropping it can leave nothing dangling there.
  TParam::Release(p);
  p = q;
  return IndexOfParam(kind, q);
}

void TStorage::GetNames(int kind, QStringList& names) const {
  names.clear();
  const TParams* c = Collection(kind);
  if (!c) return;
  names.reserve(c->Count);
  for (int i = 0; i < c->Count; ++i) {
    const TParam* p = c->Items[size_t(i)];
    names << (p ? p->Name : QString());
  }
}

// Runs through to the end so that the selected signal with the highest position wins. The caller
// has to release the reference added here.
TParam* TStorage::AcquireLastSelected() {
  const TParams* c = ActiveCollection();
  if (!c) return nullptr;
  TParam* last = nullptr;
  for (int i = 0; i < c->Count; ++i)
    if (TParam* p = c->Items[size_t(i)]; p && p->Selected) last = p;
  if (last) last->AddRef();
  return last;
}

// --- the current list and the buttons ------------------------------------------

namespace {

// Rows a list may hold: its owner's limit, never beyond the capacity.
int rowLimit(const TParams& list) { return std::clamp(list.MaxRows, 0, TParams::MaxCount); }

// A list whose owner allows fewer rows than the capacity says so when an add is refused.
bool refuseRows(Boxes& boxes, const TParams& list) {
  // Returning false without a message at full capacity lets AddFreeClick beep instead.
  if (rowLimit(list) >= TParams::MaxCount) return false;
  boxes.ShowError(QStringLiteral("Список %1 вмещает не более %2 строк: лишние не добавлены.")
                      .arg(list.Name)
                      .arg(rowLimit(list)));
  return true;
}

}  // namespace

TParams* TStorage::currentList() const { return dynamic_cast<TParams*>(ctx_.CurrentItem); }

TParams* TStorage::currentReferenceList() const {
  TParams* list = currentList();
  return list && list->ListMode == lmReference ? list : nullptr;
}

void TStorage::InsertSelectedAt(int row) {
  TParams* list = currentReferenceList();
  const TParams* c = ActiveCollection();
  if (list && c && list->ListKind == ActivePage + 1) putRows(*list, signalsToAdd(*list, *c, true), row);
  RefreshLists();
}

// The held set starts with the list's own rows and grows with the result, so a signal is returned
// at most once. No references are added here; putRows takes them when it places the signals.
std::vector<TParam*> TStorage::signalsToAdd(const TParams& list, const TParams& c, bool selectedOnly) const {
  QSet<const TParam*> held;
  for (int i = 0; i < list.Count; ++i) held.insert(list.Items[size_t(i)]);
  std::vector<TParam*> out;
  for (int i = 0; i < c.Count; ++i) {
    TParam* p = c.Items[size_t(i)];
    if (!p || (selectedOnly && !p->Selected) || held.contains(p)) continue;
    held.insert(p);
    out.push_back(p);
  }
  return out;
}

// A row also counts as empty when it holds a signal owned by this very list with both names blank.
// A signal owned by another list never does, even if it has no names.
bool TStorage::IsPlaceholder(const TParams& list, int row) {
  const TParam* p = list.Row(row);
  return row >= 0 && row < list.Count && (!p || (p->OwnerList == &list && p->Name.isEmpty() && p->DefName.isEmpty()));
}

void TStorage::putRows(TParams& list, const std::vector<TParam*>& signals, int row) {
  const bool append = row < 0;
  row = append ? list.Count : std::clamp(row, 0, list.Count);
  // Rows that stand for fixed inputs keep their places: the signals fill the
  // empty placeholders, from the one dropped on (or the first) onwards.
  std::vector<int> free;
  if (list.FillsPlaceholders) {
    // The search wraps round: with placeholders at 1, 3 and 5, a drop on row 3 fills 3, 5 and then
    // 1.
    const int start = IsPlaceholder(list, row) ? row : 0;
    for (int i = start; i < list.Count; ++i)
      if (IsPlaceholder(list, i)) free.push_back(i);
    for (int i = 0; i < start; ++i)
      if (IsPlaceholder(list, i)) free.push_back(i);
    // Signals left over once the placeholders are used up go behind the last row, so no fixed
    // input is shifted.
    row = list.Count;
  }
  size_t nextFree = 0;
  bool refused = false;
  for (TParam* p : signals) {
    p->AddRef();
    if (nextFree < free.size()) {
      const int at = free[nextFree++];
      TParam* old = list.Items[size_t(at)];
      // The new signal takes the row before the old one is released, so the list never points at a
      // signal that may be gone.
      list.Items[size_t(at)] = p;
      list.RowFlags[size_t(at)] = 0;
      list.ReleaseParam(old);
      continue;
    }
    // Only growth is limited; filling a placeholder leaves Count alone. Once one signal is refused
    // the rest would be too, so the loop ends, after giving back the reference just taken.
    if (list.Count >= rowLimit(list)) {
      TParam::Release(p);
      refused = true;
      break;
    }
    // The rows behind move down one place, each with its flags.
    TParam** rows = list.Items.block(size_t(list.Count) + 1);
    uint8_t* flags = list.RowFlags.block(size_t(list.Count) + 1);
    // The ranges overlap, hence memmove: with 5 rows and row 2, rows 2 to 4 move to 3 to 5. Both
    // block pointers are fetched anew for each signal because making room can move the arrays.
    std::memmove(rows + row + 1, rows + row, size_t(list.Count - row) * sizeof(TParam*));
    std::memmove(flags + row + 1, flags + row, size_t(list.Count - row));
    rows[row] = p;
    flags[row] = 0;
    ++list.Count;
    ++row;
  }
  if (refused) refuseRows(ctx_.boxes, list);
}

bool TStorage::AddFreeEnabled() const { return currentReferenceList() != nullptr; }

bool TStorage::AddSelectEnabled() const {
  const TItem* item = ctx_.CurrentItem;
  return item && (item->ListMode == lmReference || item->ListMode == lmPortRecords) &&
         item->ListKind == ActivePage + 1;
}

// Row 0 alone decides for the whole list: if its signal is missing or locked, names cannot be
// moved in either direction.
bool TStorage::NameUpEnabled() const {
  const TParams* list = currentList();
  return list && list->ListMode == lmOwn && list->Count > 0 && list->Items[0] && !list->Items[0]->Locked;
}

bool TStorage::SetTemplateEnabled() const {
  const TParams* list = currentList();
  return TiTemplateStored && list && list->ListMode == lmOwn && list->ListKind == pkTI;
}

// Works on the active collection, not on the current list. Its rows are the own lists' signals
// themselves, so the names change there as well.
void TStorage::DefaultNameClick() {
  if (const TParams* c = ActiveCollection())
    for (int i = 0; i < c->Count; ++i)
      if (TParam* p = c->Items[size_t(i)]; p && p->Selected) {
        p->Selected = false;
        p->Name = p->DefName;
      }
  RefreshLists();
}

// The new row pushes the selected one down, and the result follows it: with 4 rows and row 2
// selected, rows 2 and 3 become 3 and 4, the empty row lands at 2, and 3 is returned.
int TStorage::AddFreeClick(int selectedRow) {
  TParams* list = currentReferenceList();
  int next = -1;
  if (list && list->Count < rowLimit(*list)) {
    const int row = std::clamp(selectedRow < 0 ? 0 : selectedRow, 0, list->Count);
    TParam** rows = list->Items.block(size_t(list->Count) + 1);
    uint8_t* flags = list->RowFlags.block(size_t(list->Count) + 1);
    std::memmove(rows + row + 1, rows + row, size_t(list->Count - row) * sizeof(TParam*));
    std::memmove(flags + row + 1, flags + row, size_t(list->Count - row));
    // After the shift this place still repeats the pointer now at row + 1. It is cleared so that
    // one reference does not stand in two rows.
    rows[row] = nullptr;
    flags[row] = 0;
    list->CreateEmptyParam(row);
    ++list->Count;
    list->ShowFrame();
    next = row + 1;
  } else if (list && !refuseRows(ctx_.boxes, *list)) {
    ctx_.boxes.Beep();
  }
  RefreshLists();
  return next;
}

// Keeps the number of rows: a cleared signal leaves an empty one in its place, whereas
// DelSelectClick closes the gap.
void TStorage::ClearSelectClick() {
  if (TParams* list = currentReferenceList())
    for (int i = 0; i < list->Count; ++i) {
      TParam* p = list->Items[size_t(i)];
      if (!p || !p->Selected) continue;
      p->Selected = false;
      list->Items[size_t(i)] = nullptr;
      list->ReleaseParam(p);
      list->CreateEmptyParam(i);
    }
  RefreshLists();
}

void TStorage::addFromActive(bool selectedOnly) {
  TParams* list = currentReferenceList();
  const TParams* c = ActiveCollection();
  if (list && c && AddSelectEnabled()) putRows(*list, signalsToAdd(*list, *c, selectedOnly), -1);
  RefreshLists();
}

void TStorage::AddSelectClick() { addFromActive(true); }
void TStorage::AddAllClick() { addFromActive(false); }

void TStorage::DelSelectClick() {
  if (TParams* list = currentReferenceList()) {
    int kept = 0;
    for (int i = 0; i < list->Count; ++i) {
      TParam* p = list->Items[size_t(i)];
      // Rows are packed in place; kept never passes i, so no unread row is overwritten. Nulling
      // each row as it is read leaves the tail empty: A, B, C with B selected ends as A, C, null
      // and a Count of 2.
      list->Items[size_t(i)] = nullptr;
      if (p && p->Selected) {
        list->ReleaseParam(p);
        continue;
      }
      if (p) p->Selected = false;
      list->RowFlags[size_t(kept)] = list->RowFlags[size_t(i)];
      list->Items[size_t(kept++)] = p;
    }
    list->RowFlags.fill(size_t(kept), size_t(list->Count), 0);
    list->Count = kept;
  }
  RefreshLists();
}

void TStorage::DelAllClick() {
  if (TParams* list = currentReferenceList()) {
    for (int i = 0; i < list->Count; ++i) {
      TParam* p = list->Items[size_t(i)];
      list->Items[size_t(i)] = nullptr;
      list->ReleaseParam(p);
    }
    // Has to run while Count still gives the number of rows whose flags need clearing.
    list->RowFlags.fill(0, size_t(list->Count), 0);
    list->Count = 0;
  }
  RefreshLists();
}

// Swaps names only, so the signals keep their positions and DefNames. Going downwards through the
// rows moves a selected block as a whole: a, b, c with b and c selected becomes b, a, c and then
// b, c, a. A selected run that starts at the top row stays put.
void TStorage::NameUpClick() {
  if (NameUpEnabled()) {
    TParams* list = currentList();
    for (int i = 1; i < list->Count; ++i) {
      TParam* p = list->Items[size_t(i)];
      TParam* above = list->Items[size_t(i - 1)];
      if (!p || !above || !p->Selected || above->Selected) continue;
      std::swap(p->Name, above->Name);
      p->Selected = false;
      above->Selected = true;
    }
  }
  RefreshLists();
}

void TStorage::NameDownClick() {
  if (NameDownEnabled()) {
    TParams* list = currentList();
    // Runs from the bottom for the same reason NameUpClick runs from the top: a, b, c with a and b
    // selected becomes a, c, b and then c, a, b. The other direction would tear the block apart.
    for (int i = list->Count - 2; i >= 0; --i) {
      TParam* p = list->Items[size_t(i)];
      TParam* below = list->Items[size_t(i + 1)];
      if (!p || !below || !p->Selected || below->Selected) continue;
      std::swap(p->Name, below->Name);
      p->Selected = false;
      below->Selected = true;
    }
  }
  RefreshLists();
}

void TStorage::SetTemplateClick() {
  if (SetTemplateEnabled()) {
    TParams* list = currentList();
    for (int i = 0; i < list->Count; ++i)
      if (TParam* p = list->Items[size_t(i)]; p && p->Selected) {
        p->Selected = false;
        ApplyTITemplate(*p, Template);
      }
  }
  RefreshLists();
}

// --- re-linking a reference list after a rebuild -----------------------------

void TStorage::RebindList(TParams& list) {
  const int kind = list.ListKind;
  const TParams* c = Collection(kind);
  if (list.NeedsBinding || !c) return;
  for (int i = 0; i < list.Count; ++i) {
    // Rows point all over the heap: ask for a later row's signal early.
    if (i + 16 < list.Count) __builtin_prefetch(list.Items[size_t(i + 16)]);
    TParam* p = list.Items[size_t(i)];
    if (!p || p->DefName.isEmpty()) continue;
    // A row showing a signal the storage lists is found by its own key.
    if (!p->NotInStorage && (listsDirectly(*c, p) || IndexOfParam(kind, p) >= 0)) continue;
    TParam* q = FindByDefName(kind, p->DefName);
    if (!q) {
      // The row keeps its signal and is only marked, so its DefName is still there to be looked up
      // again at a later rebuild.
      p->NotInStorage = true;
      continue;
    }
    if (!p->NotInStorage) continue;
    // The same signal is listed again, so clearing the mark is enough and no reference changes
    // hands.
    if (q == p) {
      p->NotInStorage = false;
      continue;
    }
    // The names are copied first because releasing p may destroy it.
    const QString defName = p->DefName;
    const QString name = p->Name;
    list.Items[size_t(i)] = nullptr;
    list.ReleaseParam(p);
    list.Items[size_t(i)] = q;
    // A name that differs from the DefName was given to the signal, so it is carried over to the
    // replacement; a name equal to the DefName leaves the replacement's own name alone.
    if (name != defName) q->Name = name;
    q->AddRef();
  }
}

void TPort::RebindList(TParams& list) {
  if (TStorage* s = ctx().Storage.get()) s->RebindList(list);
}
