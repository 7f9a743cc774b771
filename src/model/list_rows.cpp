/*
 * Works out what a signal list shows and applies the edits made to it, with no widget involved.
 * Selection, inversion, position and name live on the signal objects the rows point to, while
 * RowFlags runs parallel to the rows and must be reordered with them. The Can functions decide
 * whether an edit is allowed; the functions that carry it out don't repeat those checks. Renames
 * go through CommitWholeName, which makes the name unique and rebuilds the storage.
 */
#include "model/list_rows.h"

#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/ti_calc.h"
#include "platform/codec.h"

#include <QSet>
#include <algorithm>

namespace {

constexpr int Ts2PortTag = 132;
const QString kRepeat = QStringLiteral("_повтор");

ColumnSpec col(ListColumn c, const char* title, int width) { return {c, QString::fromUtf8(title), width}; }

}  // namespace

std::vector<ColumnSpec> ListColumns(int kind, int mode) {
  std::vector<ColumnSpec> cols{col(ListColumn::Number, " №", 49)};
  // The kind matters only for own lists. A mode that is neither own nor reference gets just the
  // number and name columns.
  if (mode == lmOwn) {
    switch (kind) {
      case pkTS:
        cols.push_back(col(ListColumn::Inversion, "Инверсия", 80));
        cols.push_back(col(ListColumn::Type, "Тип", 44));
        break;
      case pkTU: cols.push_back(col(ListColumn::Blocking, "Блокировка", 110)); break;
      case pkTI:
        cols.push_back(col(ListColumn::Calc, "Дорасчет", 90));
        cols.push_back(col(ListColumn::Group, "Группа", 90));
        break;
      default: break;
    }
  } else if (mode == lmReference) {
    cols.push_back(col(ListColumn::Address, "Адрес", 90));
  }
  cols.push_back(col(ListColumn::Name, "Имя параметра", 0));
  return cols;
}

bool ListAllowsLiveValues(const TParams& list) {
  const int k = list.ListKind;
  return list.ListMode == lmOwn && (k == pkTS || k == pkTI || k == pkTII || k == pkMTS);
}

QString ValueText(const TParam& p, int kind, int floatDigits) {
  if (kind == pkTI || kind == pkTII) return QLatin1Char(' ') + FormatGeneral(p.FloatValue(), floatDigits);
  return QLatin1Char(' ') + QString::number(p.IntValue());
}

QString CellText(const TParams& list, int row, ListColumn column) {
  const TParam* p = list.Row(row);
  // These columns need no signal, so a row without one still shows its number and address; the
  // others are blank for it.
  switch (column) {
    case ListColumn::Number: return QStringLiteral(" %1").arg(row);
    case ListColumn::Address:
      return list.Owner ? QLatin1Char(' ') + list.Owner->GetParamAddress(row) : QString();
    case ListColumn::Type: return {};
    default: break;
  }
  if (!p) return {};
  switch (column) {
    case ListColumn::Inversion: return p->Inversion ? QStringLiteral("Вкл") : QString();
    case ListColumn::Calc: return p->Gain != 0 ? FormatGeneral(p->Gain, 5) : QString();
    case ListColumn::Group: return p->TIGroupName;
    case ListColumn::Blocking:
      // Five blanks replace a missing ТУ_В and its space, which keeps the bar at the same
      // character position.
      return QString(p->BlockOn ? QStringLiteral("ТУ_В | ") : QStringLiteral("     | ")) +
             (p->BlockOff ? QStringLiteral("ТУ_О") : QStringLiteral("     "));
    case ListColumn::Name:
      return list.ListMode == lmOwn && !p->Group.isEmpty() ? p->ShortName() : p->Name;
    default: return {};
  }
}

NameColour NameColourOf(const TParam& p) {
  // Tested first: a signal missing from the storage is grey even when it was also renamed.
  if (p.NotInStorage) return NameColour::Grey;
  return p.Name != p.DefName ? NameColour::Blue : NameColour::Black;
}

bool OwnedByTs2Port(const TParams& list) { return list.Owner && list.Owner->TypeId == Ts2PortTag; }

namespace {

// A row that may start a two-position pair.
bool mayStartPair(const TParams& list, int row) {
  const TParam* p = list.Row(row);
  const TParam* next = list.Row(row + 1);
  // The next row may be 2, since that is this row's own partner, but not 1, which starts another
  // pair. With positions 1, 2, 0 in a three-row list only row 0 qualifies: row 1 is a second half
  // and row 2 has no successor.
  return p && next && !p->Locked && p->Position != 2 && next->Position != 1;
}

}  // namespace

