// Record groups of the signal lists: the current layout and the layout of
// firmware 1.x (controller types 18 and 21 with major version below 2).
#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tigroups.h"
#include "model/tree.h"
#include "platform/codec.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Some fields change meaning with the layout. For ТИ, 96 to 98 hold the group's thresholds and
// aperture in the current layout, but the row's own alarm limits and sporadic percent in the old
// one.
enum Tag : uint16_t {
  tagPositions = 1,
  tagGain = 21,
  tagNames = 41,
  tagOffset = 42,
  tagGroup = 46,
  tagFlags = 78,
  tagUpper = 96,
  tagLower = 97,
  tagRelative = 98,
  tagLinkOn = 110,
  tagLinkOff = 111,
};

template <typename T>
void writeArray(TConfig& cfg, uint16_t tag, const std::vector<T>& v) {
  cfg.WriteField(tag, uint32_t(v.size() * sizeof(T)), v.data());
}

// Reads at most n entries; entries the field does not hold keep their value.
template <typename T>
bool readArray(TConfig& cfg, uint16_t tag, T* dest, int n) {
  return cfg.FindField(tag, uint32_t(n) * sizeof(T), dest);
}

// Decides whether a field can be left out. Loading starts from zeroed arrays, so a missing field
// reads back as the same zeros.
template <typename T>
bool anyNonZero(const std::vector<T>& v) {
  return std::any_of(v.begin(), v.end(), [](T x) { return x != T(0); });
}

// Relative aperture in whole percent, half to even, held in one byte.
uint8_t apertureByte(float percent) {
  // The limits are handled before the cast, because converting a float outside the byte's range is
  // undefined. With the default rounding mode 12.5 gives 12, 13.5 gives 14, and 300 is held at
  // 255.
  if (!(percent > 0)) return 0;  // also NaN
  if (percent >= 255) return 255;
  return uint8_t(std::nearbyint(percent));
}

}  // namespace

// --- saving ------------------------------------------------------------------

void TParams::SaveConfig() {
  if (ListMode == lmStorage) return;  // collections are rebuilt, never saved
  TConfig& cfg = ctx().config;
  const ParamKindInfo& k = KindInfo();
  // The returned start must go to EndGroup after the last field, so everything written in between
  // belongs to this group.
  const int start = cfg.BeginItem(k.GroupTag, Version);
  cfg.Write<uint16_t>(k.CountTag, uint16_t(Count));
  if (UsesOldListLayout(ctx().Ident))
    saveOldBody();
  else
    saveBody();
  cfg.EndGroup(start);
}

// Stores where each row's signal stands in the storage, with -1 for an empty row or when there is
// no storage. StorageIndex receives the same numbers, so the list in memory agrees with what was
// written.
void TParams::writePositions() {
  TStorage* s = ctx().Storage.get();
  std::vector<int16_t> pos(size_t(Count), -1);
  for (int i = 0; i < Count; ++i) {
    if (s && Items[size_t(i)]) pos[size_t(i)] = int16_t(s->RelinkAndIndex(ListKind, Items[size_t(i)]));
    StorageIndex[size_t(i)] = pos[size_t(i)];
  }
  writeArray(ctx().config, tagPositions, pos);
}

namespace {

void writeNames(TConfig& cfg, const TParams& list) {
  // Entries have a fixed size, so row i starts at i * (MaxName + 1). An empty row writes an empty
  // name instead of being skipped, which would shift all names behind it.
  const size_t entry = TItem::MaxName + 1;
  uint8_t* out = cfg.PlaceField(tagNames, uint32_t(entry * size_t(list.Count)));
  if (!out) return;
  for (int i = 0; i < list.Count; ++i) {
    const TParam* p = list.Items[size_t(i)];
    cp1251::writeShortString(out + size_t(i) * entry, p ? p->Name : QString(), TItem::MaxName);
  }
}

}  // namespace

