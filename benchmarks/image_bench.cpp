// Building and parsing a near-maximal image (about 1 MiB) through the
// program's own configuration root and items: the controller with the
// model's boards and ports, remote-station ports on the COM boards and their
// stations (place, settings, ТС and ТИ lists whose signals carry names of
// their own), the tree and the storage. Beside them the yardstick: one
// checksum pass over the same bytes, measured with the upper vector state
// clean (a dirty one slows SSE code severalfold on some processors).
//
// Build and parse report their time as a multiple of that pass
// ("x_checksum"). BM_CheckSumAfterBuild shows the state a build leaves: it
// should equal BM_CheckSum. On a busy machine compare medians of
// interleaved repetitions:
//   image_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
#include "app/app_items.h"
#include "devices/kp.h"
#include "devices/port_kp.h"
#include "model/context.h"
#include "model/image.h"
#include "model/params.h"
#include "model/tree.h"
#include "shell/app_context.h"
#include "shell/treeframe.h"
#include "support/recording_boxes.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const QDateTime Fixed(QDate(2025, 1, 1), QTime(12, 0, 0));
using Clock = std::chrono::steady_clock;

// Code that used 256-bit registers and did not clear their upper halves
// makes every later SSE instruction pay on some processors.
void cleanUpperState() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx")) __asm__ volatile("vzeroupper");
#endif
}

// Named ТС and ТИ per station.
struct StationShape {
  int ts = 0;
  int ti = 0;
};

// The program's context with the model's default tree, one remote-station
// port on each COM board, and stations until the image comes close to its
// limit.
struct Fixture {
  RecordingBoxes boxes;
  AppContext app{&boxes, QString()};
  StationShape shape;
  std::vector<TPortKP*> ports;
  int stations = 0;

  explicit Fixture(StationShape s) : shape(s) {
    InitApp(app);
    TFrame1& tree = app.tree;
    TreeNode* root = app.model.tree.root();
    std::vector<TBlock*> boards;
    for (int i = 1; i < root->count(); ++i)
      if (auto* b = dynamic_cast<TBlock*>(root->child(i)->data()); b && (b->InterfaceMask & (ifRS232 | ifRS485)))
        boards.push_back(b);
    for (TBlock* board : boards) {
      tree.AddPortClick(TPortKP::Tag);
      auto* p = dynamic_cast<TPortKP*>(app.model.CurrentItem);
      if (!p) break;
      p->SetPortNumber(uint8_t(2 + ports.size()));
      p->AttachFromCombo(1, board);
      ports.push_back(p);
    }
    if (ports.empty()) return;
    // Two stations built alone give the number that fits.
    add();
    build();
    const int one = app.model.ConfigImageSize;
    add();
    build();
    const int perStation = std::max(app.model.ConfigImageSize - one, 16);
    const int room = int(ports.size()) * TPollingPort::MaxDevices;
    const int wanted = std::min((image::RecordsLimit - one - 4096) / perStation + 1, room);
    while (stations < wanted) add();
    app.tree.RebuildStorage();
    build();
  }

  void add() {
    TPortKP* p = ports[size_t(stations % int(ports.size()))];
    const int n = stations++;
    p->AddDevice(0);
    auto* s = dynamic_cast<TKP*>(p->Device(p->DeviceCount));
    if (!s) return;
    s->Number = uint8_t(p->DeviceCount);
    s->Place = QStringLiteral("Шкаф %1, ячейка %2").arg(n / 40).arg(n % 40);
    s->SignalCounts[TKP::ciTS] = uint16_t(shape.ts);
    s->SignalCounts[TKP::ciTI] = uint16_t(shape.ti);
    s->Rebuild();
    if (s->ListTS)
      for (int r = 0; r < s->ListTS->Count; ++r)
        s->ListTS->Row(r)->Name = QStringLiteral("%1.Дверь шкафа %2").arg(s->PortPrefix).arg(r + 1);
    if (s->ListTI)
      for (int r = 0; r < s->ListTI->Count; ++r) {
        TParam* t = s->ListTI->Row(r);
        t->Name = QStringLiteral("%1.Ток фазы %2").arg(s->PortPrefix).arg(r + 1);
        t->Gain = 0.5f + float(r);
      }
  }
  // Why the image is not usable: every message shown so far.
  std::string complaints() const { return boxes.errors().join(QLatin1Char('|')).toStdString(); }
  bool build() { return BuildImage(app.model, app.configRoot, QStringLiteral("bench.cfg"), [] { return Fixed; }); }
  bool parse() { return ParseImage(app.model, app.configRoot, app.model.ConfigImageSize, QStringLiteral("bench.cfg")); }
  int size() const { return app.model.ConfigImageSize; }
  bool checksum() { return CalcCheckSum(app.model.image.data(), size(), 0); }

  // The yardstick: the median of clean checksum passes, in seconds.
  double checksumSeconds() {
    std::vector<double> t;
    for (int i = 0; i < 41; ++i) {
      cleanUpperState();
      const auto start = Clock::now();
      benchmark::DoNotOptimize(checksum());
      t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(t.begin(), t.begin() + 20, t.end());
    return t[20];
  }
};

StationShape shapeOf(const benchmark::State& state) { return {int(state.range(0)), int(state.range(1))}; }

void describe(benchmark::State& state, Fixture& f) {
  state.SetBytesProcessed(state.iterations() * f.size());
  state.counters["image_bytes"] = f.size();
  state.counters["stations"] = f.stations;
}

void BM_CheckSum(benchmark::State& state) {
  Fixture f({8, 8});
  for (auto _ : state) {
    cleanUpperState();
    benchmark::DoNotOptimize(f.checksum());
  }
  describe(state, f);
}

// The pass right after a build: whatever the build leaves in the vector state shows here.
void BM_CheckSumAfterBuild(benchmark::State& state) {
  Fixture f({8, 8});
  for (auto _ : state) {
    state.PauseTiming();
    f.build();
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.checksum());
  }
  describe(state, f);
}

// Times `step` per iteration and reports it against the clean checksum pass.
template <typename Step>
void timeAgainstChecksum(benchmark::State& state, Fixture& f, Step step) {
  const double yardstick = f.checksumSeconds();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(step());
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  describe(state, f);
  if (state.iterations() > 0 && yardstick > 0)
    state.counters["x_checksum"] = total / double(state.iterations()) / yardstick;
}

void BM_Build(benchmark::State& state) {
  Fixture f(shapeOf(state));
  if (!f.build() || !f.boxes.errors().isEmpty()) {
    state.SkipWithError(("image not built: " + f.complaints()).c_str());
    return;
  }
  timeAgainstChecksum(state, f, [&] { return f.build(); });
}

void BM_Parse(benchmark::State& state) {
  Fixture f(shapeOf(state));
  if (!f.build() || !f.parse() || !f.boxes.errors().isEmpty()) {
    state.SkipWithError(("image not parsed: " + f.complaints()).c_str());
    return;
  }
  timeAgainstChecksum(state, f, [&] { return f.parse(); });
}

}  // namespace

BENCHMARK(BM_CheckSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckSumAfterBuild)->Unit(benchmark::kMicrosecond);
// Stations of 8 named ТС and 8 named ТИ, then of 32 and 32.
BENCHMARK(BM_Build)->Args({8, 8})->Args({32, 32})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Args({8, 8})->Args({32, 32})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
