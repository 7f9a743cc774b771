#pragma once
// CRC-32 as the controller computes it (CRC-32/JAMCRC: the reflected CRC-32
// with polynomial 0xEDB88320 and initial value 0xFFFFFFFF, without the final
// inversion), for file checks and the login digest.

#include <QString>
#include <cstdint>

// Over count bytes; 0xFFFFFFFF when count is 0 or less.
uint32_t CalcCrc32(int64_t count, const void* data);
// Over the code page 1251 characters of text, without a length byte.
uint32_t CrcOfString(const QString& text);
