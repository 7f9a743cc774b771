// Polling ports with many remote stations: opening an image of 8 ports of
// 16, 64 and 128 stations (three one-signal lists each, so that the largest
// still fits the 1 MiB image), adding the stations one by one from the menu,
// and renumbering a port. The counters give the time per station, which must
// not grow with the number of stations.
//
// Before the timings the program reports resident memory from child
// processes of its own (--open <file>: open the 8 x 128 image; --six: build
// 8 x 128 stations with all six lists in memory), so that each figure holds
// nothing but that configuration.
#include "devices/device_items.h"
#include "devices/kp.h"
#include "devices/port_kp.h"
#include "model/context.h"
#include "model/image.h"
#include "ports/port_items.h"
#include "shell/configuration_root.h"
#include "shell/treeframe.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int Ports = 8;
const QDateTime Fixed(QDate(2025, 1, 1), QTime(12, 0, 0));

struct Config {
  Config() {
    RegisterShellItems(registry);
    RegisterPortItems(registry);
    RegisterDeviceItems(registry);
    frame.CreateTree();
  }
  TPortKP* addPort(int number) {
    frame.AddPortClick(TPortKP::Tag);
    auto* p = dynamic_cast<TPortKP*>(ctx.CurrentItem);
    // Eight ports need one number more than the model's range offers;
    // saving only refuses two ports with one number.
    p->SetPortNumber(uint8_t(number));
    return p;
  }
  static void addStations(TPortKP* p, int stations, bool withSignals) {
    for (int s = 0; s < stations; ++s) {
      p->AddDevice(0);
      auto* kp = dynamic_cast<TKP*>(p->Device(s + 1));
      kp->Number = uint8_t(s + 1);
      if (withSignals) kp->SignalCounts = {1, 1, 1, 0, 0, 0};
      kp->Rebuild();
    }
  }
  void fill(int stations, bool withSignals = true) {
    for (int i = 0; i < Ports; ++i) addStations(addPort(2 + i), stations, withSignals);
  }
  bool build() { return BuildImage(ctx, root, QStringLiteral("bench.cfg"), [] { return Fixed; }); }

  ModelContext ctx;
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  ShellConfigurationRoot root{frame};
};

long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
  return -1;
}

void BM_OpenImage(benchmark::State& state) {
  const int stations = int(state.range(0));
  Config c;
  c.fill(stations);
  if (!c.build()) {
    state.SkipWithError("the image was not built");
    return;
  }
  const int size = c.ctx.ConfigImageSize;
  for (auto _ : state) {
    if (!ParseImage(c.ctx, c.root, size, QStringLiteral("bench.cfg"))) state.SkipWithError("the image did not open");
  }
  const double devices = Ports * stations;
  state.counters["image_bytes"] = size;
  state.counters["per_station"] = benchmark::Counter(devices, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_AddStations(benchmark::State& state) {
  const int stations = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Config>();
    std::vector<TPortKP*> ports;
    for (int i = 0; i < Ports; ++i) ports.push_back(c->addPort(2 + i));
    state.ResumeTiming();
    for (TPortKP* p : ports) {
      c->frame.SelectNode(p->Node);
      for (int s = 0; s < stations; ++s) p->AddDevice(0);
    }
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
  state.counters["per_station"] = benchmark::Counter(Ports * stations, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void BM_RenumberPort(benchmark::State& state) {
  const int stations = int(state.range(0));
  Config c;
  c.fill(stations);
  TreeNode* proc = c.ctx.tree.root()->firstChild();
  TPortKP* p = nullptr;
  for (int i = 0; i < proc->count() && !p; ++i) p = dynamic_cast<TPortKP*>(proc->child(i)->data());
  int n = 0;
  for (auto _ : state) p->SetPortNumber(uint8_t(20 + (n++ & 1)));
  state.counters["per_station"] = benchmark::Counter(stations, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

BENCHMARK(BM_OpenImage)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddStations)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenumberPort)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// The child: opens the image and reports the resident memory before and after.
int openAndReport(const QString& path) {
  const long before = statusKb("VmRSS:");
  Config c;
  const int size = ReadImageFile(c.ctx, path);
  if (size <= 0 || !ParseImage(c.ctx, c.root, size, path)) return 1;
  std::printf("%ld %ld\n", before, statusKb("VmRSS:"));
  return 0;
}

// The child: as many stations with all six lists (more than an image
// holds), built in memory: what the lists cost.
int buildSixAndReport() {
  const long before = statusKb("VmRSS:");
  Config c;
  for (int i = 0; i < Ports; ++i) {
    TPortKP* p = c.addPort(2 + i);
    for (int s = 0; s < 128; ++s) {
      p->AddDevice(0);
      auto* kp = dynamic_cast<TKP*>(p->Device(s + 1));
      kp->SignalCounts = {1, 1, 1, 1, 1, 1};
      kp->Rebuild();
    }
  }
  std::printf("%ld %ld\n", before, statusKb("VmRSS:"));
  return 0;
}

// Runs this program with args and returns the two figures it prints, in MiB.
bool child(const char* self, const QStringList& args, double& before, double& after) {
  QProcess p;
  p.start(QString::fromLocal8Bit(self), args);
  p.waitForFinished(120000);
  const QList<QByteArray> kb = p.readAllStandardOutput().trimmed().split(' ');
  if (p.exitCode() != 0 || kb.size() != 2) return false;
  before = kb[0].toLong() / 1024.0;
  after = kb[1].toLong() / 1024.0;
  return true;
}

void reportMemory(const char* self) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("8x128.cfg"));
  {
    Config c;
    c.fill(128);
    if (!c.build() || !WriteImageFile(c.ctx, path)) {
      std::printf("memory: the 8 x 128 image was not written\n");
      return;
    }
    std::printf("image of 8 ports x 128 stations: %d bytes\n", c.ctx.ConfigImageSize);
  }
  double before = 0, after = 0;
  if (child(self, {QStringLiteral("--open"), path}, before, after))
    std::printf("resident memory after opening it: %.1f MiB (%.1f MiB before opening)\n", after, before);
  else
    std::printf("memory: the child did not open the image\n");
  if (child(self, {QStringLiteral("--six")}, before, after))
    std::printf("8 x 128 stations with six lists each, built in memory: %.1f MiB (%.1f MiB before)\n", after, before);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && qstrcmp(argv[1], "--open") == 0) return openAndReport(QString::fromLocal8Bit(argv[2]));
  if (argc == 2 && qstrcmp(argv[1], "--six") == 0) return buildSixAndReport();
  reportMemory(argv[0]);
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
