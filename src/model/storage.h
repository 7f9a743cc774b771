#pragma once
// The parameter storage: every own signal of the configuration gathered into
// six collections, one per kind. A signal's position in its collection is its
// number in the controller (address = the kind's base + position).
//
// The collections (list mode 2) list the signals of the own lists without
// counting references. So the storage must never list a freed signal: any own
// list that drops rows the storage lists, or is destroyed, first makes the
// storage forget its collections (Invalidate); lookups then find nothing until
// the next Rebuild. Rebuild is cheap (block copies of row references), so
// whoever changes the tree rebuilds right away.
//
// The panel widget (six tabs and a button column) sits on top of this class;
// here the active tab is ActivePage and each button is a pair of methods: its
// enabled rule and its action.

#include "model/params.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

struct ModelContext;

// The ТИ settings the ТИ editor stores as its template.
struct TiTemplate {
  float Gain = 0;
  float Offset = 0;
  QString Group;
};
void ApplyTITemplate(TParam& p, const TiTemplate& t);

class TStorage {
public:
  explicit TStorage(ModelContext& ctx);
  ~TStorage();
  TStorage(const TStorage&) = delete;
  TStorage& operator=(const TStorage&) = delete;

  // The tab shown: 0 ТС, 1 ТУ, 2 ТИ, 3 ТИИ, 4 ТР, 5 МТС (kind - 1).
  int ActivePage = 0;
  // Set by the ТИ editor once it has stored a template in this run.
  bool TiTemplateStored = false;
  TiTemplate Template;
  // Called when the buttons' enabled states may have changed.
  std::function<void()> ButtonsChanged;

  // The collection of a kind (1 to 6), nullptr for another code.
  TParams* Collection(int kind) const;
  TParams* ActiveCollection() const { return Collection(ActivePage + 1); }

  // Switched off while a configuration loads; Rebuild does nothing then.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

  void Rebuild();
  // Empties the collections, then shows the lists again.
  void ClearLists();
  void RefreshLists();
  void SyncToCurrentItem();
  // Forgets the collections without showing anything: for lists that change
  // or die while the storage lists their signals.
  void Invalidate();
  // Changes whenever the collections are emptied.
  uint32_t Generation() const { return gen_; }
  // Signals of the kind the last rebuild could not take (collection full).
  int Surplus(int kind) const;

  // Lookups; names compare exactly. The Acquire forms add one reference.
  TParam* FindByDefName(int kind, const QString& name) const;
  // An empty name finds nothing.
  TParam* FindByName(int kind, const QString& name) const;
  TParam* AcquireByName(int kind, const QString& name);
  // The position is taken as unsigned 16-bit, so -1 is never found.
  TParam* AcquireByIndex(int kind, int index);
  int IndexOfParam(int kind, const TParam* p) const;
  // Position of p; a p the collection does not list but whose name a
  // collection signal has is moved onto that signal first (references moved).
  int RelinkAndIndex(int kind, TParam*& p);
  // Names of the collection in order (an empty entry for an empty row).
  void GetNames(int kind, QStringList& names) const;
  TParam* AcquireLastSelected();
  // The drop of storage signals on the current reference list at row.
  void InsertSelectedAt(int row);
  // A row that refers to no signal: an empty placeholder.
  static bool IsPlaceholder(const TParams& list, int row);
  // The body of TPort::RebindList.
  void RebindList(TParams& list);

  // Buttons of the panel: enabled rules and actions on CurrentItem.
  bool DefaultNameEnabled() const { return true; }
  bool AddFreeEnabled() const;
  bool ClearSelectEnabled() const { return AddFreeEnabled(); }
  bool AddSelectEnabled() const;
  bool AddAllEnabled() const { return AddSelectEnabled(); }
  bool DelSelectEnabled() const { return AddFreeEnabled(); }
  bool DelAllEnabled() const { return AddFreeEnabled(); }
  bool NameUpEnabled() const;
  bool NameDownEnabled() const { return NameUpEnabled(); }
  bool SetTemplateEnabled() const;

  void DefaultNameClick();
  // Inserts an empty row at the frame's selected row (-1: none, row 0);
  // returns the row the frame selects next, -1 when nothing was inserted.
  int AddFreeClick(int selectedRow);
  void ClearSelectClick();
  void AddSelectClick();
  void AddAllClick();
  void DelSelectClick();
  void DelAllClick();
  void NameUpClick();
  void NameDownClick();
  void SetTemplateClick();

private:
  // Whether c lists p at the place its own list was appended to.
  bool listsDirectly(const TParams& c, const TParam* p) const {
    const TParams* owner = p->OwnerList;
    if (!owner || owner->collectedGen_ != gen_) return false;
    const int row = p->Index;
    const int pos = owner->collectedBase_ + row;
    return row >= 0 && row < owner->collectedCount_ && pos < c.Count && c.Items[size_t(pos)] == p;
  }
  TParams* currentList() const;
  TParams* currentReferenceList() const;
  void addFromActive(bool selectedOnly);
  // The signals of c a list does not hold yet, in order.
  std::vector<TParam*> signalsToAdd(const TParams& list, const TParams& c, bool selectedOnly) const;
  // Puts signals into a reference list at row (-1: behind the last), or into
  // its placeholders when it FillsPlaceholders; refuses what passes MaxRows.
  void putRows(TParams& list, const std::vector<TParam*>& signals, int row);
  void reportSurplus();

  ModelContext& ctx_;
  std::array<std::unique_ptr<TParams>, 6> lists_;  // by kind - 1
  bool enabled_ = true;
  uint32_t gen_ = 1;
  std::array<bool, 6> surplusShown_{};

  // Positions by signal, filled on demand for lookups the direct path misses;
  // valid within one generation (collections only grow meanwhile).
  struct PositionIndex {
    uint32_t gen = 0;
    int count = 0;
    QHash<const TParam*, int> map;
  };
  mutable std::array<PositionIndex, 6> positions_;
};
