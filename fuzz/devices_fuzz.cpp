// Loads arbitrary bytes as the contents of a remote-station port's group (the
// port, its link-status list and its stations nested in it) in a real
// configuration tree, binds and collects the loaded lists, shows the port and
// saves it again. Must never crash, hang or touch memory outside the lists'
// arrays and the image.
#include "devices/device_items.h"
// The polling port under test: the remote-station port, unless a target
// built from this file names another (FUZZ_PORT, FUZZ_PORT_HEADER).
#ifndef FUZZ_PORT
#define FUZZ_PORT TPortKP
#define FUZZ_PORT_HEADER "devices/port_kp.h"
#endif
#include FUZZ_PORT_HEADER
#include "model/context.h"
#include "model/tree.h"
#include "platform/le_bytes.h"
#include "ports/port_items.h"
#include "shell/treeframe.h"

#include <algorithm>
#include <cstring>

namespace {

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
  t.frame.AddPortClick(FUZZ_PORT::Tag);
  auto* port = dynamic_cast<FUZZ_PORT*>(t.ctx.CurrentItem);
  if (!port) return 0;

  // The port's group header, then the bytes as its contents.
  const int n = int(std::min<size_t>(size, 1 << 16));
  uint8_t* image = t.ctx.image.data();
  PutU16(image, 0xFFF1);
  PutU16(image + 2, FUZZ_PORT::Tag);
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