TypeIcon TypeIconOf(const TParams& list, int row) {
  if (!mayStartPair(list, row)) return TypeIcon::None;
  return list.Row(row)->Position == 1 ? TypeIcon::Pair : TypeIcon::Single;
}

bool CanToggleInversion(const TParams& list, int row) {
  const TParam* p = list.Row(row);
  return p && !p->Locked && !OwnedByTs2Port(list);
}

bool CanChooseType(const TParams& list, int row) { return !OwnedByTs2Port(list) && mayStartPair(list, row); }

void ToggleInversion(TParams& list, int row) {
  if (TParam* p = list.Row(row)) p->Inversion = p->Inversion ? 0 : 4;
}

// Keeps the rule that a 1 is followed by a 2: rows 0, 0 become 1, 2 and return to 0, 0. It relies
// on CanChooseType holding for the row; otherwise 0, 1, 2 would turn into 1, 2, 2.
void SetTsPosition(TParams& list, int row, int position) {
  TParam* p = list.Row(row);
  if (!p || position < 0 || position > 1) return;
  p->Position = uint8_t(position);
  TParam* next = list.Row(row + 1);
  if (!next) return;
  if (position == 1)
    next->Position = 2;
  else if (next->Position == 2)
    next->Position = 0;
}

void ClearSelection(TParams& list) {
  for (int i = 0; i < list.Count; ++i)
    if (TParam* p = list.Items[size_t(i)]) p->Selected = false;
}

void SelectOnly(TParams& list, int row) {
  ClearSelection(list);
  if (TParam* p = list.Row(row)) p->Selected = true;
}

void SelectRow(TParams& list, int row) {
  const TParam* p = list.Row(row);
  // A row already selected leaves the selection alone, so a multiple selection survives.
  if (p && !p->Selected) SelectOnly(list, row);
}

void ToggleSelected(TParams& list, int row) {
  if (TParam* p = list.Row(row)) p->Selected = !p->Selected;
}

int FirstSelected(const TParams& list) {
  for (int i = 0; i < list.Count; ++i)
    if (const TParam* p = list.Items[size_t(i)]; p && p->Selected) return i;
  return -1;
}

// The anchor is the topmost selected row, not the last one clicked, and nothing is deselected.
// With rows 2 and 8 selected, a call for row 5 selects 2 to 5 and 8 stays selected.
void SelectRange(TParams& list, int row) {
  if (!list.Row(row)) return;
  const int first = FirstSelected(list);
  const int from = first < 0 ? row : std::min(first, row);
  const int to = first < 0 ? row : std::max(first, row);
  for (int i = from; i <= to; ++i)
    if (TParam* p = list.Items[size_t(i)]) p->Selected = true;
}

// Splits the rows into selected and remaining ones, then inserts the first group into the second.
// Example: A B C D E with B and D selected and row 4 gives the remainder A C E, insertion index 2
// and the result A C B D E; the returned row is 4, the last one.
int MoveSelectedTo(TParams& list, int row) {
  const int given = row;
  row = std::clamp(row, 0, list.Count);
  std::vector<TParam*> taken, kept;
  std::vector<uint8_t> takenFlags, keptFlags;
  for (int i = 0; i < list.Count; ++i) {
    TParam* p = list.Items[size_t(i)];
    if (p && p->Selected) {
      taken.push_back(p);
      takenFlags.push_back(list.RowFlags[size_t(i)]);
      // Each selected row above the target leaves the remainder, so the insertion index drops by
      // one. The comparison uses the given row because row itself changes in the loop.
      if (i < given) --row;
    } else {
      kept.push_back(p);
      keptFlags.push_back(list.RowFlags[size_t(i)]);
    }
  }
  if (taken.empty()) return given;
  row = std::clamp(row, 0, int(kept.size()));
  kept.insert(kept.begin() + row, taken.begin(), taken.end());
  keptFlags.insert(keptFlags.begin() + row, takenFlags.begin(), takenFlags.end());
  std::copy(kept.begin(), kept.end(), list.Items.block(kept.size()));
  std::copy(keptFlags.begin(), keptFlags.end(), list.RowFlags.block(keptFlags.size()));
  for (TParam* p : taken) p->Selected = true;
  return std::clamp(given + 1, 0, std::max(list.Count - 1, 0));
}

