#pragma once
// The link frame: byte 0 is N, the number of bytes that follow without the
// sum byte; byte 1 the command (a reply repeats it); bytes 2..N the fields
// (little-endian); byte N+1 the low 8 bits of the sum of bytes 1..N.

#include "platform/le_bytes.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstring>

inline constexpr int FrameBufferSize = 256;
using FrameBuffer = std::array<uint8_t, FrameBufferSize>;

namespace cmd {
inline constexpr uint8_t ReadMemory = 0x80;
inline constexpr uint8_t ProgramMode = 0x86;
inline constexpr uint8_t Restart = 0x88;
inline constexpr uint8_t FindFile = 0x94;
inline constexpr uint8_t ReadSegment = 0x95;
inline constexpr uint8_t WriteSegment = 0x96;
inline constexpr uint8_t SetClock = 0x9B;
inline constexpr uint8_t ReadValue = 0xA1;
inline constexpr uint8_t Identify = 0xA2;
}  // namespace cmd

// Sum of bytes 1..N, N = frame[0]; the caller guarantees N + 1 bytes.
inline uint8_t FrameSum(const uint8_t* frame) {
  unsigned sum = 0;
  for (int i = 1; i <= frame[0]; ++i) sum += frame[i];
  return uint8_t(sum);
}

// A reply is one whole frame: its length is N + 2 and it fits the reply buffer
// (so N is at most 254 and the sum byte lies inside the buffer).
inline bool ReplyLengthMatches(qsizetype length, uint8_t n) {
  return length >= 2 && length <= FrameBufferSize && length == qsizetype(n) + 2;
}


// One whole frame of its own length with the right sum.
inline bool IsWholeFrame(const QByteArray& bytes) {
  const auto* f = reinterpret_cast<const uint8_t*>(bytes.constData());
  return !bytes.isEmpty() && ReplyLengthMatches(bytes.size(), f[0]) && FrameSum(f) == f[bytes.size() - 1];
}
