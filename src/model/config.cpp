/*
 * Lays records out in the image buffer and walks them back, with Pos as the cursor that callers
 * and methods share. StartWrite or StartRead comes first and sets the bounds that later steps are
 * checked against. Writing nests as BeginItem, fields, inner groups, then EndGroup with the
 * position BeginItem returned. Reading puts Pos on a group's fields with NextGroup; field searches
 * leave it there, so fields can be fetched in any order. Trouble is kept in flags and counters,
 * and the tags a load asks for are noted for UnreadFields.
 */
#include "model/config.h"

#include "model/boxes.h"
#include "model/image_buffer.h"
#include "platform/codec.h"
#include "platform/le_bytes.h"

#include <algorithm>
#include <cstring>


TConfig::TConfig(ImageBuffer& image, Boxes& boxes) : image_(image), bytes_(image.data()), boxes_(boxes) {}

void TConfig::StartWrite(int pos, int limit) {
  Pos = GroupStart = pos;
  hintBase_ = -1;
  limit_ = std::clamp(limit, 0, ImageBuffer::Capacity);
  end_ = limit_;
  overflow_ = damaged_ = false;
  loading_ = false;
}

void TConfig::StartRead(int pos, int end) {
  Pos = GroupStart = pos;
  hintBase_ = -1;
  end_ = std::clamp(end, 0, ImageBuffer::Capacity);
  // A limit of 0 makes writes during a load fail with Overflow, so reading cannot change the
  // image.
  limit_ = 0;
  overflow_ = damaged_ = skipped_ = budgetReported_ = false;
  loading_ = true;
  asked_.clear();
  lostReferences_ = misfits_ = 0;
  askedBase_ = -1;
  signalsLeft_ = MaxLoadedSignals;
}

bool TConfig::room(int bytes) {
  // Subtracting from limit_ instead of adding to Pos keeps the test free of integer overflow.
  if (Pos < 0 || bytes < 0 || Pos > limit_ - bytes) {
    overflow_ = true;
    return false;
  }
  return true;
}

void TConfig::BeginGroup(uint16_t tag) {
  if (!room(HeaderSize)) return;
  hintBase_ = -1;
  uint8_t* p = image_.data() + Pos;
  PutU16(p, GroupMarker);
  PutU16(p + 2, tag);
  // Until EndGroup patches it, the length covers the bare header, which is already a well-formed
  // empty group.
  PutU32(p + 4, HeaderSize);
  Pos += HeaderSize;
}

void TConfig::WriteField(uint16_t tag, uint32_t size, const void* data) {
  uint8_t* p = PlaceField(tag, size);
  if (p && size) std::memcpy(p, data, size);
}

void TConfig::EndGroup(int start) {
  if (overflow_ || start < 0 || start > limit_ - HeaderSize || Pos < start) return;
  hintBase_ = -1;
  // The length counts the header too: a group begun at 100 with Pos now at 150 gets 50.
  PutU32(image_.data() + start + 4, uint32_t(Pos - start));
}

bool TConfig::recordAt(int pos, uint16_t& marker, uint16_t& tag, uint32_t& length) const {
  if (pos < 0 || pos > end_ - HeaderSize) return false;
  const uint8_t* p = image_.data() + pos;
  marker = GetU16(p);
  tag = GetU16(p + 2);
  length = GetU32(p + 4);
  return true;
}

bool TConfig::zeroTail(int pos) const {
  // A position at or past the end counts as padding of no bytes; a negative one does not.
  if (pos < 0 || pos >= end_) return pos >= end_;
  return std::all_of(bytes_ + pos, bytes_ + end_, [](uint8_t b) { return b == 0; });
}

bool TConfig::foreignRecord(int pos, uint16_t marker, uint16_t tag, uint32_t length) {
  if (marker == GroupMarker || marker == FieldMarker) return false;
  // The padding behind the last record is the normal end, not damage.
  if (marker != 0 || tag != 0 || length != 0 || !zeroTail(pos)) damaged_ = true;
  return true;
}

