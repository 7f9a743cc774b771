#pragma once
// Crafting damaged or foreign images from a saved one: find groups and
// fields by walking the records, patch bytes, and store the checksum again.

#include "model/context.h"
#include "model/image.h"
#include "platform/le_bytes.h"

#include <cstring>
#include <vector>

struct ImagePatch {
  ModelContext& ctx;
  int size;

  uint8_t* data() const { return ctx.image.data(); }

  // Offsets of the group headers with this tag, in record order, at any depth.
  std::vector<int> groups(uint16_t tag) const {
    std::vector<int> out;
    walk(image::RecordsStart, size - image::TailSize, tag, out);
    return out;
  }
  // Offset of the payload of field `tag` among the fields of the group at `group`, or -1.
  int field(int group, uint16_t tag) const {
    const int end = group + int(GetU32(data() + group + 4));
    for (int p = group + 8; p + 8 <= end;) {
      if (GetU16(data() + p) != 0xFFF2) return -1;
      if (GetU16(data() + p + 2) == tag) return p + 8;
      p += int(GetU32(data() + p + 4));
    }
    return -1;
  }
  void seal() { CalcCheckSum(data(), size, 1); }

  // Replaces the `length` bytes at `at` (whole records) with `bytes`: the
  // groups around them grow or shrink with them, the records behind move and
  // the image's size follows. seal() afterwards.
  void splice(int at, int length, const std::vector<uint8_t>& bytes) {
    const int delta = int(bytes.size()) - length;
    const int end = recordsEnd();
    resize(image::RecordsStart, end, at, length, delta);
    std::memmove(data() + at + int(bytes.size()), data() + at + length, size_t(end - (at + length)));
    std::memcpy(data() + at, bytes.data(), bytes.size());
    const int newEnd = end + delta;
    size = (newEnd / 16 + 1) * 16 + image::TailSize;
    std::memset(data() + newEnd, 0, size_t(size - newEnd));
    PutU32(data() + image::SizeOffset, uint32_t(size));
  }
  // Length of the record (group or field) at `at`.
  int length(int at) const { return int(GetU32(data() + at + 4)); }

private:
  // End of the top-level records.
  int recordsEnd() const {
    int p = image::RecordsStart;
    while (p + 8 <= size - image::TailSize && GetU16(data() + p) == 0xFFF1 && GetU32(data() + p + 4) >= 8)
      p += int(GetU32(data() + p + 4));
    return p;
  }
  // Every group from..end that holds the bytes at..at+length changes its length by delta.
  void resize(int from, int end, int at, int length, int delta) {
    for (int p = from; p + 8 <= end;) {
      const uint16_t marker = GetU16(data() + p);
      const int len = int(GetU32(data() + p + 4));
      if ((marker != 0xFFF1 && marker != 0xFFF2) || len < 8) return;
      if (marker == 0xFFF1 && p < at && at + length <= p + len) {
        resize(p + 8, p + len, at, length, delta);
        PutU32(data() + p + 4, uint32_t(len + delta));
      }
      p += len;
    }
  }
  void walk(int from, int end, uint16_t tag, std::vector<int>& out) const {
    for (int p = from; p + 8 <= end;) {
      const uint16_t marker = GetU16(data() + p);
      const uint32_t len = GetU32(data() + p + 4);
      if ((marker != 0xFFF1 && marker != 0xFFF2) || len < 8) return;
      if (marker == 0xFFF1) {
        if (GetU16(data() + p + 2) == tag) out.push_back(p);
        walk(p + 8, p + int(len), tag, out);
      }
      p += int(len);
    }
  }
};
