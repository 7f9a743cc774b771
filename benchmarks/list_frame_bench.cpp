// Showing a list frame of 8192 rows: creating the frame and painting it the
// first time (the budget is one screen frame, 16 ms), then scrolling it a
// page at a time. Offscreen; QWidget::render paints the whole frame.
#include "model/context.h"
#include "model/list_items.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/ui/list_frames.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Config {
  Config() {
    own = board->own.add(ctx, board->Node, pkTI, TParams::MaxCount, QStringLiteral("1_Плата"));
    for (int i = 0; i < own->Count; i += 3) own->Items[size_t(i)]->Gain = 0.5f;
    ref = port->addRef(pkTI);
    ctx.Storage->Rebuild();
    for (int i = 0; i < TParams::MaxCount; ++i) ref->Items[size_t(i)] = ctx.Storage->AcquireByIndex(pkTI, i);
    ref->Count = TParams::MaxCount;
  }
  ~Config() { ctx.CurrentFrame = nullptr; }

  ModelContext ctx;
  TreeTop top{ctx};
  ListBoard* board = top.board();
  ListPort* port = top.port();
  TParams* own = nullptr;
  TParams* ref = nullptr;
  ListFrameServices services{ctx, nullptr, {}, nullptr, {}, {}, {}, {}};
  QImage image{640, 720, QImage::Format_ARGB32_Premultiplied};
};

std::unique_ptr<TFrameParams> showList(Config& c, TParams* list) {
  c.ctx.CurrentItem = list;
  auto f = std::make_unique<TFrameParams>(nullptr, list->FrameClass, *list, c.services);
  f->resize(c.image.size());
  c.ctx.CurrentFrame = f.get();
  list->ShowFrame();
  f->render(&c.image);
  return f;
}

void BM_CreateAndFirstPaint(benchmark::State& state) {
  Config c;
  TParams* list = state.range(0) ? c.ref : c.own;
  for (auto _ : state) {
    auto f = showList(c, list);
    benchmark::DoNotOptimize(c.image.constBits());
    c.ctx.CurrentFrame = nullptr;
  }
}
BENCHMARK(BM_CreateAndFirstPaint)->Arg(0)->Arg(1)->ArgName("reference")->Unit(benchmark::kMillisecond);

void BM_ScrollAPage(benchmark::State& state) {
  Config c;
  auto f = showList(c, c.own);
  QScrollBar* bar = f->ListBox->verticalScrollBar();
  for (auto _ : state) {
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    f->ListBox->viewport()->render(&c.image);
    benchmark::DoNotOptimize(c.image.constBits());
  }
}
BENCHMARK(BM_ScrollAPage)->Unit(benchmark::kMicrosecond);

// The storage panel's frame while a reference list of its kind is current:
// every refresh gathers the names the list holds, for the shading.
void BM_StorageFrameRefresh(benchmark::State& state) {
  Config c;
  auto current = showList(c, c.ref);
  TParams* coll = c.ctx.Storage->Collection(pkTI);
  TFrameParams sf(nullptr, coll->FrameClass, *coll, c.services);
  sf.resize(c.image.size());
  coll->ListFrame = &sf;
  for (auto _ : state) {
    coll->ShowFrame();
    sf.render(&c.image);
    benchmark::DoNotOptimize(c.image.constBits());
  }
  coll->ListFrame = nullptr;
}
BENCHMARK(BM_StorageFrameRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
