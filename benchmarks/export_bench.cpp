// The workstation's XML and INI exports of six full lists (8192 entries each,
// dotted names of 32 devices), beside writing as many bytes through the same
// safe-file helper.
#include "model/context.h"
#include "model/params.h"
#include "platform/inifile.h"
#include "platform/safefile.h"
#include "ports/signal_export.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Lists {
  // Lists are appended in kind order starting at pkTS, so kind k ends up at owned[k - 1]. The
  // indexing below relies on pkTS being 1 and on the kinds being consecutive.
  Lists() {
    for (int kind = pkTS; kind <= pkMTS; ++kind) {
      TParams* l = TParams::Create(kind, ctx, nullptr);
      for (int i = 0; i < TParams::MaxCount; ++i) {
        l->CreateEmptyParam(i);
        // Each device gets 256 consecutive rows, with eight devices to a port. Row 2345 gives port
        // 2 + 1 = 3, device 1 + 9 % 8 = 2 and parameter 41, hence "3_Порт.2_КП.Параметр 41".
        l->Items[size_t(i)]->Name =
            QStringLiteral("%1_Порт.%2_КП.Параметр %3").arg(2 + i / 2048).arg(1 + i / 256 % 8).arg(i % 256);
      }
      l->Count = TParams::MaxCount;
      owned.emplace_back(l);
    }
    source.Lists = {owned[pkTS - 1].get(),  owned[pkMTS - 1].get(), owned[pkTU - 1].get(),
                    owned[pkTI - 1].get(),  owned[pkTII - 1].get(), owned[pkTR - 1].get()};
  }
  // Declared first, so it exists before the lists created with it and is destroyed after them.
  ModelContext ctx;
  std::vector<std::unique_ptr<TParams>> owned;
  // Holds raw pointers into owned, in the exporter's order rather than kind order.
  WorkstationXmlSource source;
};

Lists& lists() {
  // Built on the first call, then shared by all four benchmarks.
  static Lists l;
  return l;
}

QTemporaryDir& folder() {
  static QTemporaryDir d;
  return d;
}

// Builds both outputs in memory once and caches their combined size, so repeated calls don't
// export again.
qint64 exportBytes() {
  static const qint64 n = [] {
    IniBuilder ini;
    FillSignalListIni(ini, lists().source.Lists, IecBaseAddresses{});
    return BuildWorkstationXml(lists().source).Bytes.size() + ini.toBytes().size();
  }();
  return n;
}

void BM_ExportXmlAndIni(benchmark::State& state) {
  const QString xml = folder().filePath(QStringLiteral("ws.xml"));
  const QString ini = folder().filePath(QStringLiteral("ws.ini"));
  for (auto _ : state) {
    const bool ok = safefile::write(xml, BuildWorkstationXml(lists().source).Bytes) &&
                    WriteSignalListIni(ini, lists().source.Lists, IecBaseAddresses{});
    if (!ok) state.SkipWithError("export failed");
  }
  // Evaluated after the loop, so the sizing export stays out of the measured time.
  state.SetBytesProcessed(state.iterations() * exportBytes());
}

// Sets no byte rate, because exportBytes() counts both files together.
void BM_ExportXml(benchmark::State& state) {
  const QString xml = folder().filePath(QStringLiteral("ws.xml"));
  for (auto _ : state)
    if (!safefile::write(xml, BuildWorkstationXml(lists().source).Bytes)) state.SkipWithError("export failed");
}

void BM_ExportIni(benchmark::State& state) {
  const QString ini = folder().filePath(QStringLiteral("ws.ini"));
  for (auto _ : state)
    if (!WriteSignalListIni(ini, lists().source.Lists, IecBaseAddresses{}))
      state.SkipWithError("export failed");
}

// The yardstick: the same number of bytes, ready in memory, in two files.
void BM_SafeWriteSameBytes(benchmark::State& state) {
  // Both outputs are serialised before the loop, leaving only the two writes timed. The gap to
  // BM_ExportXmlAndIni is roughly the cost of producing the text.
  IniBuilder ini;
  FillSignalListIni(ini, lists().source.Lists, IecBaseAddresses{});
  const QByteArray a = BuildWorkstationXml(lists().source).Bytes;
  const QByteArray b = ini.toBytes();
  const QString xml = folder().filePath(QStringLiteral("plain.xml"));
  const QString text = folder().filePath(QStringLiteral("plain.ini"));
  for (auto _ : state)
    if (!safefile::write(xml, a) || !safefile::write(text, b)) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * exportBytes());
}

BENCHMARK(BM_ExportXmlAndIni)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportIni)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
