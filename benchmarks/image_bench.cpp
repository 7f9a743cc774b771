// Building and parsing a near-maximal image (about 1 MiB), beside a bare
// checksum pass over the same bytes. The records carry binary payloads, so the
// figures are those of the image and the record cursor; the named variant
// adds the code page conversion of short strings that real signal lists pay.
#include "model/context.h"
#include "model/image.h"
#include "support/sample_root.h"

#include <benchmark/benchmark.h>

namespace {

const QDateTime Fixed(QDate(2025, 1, 1), QTime(12, 0, 0));

// Ports of `payload` bytes each until the records come close to the limit.
void fill(SampleRoot& root, int payload, int names) {
  root.ports.clear();
  const int perPort = 8 + 9 + 9 + 73 + 8 + payload + (names ? 8 + 9 + 10 + 8 + 65 * names : 0);
  const int count = (image::RecordsLimit - image::RecordsStart - 64) / perPort;
  for (int i = 0; i < count; ++i) {
    SampleRoot::Port p;
    p.type = uint8_t(101 + i % 30);
    p.number = uint8_t(2 + i % 7);
    p.name = QStringLiteral("Порт %1").arg(i);
    p.data.assign(size_t(payload), uint8_t(i));
    for (int k = 0; k < names; ++k) p.signalNames.push_back(QStringLiteral("%1_Порт.ТС%2").arg(i).arg(k));
    root.ports.push_back(std::move(p));
  }
}

struct Fixture {
  ModelContext ctx;
  SampleRoot root{ctx};
  Fixture(int payload, int names) {
    fill(root, payload, names);
    BuildImage(ctx, root, QStringLiteral("bench.cfg"), [] { return Fixed; });
  }
};

void BM_CheckSum(benchmark::State& state) {
  Fixture f(256, 0);
  const int size = f.ctx.ConfigImageSize;
  for (auto _ : state) benchmark::DoNotOptimize(CalcCheckSum(f.ctx.image.data(), size, 0));
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["image_bytes"] = size;
}

void BM_Build(benchmark::State& state) {
  Fixture f(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildImage(f.ctx, f.root, QStringLiteral("bench.cfg"), [] { return Fixed; }));
  }
  state.SetBytesProcessed(state.iterations() * f.ctx.ConfigImageSize);
  state.counters["image_bytes"] = f.ctx.ConfigImageSize;
}

void BM_Parse(benchmark::State& state) {
  Fixture f(int(state.range(0)), int(state.range(1)));
  const int size = f.ctx.ConfigImageSize;
  for (auto _ : state) benchmark::DoNotOptimize(ParseImage(f.ctx, f.root, size, QStringLiteral("bench.cfg")));
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["image_bytes"] = size;
}

// The parser's own share: checks, sum and record walk, with a root that loads nothing.
void BM_ParseChecksOnly(benchmark::State& state) {
  struct Idle : SampleRoot {
    using SampleRoot::SampleRoot;
    void ResetTree() override {}
    void SetDefaults() override {}
    void ResetForType(uint8_t) override {}
    void LoadConfig() override {}
  };
  Fixture f(int(state.range(0)), 0);
  Idle idle(f.ctx);
  const int size = f.ctx.ConfigImageSize;
  for (auto _ : state) benchmark::DoNotOptimize(ParseImage(f.ctx, idle, size, QStringLiteral("bench.cfg")));
  state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(BM_CheckSum)->Unit(benchmark::kMicrosecond);
// Arguments: payload bytes per port, signal names per port.
BENCHMARK(BM_Build)->Args({4096, 0})->Args({256, 0})->Args({64, 64})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Args({4096, 0})->Args({256, 0})->Args({64, 64})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseChecksOnly)->Arg(4096)->Arg(256)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
