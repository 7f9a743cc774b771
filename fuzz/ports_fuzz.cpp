// Loads arbitrary bytes as the contents of a port's group in a real
// configuration tree, binds the loaded lists, rebuilds the storage and saves
// the port again. The first byte picks the port, modulo 6: the IP port, the
// access port, then the automation, ТС-2, ТУ-2 and time-synchronisation
// ports. Must never crash, hang or touch memory outside the port's arrays
// and the image.
#include "model/context.h"
#include "model/storage.h"
#include "model/tree.h"
#include "ports/port_items.h"
#include "shell/models.h"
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
    frame.CreateTree();
    for (int tag : {models::TagPortAuto, models::TagPortTS2, models::TagPortTU2, models::TagPortGPS})
      frame.AddPortClick(tag);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree t;
  if (size == 0) return 0;
  const int which = data[0] % 6;
  ++data;
  --size;
  TreeNode* proc = t.ctx.tree.root()->firstChild();
  TPort* port = dynamic_cast<TPort*>(proc->child(which)->data());
  if (!port) return 0;

  const int n = int(std::min<size_t>(size, 1 << 16));
  std::memcpy(t.ctx.image.data(), data, size_t(n));
  std::memset(t.ctx.image.data() + n, 0, 16);
  t.ctx.config.StartRead(0, n);
  port->LoadConfig();
  t.frame.RebuildStorage();
  port->ResolveParams();
  t.frame.RebuildStorage();
  port->ShowFrame();
  t.ctx.config.StartWrite(0, 1 << 18);
  port->SaveConfig();
  return 0;
}
