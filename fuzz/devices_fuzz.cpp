// Loads arbitrary bytes as the contents of a polling port's group (the port,
// its link-status list and its devices nested in it) in a real configuration
// tree, binds and collects the loaded lists, shows the port and saves it
// again. Must never crash, hang or touch memory outside the lists' arrays and
// the image. Built once per set of port types (VELTO_FUZZ_PORT_TAGS, the
// remote-station port by default); with more than one, the first byte picks
// the type.
#include "devices/device_items.h"
#include "devices/polling_port.h"
#include "model/context.h"
#include "model/tree.h"
#include "platform/le_bytes.h"
#include "ports/port_items.h"
#include "shell/treeframe.h"

#include <algorithm>
#include <cstring>

#ifndef VELTO_FUZZ_PORT_TAGS
#define VELTO_FUZZ_PORT_TAGS 112
#endif

namespace {

constexpr uint16_t kPortTags[] = {VELTO_FUZZ_PORT_TAGS};
constexpr size_t kPortKinds = sizeof(kPortTags) / sizeof(kPortTags[0]);

struct Tree {
  ModelContext ctx;  // no box driver: messages go nowhere
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  Tree() {
    RegisterShellItems(registry);
    RegisterPortItems(registry);
    RegisterDeviceItems(registry);
    frame.CreateTree();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree t;
  uint16_t tag = kPortTags[0];
  if constexpr (kPortKinds > 1) {
    if (size == 0) return 0;
    tag = kPortTags[data[0] % kPortKinds];
    ++data;
    --size;
  }
  t.frame.AddPortClick(tag);
  auto* port = dynamic_cast<TPollingPort*>(t.ctx.CurrentItem);
  if (!port) return 0;

  // The port's group header, then the bytes as its contents.
  const int n = int(std::min<size_t>(size, 1 << 16));
  uint8_t* image = t.ctx.image.data();
  PutU16(image, 0xFFF1);
  PutU16(image + 2, tag);
  PutU32(image + 4, uint32_t(8 + n));
  if (n) std::memcpy(image + 8, data, size_t(n));
  std::memset(image + 8 + n, 0, 16);
  t.ctx.config.StartRead(8, 8 + n);
  t.ctx.config.GroupStart = 0;
  port->LoadConfig();
  t.frame.RebuildStorage();
  port->ResolveParams();
  t.frame.RebuildStorage();
  port->ShowFrame();
  t.ctx.config.StartWrite(0, 1 << 18);
  port->SaveConfig();

  t.frame.SelectNode(port->Node);
  t.frame.DeleteCurrent();
  return 0;
}
