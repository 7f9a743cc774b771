#pragma once
// Items for list and storage tests: a board and a port that own lists on
// child nodes and hand them to the storage, and a port with reference lists.

#include "model/context.h"
#include "model/item.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"

#include <vector>

// Own lists of a board or port; collected in the order they were added.
struct OwnLists {
  std::vector<TParams*> lists;
  TParams* add(ModelContext& ctx, TreeNode* node, int kind, int count, const QString& prefix) {
    TParams* l = TParams::Create(kind, ctx, ctx.tree.addChild(node));
    l->SetCount(count, prefix);
    lists.push_back(l);
    return l;
  }
  void collect(ParamLists& to) const {
    for (TParams* l : lists) {
      switch (l->ListKind) {
        case pkTS: l->AppendTo(*to.TS); break;
        case pkTU: l->AppendTo(*to.TU); break;
        case pkTI: l->AppendTo(*to.TI); break;
        case pkTII: l->AppendTo(*to.TII); break;
        case pkTR: l->AppendTo(*to.TR); break;
        case pkMTS: l->AppendTo(*to.MTS); break;
      }
    }
  }
};

class ListBoard : public TBlock {
public:
  ListBoard(ModelContext& ctx, TreeNode* node) : TBlock(ctx, node) {}
  void CollectParams(ParamLists& to) override { own.collect(to); }
  OwnLists own;
};

// A port with own lists, devices (ports under its node, collected after its
// own lists) and reference lists that it rebinds after every rebuild.
class ListPort : public TPort {
public:
  ListPort(ModelContext& ctx, TreeNode* node) : TPort(ctx, node) {}
  void CollectParams(ParamLists& to) override {
    own.collect(to);
    for (int i = 0; Node && i < Node->count(); ++i)
      if (auto* dev = dynamic_cast<ListPort*>(Node->child(i)->data())) dev->CollectParams(to);
  }
  void RebindParams() override {
    for (TParams* r : refs) RebindList(*r);
  }
  void ResolveParams() override {
    for (TParams* r : refs) r->BindToStorage();
  }
  TParams* addRef(int kind) {
    TParams* l = TParams::Create(kind, ctx(), ctx().tree.addChild(Node));
    l->ListMode = lmReference;
    l->Owner = this;
    refs.push_back(l);
    return l;
  }
  OwnLists own;
  std::vector<TParams*> refs;
};

// Controller root and processor board: the fixed top of every tree.
struct TreeTop {
  explicit TreeTop(ModelContext& c) : ctx(c) {}
  ModelContext& ctx;
  TreeNode* root = ctx.tree.addTop();
  TBlock* controller = new TBlock(ctx, root);
  TreeNode* procNode = ctx.tree.addChild(root);
  TBlock* proc = new TBlock(ctx, procNode);

  ListBoard* board() { return new ListBoard(ctx, ctx.tree.addChild(root)); }
  ListPort* port() { return new ListPort(ctx, ctx.tree.addChild(procNode)); }
  ListPort* device(ListPort* port) { return new ListPort(ctx, ctx.tree.addChild(port->Node)); }
};
