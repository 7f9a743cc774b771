#pragma once
// The record cursor over the image buffer. Records: u16 marker (0xFFF1 opens a
// group, 0xFFF2 is a field), u16 tag, u32 length including the 8 header bytes,
// then the payload; all little-endian. A group holds its fields first, then
// its nested groups, and its length covers them all.
//
// Every walk is bounded: by the end of the image data when reading and by the
// buffer when writing. A record shorter than its header, or one that runs past
// the end, stops the walk and marks the cursor Damaged; a write that does not
// fit is dropped and marks it Overflow. Callers report either once. A record
// whose marker is neither 0xFFF1 nor 0xFFF2 is damage as well: it ends a field
// search. Zero bytes end the records only where every byte from there to the
// end of the data is zero (the padding behind the last record); zeros with
// anything behind them are damage.

#include <QString>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

class ImageBuffer;
class Boxes;

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

class TConfig {
public:
  static constexpr uint16_t GroupMarker = 0xFFF1;
  static constexpr uint16_t FieldMarker = 0xFFF2;
  static constexpr int HeaderSize = 8;
  static constexpr uint16_t VersionTag = 48;
  static constexpr uint16_t NumberTag = 1;
  static constexpr uint16_t PlaceTag = 77;

  TConfig(ImageBuffer& image, Boxes& boxes);

  int Pos = 0;
  int GroupStart = 0;

  // Writing starts at pos and may use the buffer up to limit (exclusive).
  void StartWrite(int pos, int limit);
  // Reading starts at pos; records lie before end.
  void StartRead(int pos, int end);
  int End() const { return end_; }
  bool Overflow() const { return overflow_; }
  bool Damaged() const { return damaged_; }

  // A load that leaves part of the image unread (a newer record version, a
  // group of a kind this program does not build) says so here: the result
  // saved over its source would hold less than the source. StartRead clears it.
  bool Skipped() const { return skipped_; }
  // Reports a part left unread and marks the load Skipped; the first report
  // of a load adds SkipNotice on a line of its own.
  void ReportSkipped(const QString& text);
  // What the caller of the load does about a skipped part (Open forgets the
  // file name); empty when it does nothing.
  QString SkipNotice;

  // Fields a load passed over without keeping them: in every group whose
  // fields it read (but those refused as a newer version), a field of a tag
  // its reader never asked for (damaged or foreign) and a second field of one
  // tag. A save would not write them again.
  int UnreadFields() const;
  // Fields of a single value or string stored with another length than its
  // reader's (a longer one is cut, a shorter one read in part), and other
  // fields stored longer than their reader takes.
  int MisfitFields() const { return misfits_; }
  // Fields at Pos an item writes again from elsewhere (counts of the storage)
  // and so does not read: they are not lost.
  void Derived(std::initializer_list<uint16_t> tags) {
    for (uint16_t t : tags) noteAsked(t);
  }

  // Signals a load may still create. No saved configuration comes near this
  // many (every own signal stores its 65-byte name in an image of 1 MiB), so
  // only damaged counts reach it: they must not make the program allocate
  // without end. StartRead opens the budget, EndRead and StartWrite lift it.
  static constexpr int MaxLoadedSignals = 6 * 8192;
  // True while the budget holds one more signal (always outside a load); the
  // first refusal is reported as a skipped part.
  bool TakeLoadedSignal();
  void EndRead() { loading_ = false; }
  // A stored reference to a storage position no signal holds (a damaged
  // position) links nothing: the load counts them and says so once.
  void NoteLostReference() {
    if (loading_) ++lostReferences_;
  }
  int LostReferences() const { return lostReferences_; }

  void BeginGroup(uint16_t tag);
  void WriteField(uint16_t tag, uint32_t size, const void* data);
  // Writes a field header and returns where its size payload bytes go, for
  // the caller to fill; nullptr (and Overflow) when it does not fit.
  uint8_t* PlaceField(uint16_t tag, uint32_t size) {
    if (size > uint32_t(limit_) || Pos < 0 || Pos > limit_ - HeaderSize - int(size)) {
      overflow_ = true;
      return nullptr;
    }
    hintBase_ = -1;  // the records change
    uint8_t* p = bytes_ + Pos;
    // marker, tag and length in one little-endian store
    const uint64_t header = uint64_t(FieldMarker) | uint64_t(tag) << 16 | uint64_t(size + HeaderSize) << 32;
    std::memcpy(p, &header, HeaderSize);
    Pos += HeaderSize + int(size);
    return p + HeaderSize;
  }
  // Patches the length of the group whose header is at start to reach Pos.
  void EndGroup(int start);

