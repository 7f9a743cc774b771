// Loads arbitrary bytes as the record groups of signal lists of every kind and
// mode, in both layouts, binds them to the storage and saves them again. Must
// never crash, hang or touch memory outside the lists and the image.
#include "model/context.h"
#include "model/item.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tigroups.h"

#include <cstring>
#include <vector>

namespace {

class FuzzPort : public TPort {
public:
  FuzzPort(ModelContext& ctx, TreeNode* node) : TPort(ctx, node) {}
  void CollectParams(ParamLists& to) override {
    for (TParams* l : own) {
      TParams* c = l->ListKind == pkTS ? to.TS : l->ListKind == pkTU ? to.TU : l->ListKind == pkTI ? to.TI
                 : l->ListKind == pkTII ? to.TII : l->ListKind == pkTR ? to.TR : to.MTS;
      l->AppendTo(*c);
    }
  }
  void RebindParams() override {
    for (TParams* r : refs) RebindList(*r);
  }
  std::vector<TParams*> own, refs;
};

// Empties a list the way a fresh one starts.
void reset(TParams& l) {
  for (int i = 0; i < l.Count; ++i) {
    TParam* p = l.Items[size_t(i)];
    l.Items[size_t(i)] = nullptr;
    l.ReleaseParam(p);
  }
  l.Count = 0;
  l.NeedsBinding = false;
}

FuzzPort* makeTree(ModelContext& ctx) {
  TreeNode* root = ctx.tree.addTop();
  new TBlock(ctx, root);
  TreeNode* proc = ctx.tree.addChild(root);
  new TBlock(ctx, proc);
  auto* port = new FuzzPort(ctx, ctx.tree.addChild(proc));
  for (int kind = 1; kind <= 6; ++kind) {
    port->own.push_back(TParams::Create(kind, ctx, ctx.tree.addChild(port->Node)));
    TParams* r = TParams::Create(kind, ctx, ctx.tree.addChild(port->Node));
    r->ListMode = lmReference;
    port->refs.push_back(r);
  }
  return port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lists are made once: their row arrays are large, and a reset list
  // behaves as a new one.
  static ModelContext ctx;
  static TiGroupTable table;
  static FuzzPort* port = makeTree(ctx);
  if (size < 1) return 0;
  ctx.TiGroups = &table;
  table.Clear();
  ctx.Ident.Type = 18;
  ctx.Ident.Major = data[0] & 1 ? 1 : 2;  // the first byte picks the layout
  const int n = int(std::min<size_t>(size - 1, ImageBuffer::Capacity - 0x90));
  std::memcpy(ctx.image.data() + 0x90, data + 1, size_t(n));
  for (TParams* l : port->own) {
    reset(*l);
    l->SetCount(l->ListKind == pkTI ? 0 : 3, QStringLiteral("2_Порт"));
  }
  for (TParams* r : port->refs) reset(*r);

  ctx.config.StartRead(0x90, 0x90 + n);
  for (int i = 0; i < 6; ++i) {
    port->own[size_t(i)]->LoadConfig();
    port->refs[size_t(i)]->LoadConfig();
  }
  ctx.Storage->Rebuild();
  for (TParams* r : port->refs) r->BindToStorage();
  port->own[pkTU - 1]->BindToStorage();
  ctx.Storage->Rebuild();

  ctx.config.StartWrite(0x90, ImageBuffer::Capacity);
  for (TParams* l : port->own) l->SaveConfig();
  for (TParams* r : port->refs) r->SaveConfig();
  return 0;
}
