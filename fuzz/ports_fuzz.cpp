// Loads arbitrary bytes as the contents of a port's group in a real
// configuration tree, binds the loaded lists, rebuilds the storage and saves
// the port again; the workstations loaded are exported as XML and INI in
// memory. The first byte picks the port, modulo 8: the IP port, the access
// port, the automation, ТС-2, ТУ-2 and time-synchronisation ports, then the
// control-point and IEC-104 serial ports, whose input is their whole group
// (header and all, as the controller's loader hands it over) and whose lists
// are exported too. Must never crash, hang or touch memory outside the port's
// arrays and the image.
#include "model/context.h"
#include "model/storage.h"
#include "model/tree.h"
#include "platform/inifile.h"
#include "ports/port_items.h"
#include "ports/port_mek104.h"
#include "ports/port_pu.h"
#include "ports/signal_export.h"
#include "ports/workstation.h"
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
    RegisterPortItems(registry, WorkstationItems());
    frame.CreateTree();
    addLocalPorts();
  }
  void addLocalPorts() {
    for (int tag : {models::TagPortAuto, models::TagPortTS2, models::TagPortTU2, models::TagPortGPS, models::TagPortPU,
                    models::TagPortMEK104})
      frame.AddPortClick(tag);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree t;
  if (size == 0) return 0;
  const int which = data[0] % 8;
  ++data;
  --size;
  // Workstations of the last input go first.
  if (which == 0) {
    t.frame.ResetTree();
    t.addLocalPorts();
  }
  TreeNode* proc = t.ctx.tree.root()->firstChild();
  if (which >= proc->count()) return 0;
  TPort* port = dynamic_cast<TPort*>(proc->child(which)->data());
  if (!port) return 0;

  const int n = int(std::min<size_t>(size, 1 << 16));
  std::memcpy(t.ctx.image.data(), data, size_t(n));
  std::memset(t.ctx.image.data() + n, 0, 16);
  t.ctx.config.StartRead(0, n);
  auto* iec = dynamic_cast<TIecPort*>(port);
  if (iec) {
    t.ctx.config.MarkGroup();
    if (t.ctx.config.NextGroup() < 0) return 0;
  }
  port->LoadConfig();
  t.frame.RebuildStorage();
  port->ResolveParams();
  t.frame.RebuildStorage();
  port->ShowFrame();
  t.ctx.config.StartWrite(0, 1 << 18);
  port->SaveConfig();
  if (auto* ip = dynamic_cast<TPortIP*>(port))
    for (TPort* p : ip->Workstations())
      if (auto* pc = dynamic_cast<TPC*>(p)) {
        WorkstationXmlSource src;
        src.Bases = pc->Bases;
        src.Lists = pc->Lists();
        BuildWorkstationXml(src);
        IniBuilder ini;
        FillSignalListIni(ini, pc->Lists(), IecBaseAddresses{});
        ini.toBytes();
      }
  if (iec) {
    IniBuilder ini;
    const auto* pu = dynamic_cast<TPortPU*>(iec);
    FillSignalListIni(ini, iec->Lists(), pu ? pu->Bases : IecBaseAddresses{});
    ini.toBytes();
  }
  return 0;
}
