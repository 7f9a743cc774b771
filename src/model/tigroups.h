#pragma once
// The processor board's table of sporadic ТИ groups. ТИ signals refer to a
// group by its name; a saved ТИ list refers to it by its 1-based position.
// The table holds at most 100 entries of 81 bytes each in the image.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TiGroup {
  float AbsAperture = 0;
  float RelAperture = 0;  // percent
  float UpperThreshold = 0;
  float LowerThreshold = 0;
  QString Name;
};

class TiGroupTable {
public:
  static constexpr int MaxGroups = 100;
  // Four floats and a 65-byte short string, packed.
  static constexpr int EntrySize = 81;

  int Count() const { return int(groups_.size()); }
  bool Full() const { return Count() >= MaxGroups; }
  const TiGroup& At(int i) const { return groups_[size_t(i)]; }
  TiGroup& At(int i) { return groups_[size_t(i)]; }
  // False (and nothing added) when the table is full.
  bool Append(const TiGroup& group);
  void Clear() { groups_.clear(); }

  // 1-based position of the first group with exactly this name, 0 for none.
  int IndexOf(const QString& name) const;
  // 1-based position of the first group with these thresholds and relative
  // aperture, 0 for none.
  int IndexOfThresholds(float upper, float lower, float relative) const;
  // The same, or a new group "Group<n>" (n the groups before it) with these
  // values; 0 when none has them and the table is full.
  int FindOrAppend(float upper, float lower, float relative);

  // Image form: Count() entries of EntrySize bytes, field by field.
  std::vector<uint8_t> ToBytes() const;
  // Replaces the table with at most `count` entries read from `size` bytes;
  // the count is bounded by the table size and by the bytes present.
  void FromBytes(const uint8_t* src, size_t size, int count);

  static void WriteEntry(uint8_t* dest, const TiGroup& group);
  static TiGroup ReadEntry(const uint8_t* src);

private:
  std::vector<TiGroup> groups_;
};
