#pragma once
// Whole-file transfers in 128-byte segments, the way the transfer commands
// drive the link; for tests and benchmarks against the simulated controller.

#include "link/controller_link.h"
#include "link/crc32.h"

#include <QByteArray>
#include <algorithm>
#include <optional>

inline bool WriteWholeFile(ControllerLink& link, const QString& name, const QByteArray& data) {
  link.LinkFileName = name;
  link.TransferSize = uint32_t(data.size());
  const uint32_t crc = CalcCrc32(data.size(), data.constData());
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  for (qsizetype off = 0; off < data.size(); off += 128) {
    link.SegmentOffset = uint32_t(off);
    link.SegmentSize = uint8_t(std::min<qsizetype>(128, data.size() - off));
    if (!link.WriteFileSegment(std::span(bytes + off, link.SegmentSize), crc)) return false;
  }
  return link.ConfirmFileWrite();
}

// *found tells whether the find succeeded (a failed find reports nothing
// itself when the controller did not answer).
inline std::optional<QByteArray> ReadWholeFile(ControllerLink& link, const QString& name, bool* found = nullptr) {
  link.LinkFileName = name;
  uint32_t size = 0;
  const bool there = link.FindControllerFile(1, &size);
  if (found) *found = there;
  if (!there) return std::nullopt;
  QByteArray out(qsizetype(size), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(out.data());
  link.TransferSize = size;
  for (uint32_t off = 0; off < size; off += 128) {
    link.SegmentOffset = off;
    link.SegmentSize = 128;
    if (!link.ReadFileSegment(std::span(bytes + off, size - off))) return std::nullopt;
  }
  if (!link.ConfirmFileRead()) return std::nullopt;
  return out;
}
