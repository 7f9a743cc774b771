/*
 * Keeps the ТИ groups in the order they were added and converts them to and from the packed image.
 * Positions handed out start at 1, so 0 can mean none, and FindOrAppend builds on that when it
 * chains lookup, append and the full-table result. ToBytes and FromBytes go through WriteEntry and
 * ReadEntry, whose offsets must stay in step.
 */
#include "model/tigroups.h"

#include "platform/codec.h"

#include <algorithm>
#include <cstring>

bool TiGroupTable::Append(const TiGroup& group) {
  if (Full()) return false;
  groups_.push_back(group);
  groups_.back().Name = cp1251::storable(group.Name, 64);
  return true;
}

int TiGroupTable::IndexOf(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (groups_[size_t(i)].Name == name) return i + 1;
  return 0;
}

int TiGroupTable::IndexOfThresholds(float upper, float lower, float relative) const {
  for (int i = 0; i < Count(); ++i) {
    const TiGroup& g = groups_[size_t(i)];
    // The floats are compared exactly, so a NaN matches nothing, and AbsAperture takes no part.
    if (g.UpperThreshold == upper && g.LowerThreshold == lower && g.RelAperture == relative) return i + 1;
  }
  return 0;
}

int TiGroupTable::FindOrAppend(float upper, float lower, float relative) {
  if (const int g = IndexOfThresholds(upper, lower, relative)) return g;
  TiGroup added;
  added.RelAperture = relative;
  added.UpperThreshold = upper;
  added.LowerThreshold = lower;
  // Count() is read before the append: with 3 groups present the new one is Group3 and its
  // returned position is 4.
  added.Name = QStringLiteral("Group%1").arg(Count());
  return Append(added) ? Count() : 0;
}

void TiGroupTable::WriteEntry(uint8_t* dest, const TiGroup& g) {
  std::memcpy(dest, &g.AbsAperture, 4);
  std::memcpy(dest + 4, &g.RelAperture, 4);
  std::memcpy(dest + 8, &g.UpperThreshold, 4);
  std::memcpy(dest + 12, &g.LowerThreshold, 4);
  cp1251::writeShortString(dest + 16, g.Name, 64);
}

TiGroup TiGroupTable::ReadEntry(const uint8_t* src) {
  TiGroup g;
  std::memcpy(&g.AbsAperture, src, 4);
  std::memcpy(&g.RelAperture, src + 4, 4);
  std::memcpy(&g.UpperThreshold, src + 8, 4);
  std::memcpy(&g.LowerThreshold, src + 12, 4);
  g.Name = cp1251::readShortString(src + 16, 64);
  return g;
}

std::vector<uint8_t> TiGroupTable::ToBytes() const {
  std::vector<uint8_t> out(size_t(Count()) * EntrySize);
  for (int i = 0; i < Count(); ++i) WriteEntry(out.data() + size_t(i) * EntrySize, groups_[size_t(i)]);
  return out;
}

void TiGroupTable::FromBytes(const uint8_t* src, size_t size, int count) {
  groups_.clear();
  // The smallest bound wins: count 5 with 200 bytes gives 200 / 81 = 2 entries, and a negative
  // count gives none.
  const size_t n = std::min({size_t(std::max(count, 0)), size_t(MaxGroups), size / EntrySize});
  groups_.reserve(n);
  for (size_t i = 0; i < n; ++i) groups_.push_back(ReadEntry(src + i * EntrySize));
}