  bool FindField(uint16_t tag, uint32_t max, void* dest);
  // FindField that returns the payload size the field has stored, or -1.
  int FindFieldSized(uint16_t tag, uint32_t max, void* dest);
  // Payload size of the field with tag among the fields at Pos, or -1.
  int FieldSize(uint16_t tag);
  // Tag of the next group header behind the fields at Pos, or 0.
  int PeekGroup();
  // Moves behind the next group header and returns its tag; -1 when there is none.
  int NextGroup();
  // NextGroup for the group that must follow a group just read: behind a
  // group's end lies the next group or the padding, so anything else there
  // (a field, a foreign record) is damage. It is stepped over as NextGroup does.
  int NextSibling();
  // NextSibling for the groups that lie directly in the record area, whose
  // tags run up to lastTag (the nested ones' tags are higher). Where the
  // group before (its header at `previous`) has a length that does not reach
  // the next group, the walk goes on at the first group of such a tag behind
  // that header, as the records' own lengths lead to it: one wrong length
  // costs that group's end, not every group behind it. Damage either way.
  int NextTopLevel(int previous, int lastTag);
  // A walk found the records inconsistent (a group running past the group
  // that holds it): the load reports it once, like any other damage.
  void NoteDamage() { damaged_ = true; }
  // Whether the fields behind the group header at `header` fill the group:
  // up to its end, or (where it may hold groups) up to its first nested
  // group. A list's length that disagrees with its fields is damage even
  // where the fields read whole.
  bool GroupFits(int header, bool holdsGroups) const;
  void MarkGroup() { GroupStart = Pos; }
  void SkipGroup();

  // Typed fields. Numbers are stored in their natural little-endian width.
  template <typename T>
    requires std::is_arithmetic_v<T>
  void Write(uint16_t tag, T value) {
    if (uint8_t* p = PlaceField(tag, sizeof(T))) std::memcpy(p, &value, sizeof(T));
  }
  template <typename T>
    requires std::is_arithmetic_v<T>
  bool Find(uint16_t tag, T& value) {
    uint32_t size = 0;
    const int at = fieldPayload(tag, size);
    if (at < 0) return false;
    if (size != sizeof(T)) noteMisfit();
    if (size >= sizeof(T))
      std::memcpy(&value, bytes_ + at, sizeof(T));
    else if (size)
      std::memcpy(&value, bytes_ + at, size);
    return true;
  }
  // Short string: length byte and `capacity` characters of code page 1251.
  void WriteString(uint16_t tag, const QString& text, int capacity = 64);
  bool FindString(uint16_t tag, QString& text, int capacity = 64);
  // Array of short strings, one (capacity + 1)-byte entry each.
  void WriteStrings(uint16_t tag, const std::vector<QString>& texts, int capacity = 64);
  // Reads at most texts.size() entries; returns the number of entries found.
  int FindStrings(uint16_t tag, std::vector<QString>& texts, int capacity = 64);

  // A field of counted entries (`entry` bytes each; `count` stored beside it,
  // at most `limit` held): the entries a load takes are those present within
  // count and limit. Cut when the field holds more than that (or a part of
  // an entry), which the caller reports; a count above the entries present
  // only counts those.
  struct Counted {
    int take = 0;     // entries to read
    int present = 0;  // entries the field holds, a part of one counted whole
    bool cut() const { return present > take; }
  };
  Counted CountedField(uint16_t tag, int count, int entry, int limit);
  // Reads the entries a CountedField takes. What it leaves is the caller's to
  // report, so the shorter read is no misfit of its own.
  bool ReadCounted(uint16_t tag, const Counted& counted, int entry, void* dest) {
    return counted.take > 0 && FindFieldSized(tag, uint32_t(counted.take) * uint32_t(entry), dest) >= 0;
  }
  // The report of a cut: "<where>: <what> записано <present>, загружено <take>."
  void ReportCounted(const QString& where, const QString& what, const Counted& counted);

  // Opens an item's group: header with the tag and field 48 with the version.
  int BeginItem(uint16_t tag, uint8_t version);
  // Version rule: false (after "Новая версия " + name) when field 48 is newer than known.
  bool CheckVersion(const QString& itemName, uint8_t known = 1);

private:
  int fieldPayload(uint16_t tag, uint32_t& size);
  // A record at pos that is neither group nor field: true, and Damaged
  // unless it is the zero padding.
  bool foreignRecord(int pos, uint16_t marker, uint16_t tag, uint32_t length);
  // Whether pos is where the zero padding behind the last record begins.
  bool zeroTail(int pos) const;
  bool recordAt(int pos, uint16_t& marker, uint16_t& tag, uint32_t& length) const;
  // Notes that the load asked for tag among the fields at Pos.
  void noteAsked(uint16_t tag);
  void noteMisfit() {
    if (loading_) ++misfits_;
  }
  bool room(int bytes);

  ImageBuffer& image_;
  uint8_t* bytes_;  // image_'s bytes, which never move
  Boxes& boxes_;
  int end_ = 0;
  int limit_ = 0;
  // The field search's frontier among the fields at hintBase_: every record
  // before hint_ has been looked at, and seen_ holds their tags.
  int hintBase_ = -1;
  int hint_ = 0;
  std::bitset<256> seen_;
  // Per visit of a field area, in the order of the visits, the tags the load
  // asked for there (tags from 256 on are never asked for: no reader has
  // one); an area whose item was refused as a newer version is left out.
  struct Asked {
    int area;
    bool refused;
    std::bitset<256> tags;
  };
  std::vector<Asked> asked_;
  int askedBase_ = -1;
  bool overflow_ = false;
  bool damaged_ = false;
  bool skipped_ = false;
  bool loading_ = false;
  bool budgetReported_ = false;
  int signalsLeft_ = 0;
  int lostReferences_ = 0;
  int misfits_ = 0;
};