void TParams::saveBody() {
  TConfig& cfg = ctx().config;
  const size_t n = size_t(Count);
  // A reference list stores positions only; names and settings are saved by the lists that own the
  // signals.
  if (ListMode == lmReference) {
    writePositions();
    return;
  }
  writeNames(cfg, *this);
  if (ListKind == pkTS) {
    std::vector<uint8_t> flags(n, 0);
    // Position takes the low two bits and inversion the third: position 2, inverted, is stored as
    // 2 | 4 = 6. loadBody takes it apart with the same masks.
    for (size_t i = 0; i < n; ++i)
      if (const TParam* p = Items[i]) flags[i] = uint8_t((p->Position & 3) | (p->Inversion & 4));
    writeArray(cfg, tagFlags, flags);
  } else if (ListKind == pkTI) {
    saveTi();
  } else if (ListKind == pkTU) {
    TStorage* s = ctx().Storage.get();
    bool anyLink = false;
    for (size_t i = 0; i < n; ++i)
      if (const TParam* p = Items[i]; p && (p->BlockOn || p->BlockOff)) anyLink = true;
    // Both link fields are written or neither. When they are missing, loadBody leaves all links at
    // -1, which stands for no link.
    if (!anyLink || !s) return;
    std::vector<int16_t> on(n, -1), off(n, -1);
    for (size_t i = 0; i < n; ++i) {
      TParam* p = Items[i];
      if (!p) continue;
      on[i] = int16_t(s->RelinkAndIndex(pkTS, p->BlockOn));
      off[i] = int16_t(s->RelinkAndIndex(pkTS, p->BlockOff));
    }
    writeArray(cfg, tagLinkOn, on);
    writeArray(cfg, tagLinkOff, off);
  }
}

// Thresholds and aperture are taken from the signal's group, not from the signal. Group numbers
// start at 1 and 0 means no group, hence At(g - 1). Rows without a group keep zeros in the
// threshold fields.
void TParams::saveTi() {
  TConfig& cfg = ctx().config;
  const TiGroupTable* table = ctx().TiGroups;
  const size_t n = size_t(Count);
  std::vector<float> gain(n, 0), offset(n, 0), upper(n, 0), lower(n, 0);
  std::vector<uint8_t> relative(n, 0), group(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const TParam* p = Items[i];
    if (!p) continue;
    gain[i] = p->Gain;
    offset[i] = p->Offset;
    const int g = table ? table->IndexOf(p->TIGroupName) : 0;
    group[i] = uint8_t(g);
    if (g > 0) {
      const TiGroup& e = table->At(g - 1);
      upper[i] = e.UpperThreshold;
      lower[i] = e.LowerThreshold;
      relative[i] = apertureByte(e.RelAperture);
    }
  }
  // Gains and offsets travel together: an offset is kept even when every gain is 0.
  if (anyNonZero(gain) || anyNonZero(offset)) {
    writeArray(cfg, tagGain, gain);
    writeArray(cfg, tagOffset, offset);
  }
  if (anyNonZero(upper)) writeArray(cfg, tagUpper, upper);
  if (anyNonZero(lower)) writeArray(cfg, tagLower, lower);
  if (anyNonZero(relative)) writeArray(cfg, tagRelative, relative);
  // Written even when all numbers are 0: its presence tells loadTiRows not to build groups from
  // the thresholds.
  writeArray(cfg, tagGroup, group);
}

// The older layout keeps limits and sporadic percent per row and knows no groups. Reference lists
// are saved as in the current layout, by position.
void TParams::saveOldBody() {
  TConfig& cfg = ctx().config;
  const size_t n = size_t(Count);
  if (ListMode == lmReference) {
    writePositions();
    return;
  }
  writeNames(cfg, *this);
  if (ListKind == pkTI) {
    std::vector<float> gain(n, 0), offset(n, 0), high(n, 0), low(n, 0);
    std::vector<uint8_t> sporadic(n, 0);
    for (size_t i = 0; i < n; ++i)
      if (const TParam* p = Items[i]) {
        gain[i] = p->Gain;
        offset[i] = p->Offset;
        high[i] = p->AlarmHigh;
        low[i] = p->AlarmLow;
        sporadic[i] = p->SporadicPercent;
      }
    // The gains are always written here, unlike in saveTi, where zero gains and offsets are left
    // out together.
    writeArray(cfg, tagGain, gain);
    // The per-row settings go as one block whenever any of them is set.
    if (anyNonZero(gain) || anyNonZero(offset) || anyNonZero(high) || anyNonZero(low) || anyNonZero(sporadic)) {
      writeArray(cfg, tagOffset, offset);
      writeArray(cfg, tagUpper, high);
      writeArray(cfg, tagLower, low);
      writeArray(cfg, tagRelative, sporadic);
    }
  } else if (ListKind == pkTS) {
    std::vector<uint8_t> flags(n, 0);
    for (size_t i = 0; i < n; ++i)
      if (const TParam* p = Items[i]) flags[i] = p->Position;
    // The byte is the position alone, without an inversion bit; loadOldBody reads it back the same
    // way.
    writeArray(cfg, tagFlags, flags);
  }
}

