// Open (F3) of a configuration in the real main window (the program's items,
// frames and panels, offscreen), beside loading the same file into the
// program's tree with no window at all. The window's share is what the tree
// reset and the frames cost on top of the load: see the ratio of the two
// medians. The file is made first, through the program's own items: every
// port number of the model in use, polling ports with stations, Modbus
// devices, I/O modules and a meter, two workstations and a ТС-2 port.
//   bench_open --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
// VELTO_OPEN_BENCH_FILE, when set, names another configuration file to open.
#include "app/app_items.h"
#include "app/ui/app_frames.h"
#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "devices/kp.h"
#include "model/image.h"
#include "model/tree.h"
#include "ports/port_pairs.h"
#include "shell/app_context.h"
#include "shell/main_commands.h"
#include "shell/ui/mainwindow.h"
#include "support/recording_boxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The configuration, built once in a folder of its own.
QString MakeConfiguration(const QString& path) {
  RecordingBoxes boxes;
  AppContext app(&boxes, QFileInfo(path).path() + QLatin1Char('/'));
  InitApp(app);
  TFrame1& tree = app.tree;
  DeviceServices::Of(tree).PickAddresses = [](DeviceAddressChoice& choice) {
    choice.Click(1);
    choice.Click(2);
    return true;
  };
  TreeNode* proc = app.model.tree.root()->firstChild();
  tree.SelectNode(proc->firstChild());
  tree.AddRTUClick(0);
  tree.AddRTUClick(0);
  // A port of the menu entry's tag with its own number, selected.
  auto port = [&](int tag, uint8_t number) -> TItem* {
    tree.AddPortClick(tag);
    TItem* p = app.model.CurrentItem;
    if (!p || p->Node != proc->lastChild()) return nullptr;
    p->Number = number;
    p->UpdateCaption();
    return p;
  };
  if (port(112, 2)) {
    tree.AddRTUClick(0);
    tree.AddRTUClick(0);
    for (int i = 1; i <= 2; ++i)
      if (auto* kp = dynamic_cast<TKP*>(proc->lastChild()->child(i)->data())) {
        kp->Number = uint8_t(i);
        kp->SignalCounts = {16, 4, 8, 2, 2, 1};
        kp->Rebuild();
      }
  }
  if (port(102, 3)) tree.AddRTUClick(0);
  if (port(125, 4)) {
    tree.AddRTUClick(221);
    tree.AddRTUClick(222);
  }
  if (port(106, 5)) tree.AddRTUClick(0);
  if (auto* ts2 = dynamic_cast<TPortPairs*>(port(132, 6))) {
    ts2->PairCount = 4;
    ts2->Rebuild();
  }
  port(101, 7);
  port(120, 8);
  tree.SelectNode(app.model.tree.root());
  if (!BuildImage(app.model, app.configRoot, QStringLiteral("bench.cfg")) || !WriteImageFile(app.model, path)) return {};
  return path;
}

QString BenchFile() {
  const QString chosen = qEnvironmentVariable("VELTO_OPEN_BENCH_FILE");
  if (!chosen.isEmpty()) return chosen;
  static QTemporaryDir dir;
  static const QString made = MakeConfiguration(dir.filePath(QStringLiteral("bench.cfg")));
  return made;
}

class SameFile : public IFileDialogs {
public:
  QString run(FileDialogId, const QString&) override { return BenchFile(); }
};

// A program folder whose settings choose the UDP link, so that the window's
// start-up link test opens no serial port.
struct Folder {
  Folder() {
    QFile ini(dir.filePath(QStringLiteral("Velto.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Link]\r\nMode=1\r\nDestIP=127.0.0.1\r\n");
  }
  QString path() const { return dir.path() + QLatin1Char('/'); }
  QTemporaryDir dir;
};

bool ReportBoxes(benchmark::State& state, const RecordingBoxes& boxes) {
  if (boxes.errors().isEmpty()) return true;
  state.SkipWithError(("the open reported: " + boxes.errors().join(QStringLiteral(" | ")).toStdString()).c_str());
  return false;
}

void BM_OpenInWindow(benchmark::State& state) {
  Folder folder;
  RecordingBoxes boxes;
  AppContext app(&boxes, folder.path());
  InitApp(app);
  TForm1 form(app, AppWindowAssembly());
  SameFile dialogs;
  form.setFileDialogs(dialogs);
  form.resize(1100, 760);
  form.show();
  QCoreApplication::processEvents();
  boxes.reset();
  for (auto _ : state) {
    if (BenchFile().isEmpty() || !form.commands().OpenClick()) {
      state.SkipWithError("the file did not open");
      return;
    }
    // The frames let go of their widgets once the event loop runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  state.counters["nodes"] = app.model.tree.nodeCount();
  ReportBoxes(state, boxes);
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond);

void BM_LoadAlone(benchmark::State& state) {
  Folder folder;
  RecordingBoxes boxes;
  AppContext app(&boxes, folder.path());
  InitApp(app);
  const QString path = BenchFile();
  for (auto _ : state) {
    if (path.isEmpty() || !OpenImageFile(app.model, app.configRoot, path)) {
      state.SkipWithError("the file did not open");
      return;
    }
  }
  state.counters["nodes"] = app.model.tree.nodeCount();
  ReportBoxes(state, boxes);
}
BENCHMARK(BM_LoadAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velto"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