QString UniqueSignalName(const TStorage& storage, int kind, const QString& fullName) {
  QString base = fullName;
  // An earlier suffix is cut off so suffixes never pile up: X_повтор2 starts again from X, and
  // becomes plain X if that is free.
  if (const qsizetype at = base.indexOf(kRepeat); at >= 0) base.truncate(at);
  base = cp1251::storable(base, TItem::MaxName);
  QString candidate = base;
  // Each n gives another name, and the collection holds at most Count names,
  // so one of the first Count + 1 candidates is free.
  const TParams* c = storage.Collection(kind);
  const int limit = (c ? c->Count : 0) + 1;
  for (int n = 1; n <= limit && storage.FindByName(kind, candidate); ++n) {
    const QString suffix = kRepeat + QString::number(n);
    // The base is shortened, never the suffix: _повтор1 has 8 characters, so at most 56 of the
    // base remain.
    candidate = cp1251::storable(base, TItem::MaxName - int(suffix.size())) + suffix;
  }
  return candidate;
}

QString EditNameText(const TParam& p) { return p.ShortName(); }

NameCommit CommitName(TParams& list, int row, const QString& text) {
  TParam* p = list.Row(row);
  if (!p || text.isEmpty()) return NameCommit::Empty;
  // Group G and text N give G.N; the 64-character limit is applied afterwards to the whole name,
  // group included.
  return CommitWholeName(list, row, p->Group.isEmpty() ? text : p->Group + QLatin1Char('.') + text);
}

NameCommit CommitWholeName(TParams& list, int row, const QString& text) {
  TParam* p = list.Row(row);
  if (!p) return NameCommit::Unchanged;
  const QString full = cp1251::storable(text, TItem::MaxName);
  // Compared after the cut, so text that differs only beyond the limit counts as unchanged and
  // causes no rebuild.
  if (full == p->Name) return NameCommit::Unchanged;
  TStorage* storage = list.ctx().Storage.get();
  p->Name = storage ? UniqueSignalName(*storage, list.ListKind, full) : full;
  // Group and storage are redone only once the name is final, so both work from the new one.
  TParams::BuildGroup(*p);
  if (storage) storage->Rebuild();
  return NameCommit::Renamed;
}

std::vector<ColumnSpec> OldListColumns(int mode) {
  return {col(ListColumn::Number, " №", 50), col(ListColumn::Address, "Адрес", mode == lmReference ? 50 : 0),
          col(ListColumn::Name, "Имя параметра", 200)};
}

bool HasSettingCell(const TParams& list) {
  return list.ListMode == lmOwn && (list.ListKind == pkTS || list.ListKind == pkTI);
}

SettingIcon SettingIconOf(const TParams& list, int row, bool twoPositionAllowed) {
  const TParam* p = list.Row(row);
  if (!p || !HasSettingCell(list)) return SettingIcon::None;
  // ТИ is settled before twoPositionAllowed is looked at, as that flag concerns ТС only.
  if (list.ListKind == pkTI) return p->Gain > 0 ? SettingIcon::Scaled : SettingIcon::Plain;
  if (!twoPositionAllowed) return SettingIcon::None;
  // Pair members come before the CanChooseType test, which a pair start would also pass and so get
  // the Plain icon.
  if (p->Position == 1) return SettingIcon::PairStart;
  if (p->Position == 2) return SettingIcon::PairSecond;
  // The icon tells whether a click may open the type dialog.
  return CanChooseType(list, row) ? SettingIcon::Plain : SettingIcon::CannotPair;
}

void RelinkRowsToStorage(TParams& list) {
  if (list.NeedsBinding || (list.ListKind != pkTS && list.ListKind != pkTI)) return;
  TStorage* s = list.ctx().Storage.get();
  for (int i = 0; i < list.Count; ++i) {
    // A reference to the slot itself, so that RelinkAndIndex can put another signal into the row.
    TParam*& p = list.Items[size_t(i)];
    if (!p) continue;
    // Stays -1 when there is no storage; rows without a signal keep their old index.
    int index = -1;
    if (s) index = list.ListMode == lmReference ? s->RelinkAndIndex(list.ListKind, p) : s->IndexOfParam(list.ListKind, p);
    list.StorageIndex[size_t(i)] = int16_t(index);
  }
}