// --- loading -----------------------------------------------------------------

void TParams::LoadConfig() {
  if (ListMode == lmStorage) return;
  StoredCount = -1;
  TConfig& cfg = ctx().config;
  const ParamKindInfo& k = KindInfo();
  if (cfg.NextGroup() != k.GroupTag) return;
  if (!cfg.GroupFits(cfg.Pos - TConfig::HeaderSize, false)) cfg.NoteDamage();
  if (!cfg.CheckVersion(Name)) return;
  const int remembered = Count;
  uint16_t stored = uint16_t(Count);
  cfg.Find<uint16_t>(k.CountTag, stored);
  int n = stored;
  if (n > MaxCount) {
    ReportCut(n, MaxCount);
    n = MaxCount;
  } else if (!bodyFits(n) && !cfg.Damaged()) {  // damage is reported once, at the end
    cfg.ReportSkipped(QStringLiteral("Список %1: записи сигналов не совпадают с их числом (%2), прочитано не всё.")
                          .arg(ItemPath(this))
                          .arg(n));
  }
  // A list of references keeps only the positions: names stored beside them
  // (an own list's record in a reference list's place) are not written again.
  if (ListMode == lmReference && cfg.FieldSize(tagNames) >= 0)
    cfg.ReportSkipped(QStringLiteral("Список %1: имена сигналов из файла не сохраняются: список ссылок хранит только номера сигналов.")
                          .arg(ItemPath(this)));
  Count = n;
  StoredCount = n;
  // Rows the list may use afterwards: the staging arrays are reset that far.
  const int rows = std::max(n, remembered);
  ReserveRows(rows);
  if (UsesOldListLayout(ctx().Ident))
    loadOldBody(n, rows);
  else
    loadBody(n, rows);
  // An owner that sized its list beforehand keeps its size: rows it has no
  // room for are lost to the next save.
  if (remembered != 0) {
    if (n > remembered && !OwnerReportsCut) ReportCut(n, remembered);
    Count = remembered;
  }
}

QString TParams::CutText(const QString& path, int stored, int kept) {
  return QStringLiteral("Список %1: записано %2 сигналов, загружены первые %3.").arg(path).arg(stored).arg(kept);
}

void TParams::DefaultNamesBeyondStored() {
  for (int i = std::max(StoredCount, 0); i < Count; ++i)
    if (TParam* p = Row(i)) p->Name = p->DefName;
}

void TParams::ReportCut(int stored, int kept) { ctx().config.ReportSkipped(CutText(ItemPath(this), stored, kept)); }

namespace {

struct BodyField {
  uint16_t tag;
  uint32_t entry;  // bytes per row
  bool required;   // every writer writes it
};

}  // namespace

bool TParams::bodyFits(int n) {
  TConfig& cfg = ctx().config;
  const bool old = UsesOldListLayout(ctx().Ident);
  // The fields a body of this list holds, each with one entry per row. Only
  // the names (or positions) are always written; the others may be left out,
  // and some the other layout's lists lack.
  std::vector<BodyField> fields;
  if (ListMode == lmReference) {
    fields.push_back({tagPositions, 2, true});
    if (old && ListKind == pkTI) fields.push_back({tagFlags, 1, false});
  } else {
    fields.push_back({tagNames, TItem::MaxName + 1, true});
    if (ListKind == pkTS) fields.push_back({tagFlags, 1, false});
    if (ListKind == pkTI) {
      for (uint16_t t : {tagGain, tagOffset, tagUpper, tagLower}) fields.push_back({t, 4, false});
      fields.push_back({tagRelative, 1, false});
      if (!old) fields.push_back({tagGroup, 1, false});
    }
    if (ListKind == pkTU && !old) {
      fields.push_back({tagLinkOn, 2, false});
      fields.push_back({tagLinkOff, 2, false});
    }
  }
  for (const BodyField& f : fields) {
    const int size = cfg.FieldSize(f.tag);
    if (size < 0 ? f.required && n > 0 : uint64_t(size) != uint64_t(n) * f.entry) return false;
  }
  return true;
}

namespace {

// Name, default name and group of a loaded own row. The row keeps its row
// number in Index: own lists store no positions.
void loadNamedRow(TParam& p, const QString& name) {
  p.Name = name;
  // A default name set earlier by SetCount or Assign is kept, because Assign matches signals by
  // it. Only a signal without one takes the loaded name.
  if (p.DefName.isEmpty()) p.DefName = p.Name;
  TParams::BuildGroup(p);
}

}  // namespace