void TConfig::noteAsked(uint16_t tag) {
  // A new entry starts whenever Pos differs from the last area asked about, so coming back to an
  // earlier area adds a second entry for it, which UnreadFields merges.
  if (askedBase_ != Pos) {
    asked_.push_back({Pos, false, {}});
    askedBase_ = Pos;
  }
  if (tag < asked_.back().tags.size()) asked_.back().tags.set(tag);
}

int TConfig::UnreadFields() const {
  // An item may come back to its fields after its children: its visits count together.
  std::vector<Asked> areas = asked_;
  const auto before = [](const Asked& a, const Asked& b) { return a.area < b.area; };
  // Entries of one area must be adjacent for the loop below to merge them.
  if (!std::is_sorted(areas.begin(), areas.end(), before)) std::stable_sort(areas.begin(), areas.end(), before);
  int unread = 0;
  for (size_t i = 0; i < areas.size();) {
    const int area = areas[i].area;
    bool refused = false;
    std::bitset<256> asked;
    for (; i < areas.size() && areas[i].area == area; ++i) {
      refused = refused || areas[i].refused;
      asked |= areas[i].tags;
    }
    if (refused) continue;
    std::bitset<256> met;
    uint16_t marker, t;
    uint32_t len;
    for (int p = area; recordAt(p, marker, t, len) && marker == FieldMarker;) {
      if (len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) break;
      // With tags 48 and 1 asked for and fields 48, 1, 1, 9 stored, the second 1 and the 9 count,
      // giving 2.
      if (t >= met.size() || !asked.test(t) || met.test(t))
        ++unread;
      else
        met.set(t);
      p += int(len);
    }
  }
  return unread;
}

// Returns the payload's offset, or -1, without moving Pos; of several fields with one tag the
// first is found. With fields 48, 1, 5 at Pos, finding 48 moves hint_ to field 1, so a search for
// 1 starts there, while a repeated search for 48 starts at Pos again because seen_ holds it.
int TConfig::fieldPayload(uint16_t tag, uint32_t& size) {
  if (loading_) noteAsked(tag);
  // Readers mostly take the fields in the order they were written: a search
  // for a tag not met before the frontier starts at the frontier.
  if (hintBase_ != Pos) {
    hintBase_ = hint_ = Pos;
    seen_.reset();
  }
  int p = tag < seen_.size() && !seen_.test(tag) ? hint_ : Pos;
  uint16_t marker, t;
  uint32_t len;
  while (recordAt(p, marker, t, len)) {
    if (marker != FieldMarker) {
      foreignRecord(p, marker, t, len);
      return -1;
    }
    // A length below 8 would stall the walk or step it back into the header, and one past end_
    // would take it out of the data.
    if (len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) {
      damaged_ = true;
      return -1;
    }
    // The frontier moves just when the walk stands on it; a search restarted from Pos passes over
    // known records without changing it.
    if (p == hint_) {
      if (t < seen_.size()) seen_.set(t);
      hint_ = p + int(len);
    }
    if (t == tag) {
      size = len - HeaderSize;
      return p + HeaderSize;
    }
    p += int(len);
  }
  return -1;
}

bool TConfig::FindField(uint16_t tag, uint32_t max, void* dest) {
  const int size = FindFieldSized(tag, max, dest);
  // A field longer than its reader takes loses its tail.
  if (size > 0 && uint32_t(size) > max) noteMisfit();
  return size >= 0;
}

int TConfig::FindFieldSized(uint16_t tag, uint32_t max, void* dest) {
  uint32_t size = 0;
  const int at = fieldPayload(tag, size);
  if (at < 0) return -1;
  const uint32_t n = std::min(size, max);
  if (n) std::memcpy(dest, image_.data() + at, n);
  // The stored size is returned, not the number of bytes copied: a 10-byte payload with max 4
  // copies 4 and returns 10, which is how FindField notices the cut.
  return int(size);
}

int TConfig::FieldSize(uint16_t tag) {
  uint32_t size = 0;
  return fieldPayload(tag, size) < 0 ? -1 : int(size);
}

