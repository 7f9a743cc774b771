// The configuration transfer commands end to end, below the window: a
// near-maximal image (about 1 MiB) written to the simulated controller with
// Transfers::WriteFile and read back with Transfers::ReadFile over UDP
// loopback, logged in (163-byte write frames), the question answered "Да".
// Two figures, each beside its yardstick, both within 1.5 times it:
//   TransferWriteRead/settle_ms:0   the link alone, against BarePingPong
//                                   (as many exchanges);
//   TransferWriteRead/settle_ms:50  the commands as they run, with the real
//                                   settling pause before each transfer,
//                                   against BarePingPongAndPause (the same
//                                   exchanges plus that fixed pause, twice).
#include "model/image.h"
#include "shell/app_context.h"
#include "shell/transfers.h"
#include "support/controller_sim.h"
#include "support/recording_boxes.h"
#include "support/sample_root.h"
#include "udp_ping_pong.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString Name = QStringLiteral("Vel3307.cfg");

// Ports of 256-byte payloads until the records come close to the limit.
void fill(SampleRoot& root) {
  constexpr int payload = 256;
  constexpr int perPort = 8 + 9 + 9 + 73 + 8 + payload;
  const int count = (image::RecordsLimit - image::RecordsStart - 64) / perPort;
  for (int i = 0; i < count; ++i) {
    SampleRoot::Port p;
    p.type = uint8_t(101 + i % 30);
    p.number = uint8_t(2 + i % 7);
    p.name = QStringLiteral("Порт %1").arg(i);
    p.data.assign(size_t(payload), uint8_t(i * 7));
    root.ports.push_back(std::move(p));
  }
}

// The program's context with a near-maximal image in its buffer, and the controller.
struct Fixture {
  RecordingBoxes boxes;
  AppContext app{&boxes, QString()};
  SampleRoot root{app.model};
  ControllerSim sim;
  std::unique_ptr<Transfers> transfers;
  QByteArray image;
  QString error;

  Fixture() {
    fill(root);
    const QDateTime fixed(QDate(2025, 1, 1), QTime(12, 0, 0));
    if (!BuildImage(app.model, root, QStringLiteral("bench.cfg"), [fixed] { return fixed; })) {
      error = QStringLiteral("image not built");
      return;
    }
    image = QByteArray(reinterpret_cast<const char*>(app.model.image.data()), app.model.ConfigImageSize);
    if (!sim.listenUdp(QHostAddress::LocalHost, 0)) {
      error = QStringLiteral("cannot bind the simulator");
      return;
    }
    sim.users.insert(QStringLiteral("admin"), QStringLiteral("xyz"));
    LinkSettings& s = app.link.Settings();
    s.LinkMode = 1;
    s.SelfIP = {127, 0, 0, 1};
    s.DestIP = {127, 0, 0, 1};
    s.LocalPort = 0;
    s.RemotePort = sim.udpPort();
    app.link.SetAddressSource([] { return QList<IPv4>{{127, 0, 0, 1}}; });
    app.link.LoginName = QStringLiteral("admin");
    app.link.LinkPassword = QStringLiteral("xyz");
    app.link.LoggedIn = true;
    transfers = std::make_unique<Transfers>(app, [] { return false; });
  }
  int segments() const { return (int(image.size()) + Transfers::Segment - 1) / Transfers::Segment; }
  // Every segment both ways, and the find.
  int exchanges() const { return 2 * segments() + 1; }
};

int ImageExchanges() {
  static const int n = Fixture().exchanges();
  return n;
}

// Waits the way Transfers does before its first request: the events run meanwhile.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_TransferWriteRead(benchmark::State& state) {
  Fixture f;
  if (!f.error.isEmpty()) {
    state.SkipWithError(f.error.toStdString().c_str());
    return;
  }
  f.transfers->SettlingMs = int(state.range(0));
  const int size = int(f.image.size());
  for (auto _ : state) {
    f.boxes.answer(mrOk);
    if (f.transfers->WriteFile(size, Name) != Transfers::Result::Done) {
      state.SkipWithError(("write failed: " + f.boxes.errors().join('|')).toStdString().c_str());
      return;
    }
    std::fill_n(f.app.model.image.data(), size, uint8_t(0));
    int read = 0;
    if (!f.transfers->ReadFile(read, Name) || read != size ||
        QByteArray::fromRawData(reinterpret_cast<const char*>(f.app.model.image.data()), read) != f.image) {
      state.SkipWithError("read back differs");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * f.exchanges());
  state.SetBytesProcessed(state.iterations() * 2 * int64_t(size));
  state.counters["image_bytes"] = size;
  state.counters["exchanges"] = f.exchanges();
}

void BM_BarePingPong(benchmark::State& state) {
  RunBarePingPong(state, ImageExchanges());
  state.counters["exchanges"] = ImageExchanges();
}

// The write's exchanges and the read's, each behind the fixed pause.
void BM_BarePingPongAndPause(benchmark::State& state) {
  const int pause = Transfers::DefaultSettlingMs;
  const int write = ImageExchanges() / 2;
  RunBarePingPong(state, ImageExchanges(), [&](int i) {
    if (i == 0 || i == write) Settle(pause);
  });
  state.counters["exchanges"] = ImageExchanges();
  state.counters["pause_ms"] = 2 * pause;
}

}  // namespace

BENCHMARK(BM_TransferWriteRead)
    ->ArgName("settle_ms")
    ->Arg(0)
    ->Arg(Transfers::DefaultSettlingMs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BarePingPongAndPause)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