// Reads the fields into row arrays first and then spreads them over the signals already in the
// rows. Nothing is created here: a row without a signal is passed over, though its name stays in
// StagedNames. Reference lists and ТУ links hold only positions at this point and wait for
// BindToStorage.
void TParams::loadBody(int n, int rows) {
  TConfig& cfg = ctx().config;
  const size_t un = size_t(n);
  // A row without a stored position refers to nothing (never to position 0).
  StorageIndex.fill(0, size_t(rows), -1);
  LinkOnIndex.fill(0, size_t(rows), -1);
  LinkOffIndex.fill(0, size_t(rows), -1);
  StagedNames.assign(un, QString());
  // Entries the field does not supply keep the -1 set above.
  readArray(cfg, tagPositions, StorageIndex.block(un), n);
  cfg.FindStrings(tagNames, StagedNames);

  if (ListMode == lmReference) {
    // Until BindToStorage clears this flag, fillStorageIndex leaves the loaded positions alone.
    NeedsBinding = true;
    return;
  }
  std::vector<float> gain(un, 0), offset(un, 0), upper(un, 0), lower(un, 0);
  std::vector<uint8_t> relative(un, 0), groups(un, 0);
  bool groupsStored = false;
  if (ListKind == pkTS) {
    // Cleared first, so rows beyond a short field load as single and not inverted.
    RowFlags.fill(0, un, 0);
    readArray(cfg, tagFlags, RowFlags.block(un), n);
  } else if (ListKind == pkTI) {
    readArray(cfg, tagGain, gain.data(), n);
    readArray(cfg, tagOffset, offset.data(), n);
    readArray(cfg, tagUpper, upper.data(), n);
    readArray(cfg, tagLower, lower.data(), n);
    readArray(cfg, tagRelative, relative.data(), n);
    // The result matters as well as the data: without the field, loadTiRows derives the groups
    // from the thresholds.
    groupsStored = readArray(cfg, tagGroup, groups.data(), n);
  } else if (ListKind == pkTU) {
    readArray(cfg, tagLinkOn, LinkOnIndex.block(un), n);
    readArray(cfg, tagLinkOff, LinkOffIndex.block(un), n);
    // The links are positions of ТС signals and can become pointers only once the storage can be
    // asked.
    NeedsBinding = true;
  }
  for (size_t i = 0; i < un; ++i) {
    TParam* p = Items[i];
    if (!p) continue;
    loadNamedRow(*p, StagedNames[i]);
    if (ListKind == pkTS) {
      p->Position = RowFlags[i] & 3;
      p->Inversion = RowFlags[i] & 4;
    } else if (ListKind == pkTI) {
      p->Gain = gain[i];
      p->Offset = offset[i];
    }
  }
  if (ListKind == pkTI) loadTiRows(n, groupsStored, upper, lower, relative, groups);
}

void TParams::loadTiRows(int n, bool groupsStored, const std::vector<float>& upper, const std::vector<float>& lower,
                         const std::vector<uint8_t>& relative, const std::vector<uint8_t>& groups) {
  TiGroupTable* table = ctx().TiGroups;
  int homeless = 0;  // rows whose thresholds found no room in the table
  int unknown = 0;   // rows whose group index is beyond the table
  for (int i = 0; i < n; ++i) {
    TParam* p = Items[size_t(i)];
    if (!p) continue;
    p->TIGroupName.clear();
    if (!table) continue;
    int g = groups[size_t(i)];
    const float up = upper[size_t(i)], low = lower[size_t(i)], rel = float(relative[size_t(i)]);
    // Lists written before groups existed carry the thresholds per row: each
    // distinct triple becomes a group of its own (while the table has room).
    if (!groupsStored && (up != 0 || low != 0 || rel != 0)) {
      g = table->FindOrAppend(up, low, rel);
      if (g == 0) ++homeless;
    }
    if (g > 0 && g <= table->Count())
      p->TIGroupName = table->At(g - 1).Name;
    else if (g > 0)
      ++unknown;
  }
  if (unknown > 0)
    ctx().config.ReportSkipped(QStringLiteral("Список %1: %2 сигналов ссылаются на группы ТИ, которых нет в таблице групп.")
                                   .arg(ItemPath(this))
                                   .arg(unknown));
  if (homeless > 0)
    ctx().config.ReportSkipped(
        QStringLiteral("Список %1: пороги %2 сигналов не сохранены: в таблице групп ТИ нет места (не более %3).")
            .arg(ItemPath(this))
            .arg(homeless)
            .arg(TiGroupTable::MaxGroups));
}

