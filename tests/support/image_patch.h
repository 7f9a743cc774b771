#pragma once
// Crafting damaged or foreign images from a saved one: find groups and
// fields by walking the records, patch bytes, and store the checksum again.

#include "model/context.h"
#include "model/image.h"
#include "platform/le_bytes.h"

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

private:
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
