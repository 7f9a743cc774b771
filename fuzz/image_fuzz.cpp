// Feeds bytes to the image parser and, behind it, to a configuration root that
// loads its groups the way the controller does. The first byte picks how much
// of the header is mended first, so that inputs also get past the size and
// sum checks and reach the records:
//   0  the bytes as given
//   1  size set to the input's padded length and the sum fixed
//   2  as 1, and a valid signature, controller type and record offset
// Must never crash, hang, leak or read outside the bytes given.
#include "model/context.h"
#include "model/image.h"
#include "support/sample_root.h"

#include <algorithm>
#include <cstring>

namespace {

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ModelContext ctx;  // no box driver: messages go nowhere
  static SampleRoot root(ctx);
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  ++data;
  --size;

  uint8_t* b = ctx.image.data();
  int n = int(std::min<size_t>(size, image::MaxFileSize));
  std::memcpy(b, data, size_t(n));
  if (mode > 0) {
    const int len = std::max((n + 15) / 16 * 16, image::RecordsStart + 32);
    std::memset(b + n, 0, size_t(len - n));
    n = len;
    put32(b + image::SizeOffset, uint32_t(len));
    if (mode == 2) {
      static const uint8_t types[] = {18, 21, 25};
      std::memcpy(b, "Sign:Velto    ", 14);
      b[image::TypeOffset] = types[b[image::TypeOffset] % 3];
      uint32_t offset;
      std::memcpy(&offset, b + image::RecordOffsetField, 4);
      const uint32_t span = uint32_t(len - image::TailSize - image::RecordsStart + 1);
      put32(b + image::RecordOffsetField, uint32_t(image::RecordsStart) + offset % span);
    }
    CalcCheckSum(b, len, 1);
  }
  root.calls.clear();  // the root logs its load steps; keep the log from growing across runs
  ParseImage(ctx, root, n, QStringLiteral("fuzz.cfg"));
  return 0;
}