int TConfig::PeekGroup() {
  int p = Pos;
  uint16_t marker, t;
  uint32_t len;
  while (recordAt(p, marker, t, len)) {
    if (marker == GroupMarker) return t;
    // Unlike NextGroup, which steps over a foreign record, the peek gives up here with 0.
    if (foreignRecord(p, marker, t, len)) return 0;
    if (len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) {
      damaged_ = true;
      return 0;
    }
    p += int(len);
  }
  return 0;
}

int TConfig::NextGroup() {
  int p = Pos;
  uint16_t marker, t;
  uint32_t len;
  while (recordAt(p, marker, t, len)) {
    if (marker == GroupMarker) {
      if (len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) break;
      Pos = p + HeaderSize;
      return t;
    }
    // Zero bytes: the padding behind the last record (the normal end), or
    // damage when anything follows them.
    if (marker == 0 && t == 0 && len == 0) {
      if (!zeroTail(p)) break;
      Pos = p;
      return -1;
    }
    if (len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) break;
    foreignRecord(p, marker, t, len);  // stepped over like a field, but noted
    p += int(len);
  }
  // Leaving the loop with p exactly at end_ is a clean finish; a bad record, or a remainder too
  // short for a header, leaves p before it. Pos goes to end_ either way, so a caller's loop ends.
  damaged_ = damaged_ || p < end_;
  Pos = end_;
  return -1;
}

int TConfig::NextSibling() {
  uint16_t marker, t;
  uint32_t len;
  if (recordAt(Pos, marker, t, len) && marker != GroupMarker && !zeroTail(Pos)) damaged_ = true;
  return NextGroup();
}

bool TConfig::GroupFits(int header, bool holdsGroups) const {
  uint16_t marker, t;
  uint32_t len;
  if (!recordAt(header, marker, t, len) || marker != GroupMarker || len < uint32_t(HeaderSize) ||
      len > uint32_t(end_ - header))
    return false;
  const int end = header + int(len);
  int p = header + HeaderSize;
  // Fields of 12 and 10 bytes behind the header fill a group of length 30 exactly; with length 28
  // the second field finds 8 bytes left and the answer is false.
  while (p < end) {
    if (!recordAt(p, marker, t, len)) return false;
    if (marker == GroupMarker) return holdsGroups;  // the nested groups are their walk's business
    if (marker != FieldMarker || len < uint32_t(HeaderSize) || len > uint32_t(end - p)) return false;
    p += int(len);
  }
  return p == end;
}

int TConfig::NextTopLevel(int previous, int lastTag) {
  uint16_t marker, t;
  uint32_t len;
  // Pos on a group or on the padding needs no recovery, and NextGroup handles it.
  if (!recordAt(Pos, marker, t, len) || marker == GroupMarker || zeroTail(Pos)) return NextGroup();
  damaged_ = true;
  // The records from the header before on, fields stepped over and groups
  // entered, up to the first group of a top-level tag.
  int p = previous + HeaderSize;
  while (recordAt(p, marker, t, len) && p > previous) {
    if (marker == GroupMarker && len >= uint32_t(HeaderSize) && len <= uint32_t(end_ - p)) {
      if (t <= lastTag) {
        // Pos may move backwards here, but the group found lies behind previous, so a caller
        // passing the latest header each time still advances. NextGroup then steps behind this
        // header and returns its tag.
        Pos = p;
        return NextGroup();
      }
      p += HeaderSize;
      continue;
    }
    if (marker != FieldMarker || len < uint32_t(HeaderSize) || len > uint32_t(end_ - p)) break;
    p += int(len);
  }
  Pos = end_;
  return -1;
}

// Works from GroupStart, not Pos, so the header must have been marked before its fields were read;
// nested groups are passed over with it, as the length covers them.
void TConfig::SkipGroup() {
  uint16_t marker, t;
  uint32_t len;
  if (!recordAt(GroupStart, marker, t, len) || marker != GroupMarker || len < uint32_t(HeaderSize) ||
      len > uint32_t(end_ - GroupStart)) {
    if (GroupStart < end_) damaged_ = true;
    Pos = end_;
    return;
  }
  Pos = GroupStart + int(len);
}

