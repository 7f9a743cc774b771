// Program start to the mapped main window, beside a bare QMainWindow of the
// same size and title (bench_bare_window) started the same way: each run
// spawns the program in a fresh folder holding a "Velto.ini" for the UDP link
// (so the start-up link test shows no box), watches the X server for the map
// of a top-level window of that process with the main window's title, then
// kills the process. The goal is at most 1.5 times the bare window: see the
// ratio of StartPairs, the median over pairs started in turn.
//
//   bench_startup                    both, under an X server of its own (Xvfb)
//   bench_startup --run velto|bare   one start on $DISPLAY, then exit: for
//                                    timing whole processes from outside
// VELTO_STARTUP_BINARY, when set, names another build of the program to start.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string Title = "Конфигуратор контроллера ВЕЛТО.  IP=127.0.0.1";

// A program folder of its own: the program, and its settings for the UDP link.
struct Folder {
  fs::path dir;
  explicit Folder(const std::string& binary) {
    char name[] = "/tmp/velto-startup-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    dir = name;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    // The program's folder is where its file lies: a link, or a copy across file systems.
    std::error_code ec;
    fs::create_hard_link(binary, dir / "prog", ec);
    if (ec) fs::copy_file(binary, dir / "prog", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "Velto.ini") << "[Link]\r\nMode=1\r\nDestIP=127.0.0.1\r\n";
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

class Display {
public:
  explicit Display(const std::string& name) {
    conn_ = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    if (!conn_ || xcb_connection_has_error(conn_)) {
      ok_ = false;
      return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    pidAtom_ = atom("_NET_WM_PID");
    nameAtom_ = atom("_NET_WM_NAME");
    utf8Atom_ = atom("UTF8_STRING");
    xcb_flush(conn_);
  }
  ~Display() {
    if (conn_) xcb_disconnect(conn_);
  }
  bool ok() const { return ok_; }

  // Waits until a top-level window of pid with the main title is mapped.
  bool waitForMap(pid_t pid, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
        const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const xcb_window_t w = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
        std::free(e);
        if (mapped && property(w, pidAtom_, XCB_ATOM_CARDINAL) == std::string(reinterpret_cast<const char*>(&pid), 4) &&
            property(w, nameAtom_, utf8Atom_) == Title)
          return true;
      }
      if (xcb_connection_has_error(conn_)) return false;
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return false;
  }

private:
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }
  std::string property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto* r = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, prop, type, 0, 1024), nullptr);
    std::string out;
    if (r) out.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return out;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0, nameAtom_ = 0, utf8Atom_ = 0;
  bool ok_ = true;
};

// One start: the time from spawning the program to the map of its main window.
double startOnce(const Folder& folder, Display& display, const std::string& displayName) {
  const std::string prog = (folder.dir / "prog").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        v.rfind("HOME=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("DISPLAY=" + displayName);
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("XDG_RUNTIME_DIR=" + (folder.dir / "run").string());
  env.push_back("HOME=" + folder.dir.string());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string arg0 = prog;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.dir.c_str());
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const bool mapped = display.waitForMap(pid, 20000);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return mapped ? seconds : -1;
}

// An X server of our own, for the runs inside this program.
struct OwnServer {
  pid_t pid = 0;
  std::string name;
  OwnServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::string a0 = "Xvfb", a1 = "-displayfd", a2 = fd, a3 = "-screen", a4 = "0", a5 = "1280x1024x24", a6 = "-nolisten",
                a7 = "tcp";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data(), a7.data(), nullptr};
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0) pid = 0;
    close(fds[1]);
    char buf[32] = {};
    const ssize_t n = pid ? read(fds[0], buf, sizeof buf - 1) : 0;
    close(fds[0]);
    if (n > 0) name = ":" + std::string(buf, size_t(n - (buf[n - 1] == '\n' ? 1 : 0)));
  }
  ~OwnServer() {
    if (!pid) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

std::string ServerName() {
  static OwnServer server;
  return server.name;
}

void RunStarts(benchmark::State& state, const char* binary) {
  const std::string name = ServerName();
  if (name.empty()) {
    state.SkipWithError("no X server (Xvfb) could be started");
    return;
  }
  Folder folder(binary);
  Display display(name);
  if (!display.ok()) {
    state.SkipWithError("cannot connect to the X server");
    return;
  }
  for (auto _ : state) {
    const double s = startOnce(folder, display, name);
    if (s < 0) {
      state.SkipWithError("the main window was not mapped");
      return;
    }
    state.SetIterationTime(s);
  }
}

const char* VeltoBinary() {
  const char* other = std::getenv("VELTO_STARTUP_BINARY");
  return other && *other ? other : VELTO_BINARY;
}

void BM_StartVelto(benchmark::State& state) { RunStarts(state, VeltoBinary()); }
void BM_StartBareWindow(benchmark::State& state) { RunStarts(state, BARE_WINDOW_BINARY); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program and the bare window in turn, so that both see the same load:
// the medians of each and of the ratio pair by pair.
void BM_StartPairs(benchmark::State& state) {
  const std::string name = ServerName();
  if (name.empty()) {
    state.SkipWithError("no X server (Xvfb) could be started");
    return;
  }
  Folder velto(VeltoBinary()), bare(BARE_WINDOW_BINARY);
  Display display(name);
  if (!display.ok()) {
    state.SkipWithError("cannot connect to the X server");
    return;
  }
  std::vector<double> a, b, ratio;
  for (auto _ : state) {
    const double t = startOnce(velto, display, name);
    const double u = startOnce(bare, display, name);
    if (t < 0 || u < 0) {
      state.SkipWithError("a main window was not mapped");
      return;
    }
    a.push_back(t);
    b.push_back(u);
    ratio.push_back(t / u);
    state.SetIterationTime(t);
  }
  state.counters["velto_ms"] = 1000 * median(a);
  state.counters["bare_ms"] = 1000 * median(b);
  state.counters["ratio"] = median(ratio);
}

}  // namespace

BENCHMARK(BM_StartVelto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) {
    const bool velto = std::strcmp(argv[2], "velto") == 0;
    if (!velto && std::strcmp(argv[2], "bare") != 0) return 2;
    const char* display = std::getenv("DISPLAY");
    if (!display) return 2;
    Folder folder(velto ? VeltoBinary() : BARE_WINDOW_BINARY);
    Display d(display);
    if (!d.ok()) return 1;
    const double s = startOnce(folder, d, display);
    std::printf("%.1f ms\n", s * 1000);
    return s < 0 ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
