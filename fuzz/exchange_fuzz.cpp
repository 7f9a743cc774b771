// Reads arbitrary bytes as an automation exchange file, imports its outputs
// into the automation port of a real configuration tree, then saves the
// port, loads that group back and binds it. Must never crash, hang or touch
// memory outside the lists and the image.
#include "model/context.h"
#include "model/storage.h"
#include "model/tree.h"
#include "platform/inifile.h"
#include "ports/port_auto.h"
#include "ports/port_items.h"
#include "shell/models.h"
#include "shell/treeframe.h"

#include <QByteArray>

namespace {

struct Tree {
  ModelContext ctx;  // no box driver: every question is answered no
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  TPortAuto* port = nullptr;
  Tree() {
    RegisterShellItems(registry);
    RegisterPortItems(registry);
    frame.CreateTree();
    frame.AddPortClick(models::TagPortAuto);
    port = dynamic_cast<TPortAuto*>(ctx.tree.root()->firstChild()->lastChild()->data());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree t;
  if (!t.port || size > (1 << 20)) return 0;
  IniFile file;
  file.loadData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const AutomationOutputs outputs = ReadAutomationOutputs(file);
  t.port->ImportOutputs(outputs);

  TConfig& c = t.ctx.config;
  c.StartWrite(0, 1 << 20);
  t.port->SaveConfig();
  const int end = c.Pos;
  if (c.Overflow()) return 0;
  c.StartRead(TConfig::HeaderSize, end);
  c.MarkGroup();
  t.port->LoadConfig();
  t.frame.RebuildStorage();
  t.port->ResolveParams();
  t.frame.RebuildStorage();
  return 0;
}
