#pragma once
// A configuration tree of the shell's and the ports' items with one
// automation port, for the targets that feed that port exchange files.
#include "model/context.h"
#include "model/tree.h"
#include "ports/port_auto.h"
#include "ports/port_items.h"
#include "shell/models.h"
#include "shell/treeframe.h"

struct AutoPortTree {
  ModelContext ctx;  // no box driver: every question is answered no
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  TPortAuto* port = nullptr;
  AutoPortTree() {
    RegisterShellItems(registry);
    RegisterPortItems(registry);
    frame.CreateTree();
    frame.AddPortClick(models::TagPortAuto);
    port = dynamic_cast<TPortAuto*>(ctx.tree.root()->firstChild()->lastChild()->data());
  }
};
