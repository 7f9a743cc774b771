// Walks arbitrary bytes as records the way item readers do: groups entered in
// order, fields looked up, groups skipped. Must never hang or leave the data.
#include "model/boxes.h"
#include "model/config.h"
#include "model/image_buffer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ImageBuffer image;
  static Boxes boxes(nullptr, QStringLiteral("Velto"));
  static TConfig cfg(image, boxes);
  const int n = int(std::min<size_t>(size, ImageBuffer::Capacity));
  std::memcpy(image.data(), data, size_t(n));
  cfg.StartRead(0, n);
  uint8_t buf[256];
  for (int steps = 0; steps < 100000; ++steps) {
    cfg.MarkGroup();
    const int tag = cfg.NextGroup();
    if (tag < 0) break;
    cfg.FindField(uint16_t(tag & 0xFF), sizeof buf, buf);
    cfg.PeekGroup();
    if (tag & 1) cfg.SkipGroup();
  }
  return 0;
}
