// Building and parsing a near-maximal image (about 1 MiB) through the
// program's own configuration root (the controller item with the model's
// boards and ports, the tree, the storage), beside a bare checksum pass over
// the same bytes. Polling ports fill the image with devices that write what
// a field device writes: place, number, settings, a register table and, in
// the named case, their own ТС and ТИ lists with a name per signal.
//
// The goal is a build and a parse within 5 times one checksum pass. On a busy
// machine compare medians of interleaved repetitions:
//   image_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
#include "app/app_items.h"
#include "model/context.h"
#include "model/image.h"
#include "model/params.h"
#include "model/tree.h"
#include "shell/app_context.h"
#include "shell/treeframe.h"
#include "support/recording_boxes.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int PortTag = 112;
constexpr uint16_t DeviceTag = 230;
constexpr int Ports = 16;
const QDateTime Fixed(QDate(2025, 1, 1), QTime(12, 0, 0));

// What a polling device stores; tableBytes of register table, and own lists
// of tsRows and tiRows named signals.
struct DeviceShape {
  int tableBytes = 0;
  int tsRows = 0;
  int tiRows = 0;
};

class BenchDevice : public TPort {
public:
  BenchDevice(ModelContext& ctx, TreeNode* node, const DeviceShape& shape, uint8_t number) : TPort(ctx, node) {
    Number = number;
    Name = QStringLiteral("Устройство");
    Table.assign(size_t(shape.tableBytes), 0);
    if (!node) return;
    node->setText(Name);
    if (shape.tsRows == 0 && shape.tiRows == 0) return;
    const QString prefix = QStringLiteral("%1_Порт.КП%2").arg(number % 7 + 2).arg(number);
    auto list = [&](int kind, int rows) -> TParams* {
      if (rows == 0) return nullptr;
      TParams* l = TParams::Create(kind, ctx, ctx.tree.addChild(node));
      l->Owner = this;
      l->SetCount(rows, prefix);
      return l;
    };
    TS = list(pkTS, shape.tsRows);
    TI = list(pkTI, shape.tiRows);
  }

  QString Place;
  uint8_t Protocol = 1, Retries = 3, Flags = 0, Mode = 0;
  uint16_t Timeout = 500, Period = 1000;
  uint32_t Address = 0;
  uint8_t Block[6] = {};
  std::vector<uint8_t> Table;
  TParams* TS = nullptr;
  TParams* TI = nullptr;

  void SaveConfig() override {
    TConfig& c = ctx().config;
    const int start = c.BeginItem(DeviceTag, Version);
    c.WriteString(77, Place);
    c.Write<uint8_t>(1, Number);
    c.Write<uint8_t>(2, Protocol);
    c.Write<uint8_t>(3, Retries);
    c.Write<uint8_t>(4, Flags);
    c.Write<uint8_t>(5, Mode);
    c.Write<uint16_t>(6, Timeout);
    c.Write<uint16_t>(7, Period);
    c.Write<uint32_t>(8, Address);
    c.WriteField(9, sizeof Block, Block);
    if (!Table.empty()) c.WriteField(40, uint32_t(Table.size()), Table.data());
    if (TS) TS->SaveConfig();
    if (TI) TI->SaveConfig();
    c.EndGroup(start);
  }
  void LoadConfig() override {
    TConfig& c = ctx().config;
    if (!c.CheckVersion(Name)) return;
    c.FindString(77, Place);
    c.Find<uint8_t>(1, Number);
    c.Find<uint8_t>(2, Protocol);
    c.Find<uint8_t>(3, Retries);
    c.Find<uint8_t>(4, Flags);
    c.Find<uint8_t>(5, Mode);
    c.Find<uint16_t>(6, Timeout);
    c.Find<uint16_t>(7, Period);
    c.Find<uint32_t>(8, Address);
    c.FindField(9, sizeof Block, Block);
    c.FindField(40, uint32_t(Table.size()), Table.data());
    if (TS) TS->LoadConfig();
    if (TI) TI->LoadConfig();
  }
  void CollectParams(ParamLists& lists) override {
    if (TS && lists.TS) TS->AppendTo(*lists.TS);
    if (TI && lists.TI) TI->AppendTo(*lists.TI);
  }
};

// A polling port: its number, the device count, then the devices' groups.
class BenchPort : public TPort {
public:
  BenchPort(ModelContext& ctx, TreeNode* node, const DeviceShape& shape) : TPort(ctx, node), shape_(shape) {
    Name = QStringLiteral("Порт опроса");
    // Polls over the controller's network: like the IP port, it runs on the processor.
    LinkedBlock = ctx.CurrentBoard;
    if (node) node->setText(Name);
  }
  ~BenchPort() override { LinkedBlock = nullptr; }  // the processor never links back
  std::vector<BenchDevice*> Devices;

