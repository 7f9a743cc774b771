#include "link/crc32.h"

#include "platform/codec.h"

#include <zlib.h>

uint32_t CalcCrc32(int64_t count, const void* data) {
  if (count <= 0 || !data) return 0xFFFFFFFFu;
  // zlib gives the common CRC-32, which is the complement of this one.
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = static_cast<const Bytef*>(data);
  while (count > 0) {
    const uInt chunk = uInt(std::min<int64_t>(count, 1 << 30));
    crc = crc32(crc, p, chunk);
    p += chunk;
    count -= chunk;
  }
  return ~uint32_t(crc);
}

uint32_t CrcOfString(const QString& text) {
  const QByteArray bytes = cp1251::encode(text);
  return CalcCrc32(bytes.size(), bytes.constData());
}
