// Rebuild of the parameter storage against a bare walk over the same signals.
// Configuration: 8 ports on the processor; four carry own lists of all six
// kinds (half of the signals), four carry reference lists that select those
// signals from the storage (the other half), as upstream ports do.
#include "model/context.h"
#include "model/item.h"
#include "model/params.h"
#include "model/storage.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class BenchPort : public TPort {
public:
  BenchPort(ModelContext& ctx, TreeNode* node) : TPort(ctx, node) {}
  void CollectParams(ParamLists& to) override {
    TParams* by[7] = {nullptr, to.TS, to.TU, to.TI, to.TII, to.TR, to.MTS};
    for (TParams* l : own) l->AppendTo(*by[l->ListKind]);
  }
  void RebindParams() override {
    for (TParams* r : refs) RebindList(*r);
  }
  std::vector<TParams*> own, refs;
};

struct Config {
  explicit Config(int signals) {
    TreeNode* root = ctx.tree.addTop();
    new TBlock(ctx, root);
    TreeNode* proc = ctx.tree.addChild(root);
    new TBlock(ctx, proc);
    for (int i = 0; i < 8; ++i) ports.push_back(new BenchPort(ctx, ctx.tree.addChild(proc)));
    const int perList = signals / 2 / 4 / 6;  // own half over 4 ports and 6 kinds
    for (int p = 0; p < 4; ++p)
      for (int kind = 1; kind <= 6; ++kind) {
        TParams* l = TParams::Create(kind, ctx, ctx.tree.addChild(ports[size_t(p)]->Node));
        l->SetCount(perList, QStringLiteral("%1_Порт.1_КП").arg(p + 2));
        ports[size_t(p)]->own.push_back(l);
      }
    ctx.Storage->Rebuild();
    for (int p = 4; p < 8; ++p)
      for (int kind = 1; kind <= 6; ++kind) {
        TParams* r = TParams::Create(kind, ctx, ctx.tree.addChild(ports[size_t(p)]->Node));
        r->ListMode = lmReference;
        const int n = ctx.Storage->Collection(kind)->Count;
        for (int i = 0; i < perList; ++i) r->Items[size_t(i)] = ctx.Storage->AcquireByIndex(kind, (i * 4 + p) % n);
        r->Count = perList;
        ports[size_t(p)]->refs.push_back(r);
      }
    ctx.Storage->Rebuild();
  }
  ModelContext ctx;
  std::vector<BenchPort*> ports;
};

void BM_StorageRebuild(benchmark::State& state) {
  Config c(int(state.range(0)));
  for (auto _ : state) {
    c.ctx.Storage->Rebuild();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same tree order and rows, touching every signal once.
void BM_BareWalk(benchmark::State& state) {
  Config c(int(state.range(0)));
  TreeNode* root = c.ctx.tree.root();
  for (auto _ : state) {
    long sum = 0;
    TreeNode* proc = root->child(0);
    for (int i = 0; i < proc->count(); ++i) {
      auto* port = dynamic_cast<BenchPort*>(proc->child(i)->data());
      if (!port) continue;
      for (const auto* lists : {&port->own, &port->refs})
        for (const TParams* l : *lists)
          for (int r = 0; r < l->Count; ++r) sum += l->Items[size_t(r)]->Index + l->Items[size_t(r)]->DefName.size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_StorageRebuild)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWalk)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