  BenchDevice* addDevice(uint8_t number) {
    auto* d = new BenchDevice(ctx(), ctx().tree.addChild(Node), shape_, number);
    Devices.push_back(d);
    return d;
  }
  void SaveConfig() override {
    TConfig& c = ctx().config;
    const int start = c.BeginItem(uint16_t(TypeId), Version);
    c.WriteString(77, Name);
    c.Write<uint8_t>(1, Number);
    c.Write<uint16_t>(20, uint16_t(Devices.size()));
    for (BenchDevice* d : Devices) d->SaveConfig();
    c.EndGroup(start);
  }
  void LoadConfig() override {
    TConfig& c = ctx().config;
    if (!c.CheckVersion(Name)) return;
    c.FindString(77, Name);
    c.Find<uint8_t>(1, Number);
    uint16_t count = 0;
    c.Find<uint16_t>(20, count);
    for (int i = 0; i < count; ++i) {
      if (c.NextGroup() != DeviceTag) break;
      addDevice(uint8_t(i + 1))->LoadConfig();
    }
  }
  void CollectParams(ParamLists& lists) override {
    for (BenchDevice* d : Devices) d->CollectParams(lists);
  }

private:
  DeviceShape shape_;
};

// The program's context with the model's default tree and Ports polling
// ports, filled with devices until the image comes close to its limit.
struct Fixture {
  RecordingBoxes boxes;
  AppContext app{&boxes, QString()};
  DeviceShape shape;

  explicit Fixture(DeviceShape s) : shape(s) {
    InitApp(app);
    // The devices' port stands in the place of whatever the program registers for its tag.
    app.registry.addPort(PortTag, [this](TFrame1& f, TreeNode* node, int) -> TItem* {
      return new BenchPort(f.ctx(), node, shape);
    });
    std::vector<BenchPort*> ports;
    for (int i = 0; i < Ports; ++i) {
      app.tree.PendingTag = PortTag;
      auto* p = static_cast<BenchPort*>(app.tree.AddPort());
      p->Number = uint8_t(2 + i);
      ports.push_back(p);
    }
    // Two devices of this shape, built alone, give the count that fits.
    int i = 0;
    auto add = [&] {
      BenchPort* p = ports[size_t(i % Ports)];
      dress(*p->addDevice(uint8_t(p->Devices.size() + 1)), i++);
    };
    add();
    build();
    const int one = app.model.ConfigImageSize;
    add();
    build();
    const int perDevice = std::max(app.model.ConfigImageSize - one, 16);
    const int devices = (image::RecordsLimit - one - 2048) / perDevice;
    while (i < devices) add();
    app.tree.RebuildStorage();
    build();
  }
  static void dress(BenchDevice& d, int i) {
    d.Place = QStringLiteral("Шкаф %1, ячейка %2").arg(i / 40).arg(i % 40);
    d.Address = uint32_t(i) * 2654435761u;
    for (size_t k = 0; k < d.Table.size(); ++k) d.Table[k] = uint8_t(i + int(k));
    if (d.TS)
      for (int r = 0; r < d.TS->Count; ++r) d.TS->Row(r)->Name = QStringLiteral("КП%1.Дверь %2").arg(i).arg(r);
    if (d.TI)
      for (int r = 0; r < d.TI->Count; ++r) {
        d.TI->Row(r)->Name = QStringLiteral("КП%1.Ток фазы %2").arg(i).arg(r);
        d.TI->Row(r)->Gain = 0.5f + float(r);
      }
  }
  // Why the image is not usable: every message shown so far.
  std::string complaints() const { return boxes.errors().join(QLatin1Char('|')).toStdString(); }
  bool build() {
    return BuildImage(app.model, app.configRoot, QStringLiteral("bench.cfg"), [] { return Fixed; });
  }
  bool parse() { return ParseImage(app.model, app.configRoot, app.model.ConfigImageSize, QStringLiteral("bench.cfg")); }
  int size() const { return app.model.ConfigImageSize; }
};

// Arguments: register table bytes, named ТС rows and named ТИ rows per device.
DeviceShape shapeOf(const benchmark::State& state) {
  return {int(state.range(0)), int(state.range(1)), int(state.range(2))};
}

void BM_CheckSum(benchmark::State& state) {
  Fixture f({128, 0, 0});
  for (auto _ : state) benchmark::DoNotOptimize(CalcCheckSum(f.app.model.image.data(), f.size(), 0));
  state.SetBytesProcessed(state.iterations() * f.size());
  state.counters["image_bytes"] = f.size();
}

void BM_Build(benchmark::State& state) {
  Fixture f(shapeOf(state));
  if (!f.build() || !f.boxes.errors().isEmpty()) {
    state.SkipWithError(("image not built: " + f.complaints()).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.build());
  state.SetBytesProcessed(state.iterations() * f.size());
  state.counters["image_bytes"] = f.size();
}

void BM_Parse(benchmark::State& state) {
  Fixture f(shapeOf(state));
  if (!f.parse() || !f.boxes.errors().isEmpty()) {
    state.SkipWithError(("image not parsed: " + f.complaints()).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(f.parse());
  state.SetBytesProcessed(state.iterations() * f.size());
  state.counters["image_bytes"] = f.size();
}

}  // namespace

BENCHMARK(BM_CheckSum)->Unit(benchmark::kMicrosecond);
// A device group of 256 bytes (a 67-byte register table); then 64 named signals per device.
BENCHMARK(BM_Build)->Args({67, 0, 0})->Args({64, 32, 32})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Args({67, 0, 0})->Args({64, 32, 32})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