// Works like loadBody for the older layout: staging arrays first, then the signals present in the
// rows. Alarm limits and sporadic percent go directly into the signals, without a group table.
void TParams::loadOldBody(int n, int rows) {
  TConfig& cfg = ctx().config;
  const size_t un = size_t(n);
  StorageIndex.fill(0, size_t(rows), -1);
  RowFlags.fill(0, size_t(rows), 0);
  // This layout has no blocking links: bind none rather than ТС 0.
  LinkOnIndex.fill(0, size_t(rows), -1);
  LinkOffIndex.fill(0, size_t(rows), -1);
  StagedNames.assign(un, QString());
  readArray(cfg, tagPositions, StorageIndex.block(un), n);
  cfg.FindStrings(tagNames, StagedNames);

  if (ListMode == lmReference) {
    NeedsBinding = true;
    // A ТИ reference list also has a flag byte per row, which stays in RowFlags and is not passed
    // to a signal.
    if (ListKind == pkTI) readArray(cfg, tagFlags, RowFlags.block(un), n);
    return;
  }
  std::vector<float> gain(un, 0), offset(un, 0), high(un, 0), low(un, 0);
  std::vector<uint8_t> sporadic(un, 0);
  if (ListKind == pkTS) {
    readArray(cfg, tagFlags, RowFlags.block(un), n);
  } else if (ListKind == pkTI) {
    readArray(cfg, tagGain, gain.data(), n);
    readArray(cfg, tagOffset, offset.data(), n);
    readArray(cfg, tagUpper, high.data(), n);
    readArray(cfg, tagLower, low.data(), n);
    readArray(cfg, tagRelative, sporadic.data(), n);
  }
  for (size_t i = 0; i < un; ++i) {
    TParam* p = Items[i];
    if (!p) continue;
    loadNamedRow(*p, StagedNames[i]);
    if (ListKind == pkTS) {
      // The whole byte is the position, as saveOldBody wrote it; Inversion is left unchanged.
      p->Position = RowFlags[i];
    } else if (ListKind == pkTI) {
      p->Gain = gain[i];
      p->Offset = offset[i];
      p->AlarmHigh = high[i];
      p->AlarmLow = low[i];
      p->SporadicPercent = sporadic[i];
    }
  }
}

// --- a change of layout ------------------------------------------------------------

void CarryTiSettings(ModelContext& ctx, bool toOldLayout) {
  TiGroupTable* table = ctx.TiGroups;
  if (!table || !ctx.tree.root()) return;
  int homeless = 0;
  for (TreeNode* n = ctx.tree.root(); n; n = n->getNext()) {
    auto* list = dynamic_cast<TParams*>(n->data());
    if (!list || list->ListKind != pkTI || list->ListMode != lmOwn) continue;
    for (int i = 0; i < list->Count; ++i) {
      TParam* p = list->Row(i);
      if (!p) continue;
      if (toOldLayout) {
        // What the current layout wrote for the row: its group's values.
        const int g = table->IndexOf(p->TIGroupName);
        const TiGroup none;
        const TiGroup& e = g > 0 ? table->At(g - 1) : none;
        p->AlarmHigh = e.UpperThreshold;
        p->AlarmLow = e.LowerThreshold;
        p->SporadicPercent = apertureByte(e.RelAperture);
        continue;
      }
      const float up = p->AlarmHigh, low = p->AlarmLow, rel = float(p->SporadicPercent);
      // Its group holds these values still, as a record holds them (the
      // percent in whole numbers): the row keeps it.
      const int own = table->IndexOf(p->TIGroupName);
      if (own > 0 && table->At(own - 1).UpperThreshold == up && table->At(own - 1).LowerThreshold == low &&
          apertureByte(table->At(own - 1).RelAperture) == p->SporadicPercent)
        continue;
      if (up == 0 && low == 0 && rel == 0) {
        p->TIGroupName.clear();
        continue;
      }
      // As a list written before groups existed is read.
      const int g = table->FindOrAppend(up, low, rel);
      if (g > 0)
        p->TIGroupName = table->At(g - 1).Name;
      else
        ++homeless;
    }
  }
  if (homeless > 0)
    ctx.boxes.ShowError(QStringLiteral("Пороги %1 сигналов ТИ не перенесены в группы: в таблице групп ТИ нет места (не более %2).")
                            .arg(homeless)
                            .arg(TiGroupTable::MaxGroups));
}
