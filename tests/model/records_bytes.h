/*
 * Expected bytes are written in tests as plain values and joined into byte vectors. The number and
 * name builders give payloads, and field and group wrap a payload through record. As each returns
 * Bytes, groups can hold fields or further groups.
 */
#pragma once
// Builders for expected record bytes in list tests: little-endian values,
// 65-byte names and the record framing.

#include "platform/codec.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes u16le(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline Bytes i16s(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) {
    // The cast to int16_t comes first so that a negative value keeps its two's complement bytes:
    // -2 gives FE FF.
    const Bytes b = u16le(uint16_t(int16_t(v)));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

inline Bytes f32s(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

// Length byte, the code page 1251 characters, zeros up to 65 bytes each.
inline Bytes names65(std::initializer_list<QString> names) {
  Bytes out;
  for (const QString& n : names) {
    const QByteArray enc = cp1251::encode(n);
    Bytes entry(65, 0);
    entry[0] = uint8_t(enc.size());
    // Precondition: the encoded name has at most 64 bytes, as the length takes one of the 65.
    std::memcpy(entry.data() + 1, enc.constData(), size_t(enc.size()));
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

inline Bytes record(uint16_t marker, uint16_t tag, const Bytes& payload) {
  Bytes out = u16le(marker);
  const Bytes t = u16le(tag);
  out.insert(out.end(), t.begin(), t.end());
  // The length counts its own 8-byte header (marker 2, tag 2, length 4) as well: a payload of 3
  // bytes gives 11.
  const uint32_t len = uint32_t(payload.size() + 8);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(len >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes field(uint16_t tag, const Bytes& payload) { return record(0xFFF2, tag, payload); }

inline Bytes group(uint16_t tag, std::initializer_list<Bytes> parts) {
  Bytes body;
  for (const Bytes& p : parts) body.insert(body.end(), p.begin(), p.end());
  return record(0xFFF1, tag, body);
}
