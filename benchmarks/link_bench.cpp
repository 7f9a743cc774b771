// A 1 MiB file written to and read back from the simulated controller over
// UDP loopback in 128-byte segments, next to a bare ping-pong of as many
// 163-byte datagrams between two sockets driven the same way.
#include "link/controller_link.h"
#include "model/boxes.h"
#include "support/controller_sim.h"
#include "support/sim_link.h"
#include "support/link_transfer.h"
#include "udp_ping_pong.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int FileSize = 1 << 20;
constexpr int Segments = FileSize / 128;
constexpr int Exchanges = 2 * Segments + 1;  // every segment both ways, and the find

void BM_FileRoundTrip(benchmark::State& state) {
  ControllerSim sim;
  if (!sim.listenUdp(QHostAddress::LocalHost, 0)) {
    state.SkipWithError("cannot bind the simulator");
    return;
  }
  sim.users.insert(QStringLiteral("admin"), QStringLiteral("xyz"));
  Boxes boxes(nullptr, QStringLiteral("Velto"));
  ControllerLink link(boxes);
  ConnectLinkToSim(link, sim, 2000);
  if (!link.OpenControllerLink()) {
    state.SkipWithError("cannot open the link");
    return;
  }
  link.LoginName = QStringLiteral("admin");
  link.LinkPassword = QStringLiteral("xyz");  // 163-byte write frames
  QByteArray data(FileSize, '\0');
  for (int i = 0; i < FileSize; ++i) data[i] = char(i * 31 + (i >> 9));
  for (auto _ : state) {
    if (!WriteWholeFile(link, QStringLiteral("Vel3307.cfg"), data)) state.SkipWithError("write failed");
    const auto back = ReadWholeFile(link, QStringLiteral("Vel3307.cfg"));
    if (!back || *back != data) state.SkipWithError("read back differs");
  }
  state.SetItemsProcessed(state.iterations() * Exchanges);
  state.SetBytesProcessed(state.iterations() * 2 * int64_t(FileSize));
}

void BM_BarePingPong(benchmark::State& state) { RunBarePingPong(state, Exchanges); }

}  // namespace

BENCHMARK(BM_FileRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BarePingPong)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