void TConfig::WriteString(uint16_t tag, const QString& text, int capacity) {
  // The payload has a fixed size whatever the text's length: capacity 64 takes 65 bytes even for
  // three characters. FindString compares against that same size.
  if (uint8_t* p = PlaceField(tag, uint32_t(capacity) + 1)) cp1251::writeShortString(p, text, capacity);
}

bool TConfig::FindString(uint16_t tag, QString& text, int capacity) {
  capacity = std::clamp(capacity, 0, 255);  // what a length byte can say
  // Zeroed so that a field stored shorter than expected reads as zero bytes where its data ends.
  uint8_t buf[256] = {};
  const int size = FindFieldSized(tag, uint32_t(capacity) + 1, buf);
  if (size < 0) return false;
  if (size != capacity + 1) noteMisfit();
  text = cp1251::readShortString(buf, capacity);
  return true;
}

void TConfig::WriteStrings(uint16_t tag, const std::vector<QString>& texts, int capacity) {
  const size_t entry = size_t(capacity) + 1;
  uint8_t* p = PlaceField(tag, uint32_t(entry * texts.size()));
  if (!p) return;
  for (size_t i = 0; i < texts.size(); ++i) cp1251::writeShortString(p + i * entry, texts[i], capacity);
}

int TConfig::FindStrings(uint16_t tag, std::vector<QString>& texts, int capacity) {
  const size_t entry = size_t(capacity) + 1;
  uint32_t size = 0;
  const int at = fieldPayload(tag, size);
  if (at < 0) return 0;
  // A part of an entry at the end is not read: 140 bytes at 65 per entry give 2. The vector keeps
  // its size, and entries beyond n keep their old texts.
  const size_t n = std::min<size_t>(texts.size(), size / entry);
  for (size_t i = 0; i < n; ++i) texts[i] = cp1251::readShortString(image_.data() + at + i * entry, capacity);
  return int(n);
}

TConfig::Counted TConfig::CountedField(uint16_t tag, int count, int entry, int limit) {
  Counted c;
  const int size = FieldSize(tag);
  if (size <= 0 || entry <= 0) return c;
  // Rounded up so that a partial entry shows as cut. 50 bytes of 8-byte entries with count 9 and
  // limit 4 give present 7 and take 4; a negative count takes 0.
  c.present = (size + entry - 1) / entry;
  c.take = std::max(std::min({count, limit, size / entry}), 0);
  return c;
}

void TConfig::ReportCounted(const QString& where, const QString& what, const Counted& counted) {
  ReportSkipped(QStringLiteral("%1: %2 записано %3, загружено %4.").arg(where, what).arg(counted.present).arg(counted.take));
}

int TConfig::BeginItem(uint16_t tag, uint8_t version) {
  // Callers need this position for EndGroup once the fields and nested groups are written.
  const int start = Pos;
  BeginGroup(tag);
  Write<uint8_t>(VersionTag, version);
  return start;
}

bool TConfig::CheckVersion(const QString& itemName, uint8_t known) {
  uint8_t v = 0;
  // An item without a version field passes as version 0.
  if (Find<uint8_t>(VersionTag, v) && v > known) {
    // Nothing of the item is read, and that is said here.
    if (!asked_.empty() && asked_.back().area == Pos) asked_.back().refused = true;
    // The prefix has 13 characters, which leaves 64 for the item name.
    ReportSkipped((QStringLiteral("Новая версия ") + itemName).left(77));
    return false;
  }
  return true;
}

void TConfig::ReportSkipped(const QString& text) {
  // Must be read before skipped_ is set, or SkipNotice would not be shown at all.
  const bool first = !skipped_;
  skipped_ = true;
  boxes_.ShowError(first && !SkipNotice.isEmpty() ? text + QStringLiteral("\r\n") + SkipNotice : text);
}

bool TConfig::TakeLoadedSignal() {
  if (!loading_) return true;
  if (signalsLeft_ > 0) {
    --signalsLeft_;
    return true;
  }
  // Each report opens a box, so without this flag every further refused signal would bring up
  // another.
  if (!budgetReported_) {
    budgetReported_ = true;
    ReportSkipped(QStringLiteral("Записи конфигурации повреждены: сигналов больше, чем может храниться в файле, "
                                 "лишние не загружены."));
  }
  return false;
}
