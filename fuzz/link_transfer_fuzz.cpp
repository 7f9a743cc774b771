// Whole-file transfers through the real transports and the link against a
// controller whose every reply the input schedules: on time (over the
// serial line in chunks closer than the silence that ends a reply), lost
// with or without its request, late (after its try's time-out, within one
// more), damaged, cut short, with a copy behind it, or a refusal. The UDP
// transport reads a loopback socket, the serial one a pseudo-terminal; all
// waits run on a clock of the target's own, so a time-out costs nothing and
// every run is reproducible.
//
// The oracle: a read either ends with exactly the controller's file or fails
// with a message (a find that got no answer is the caller's to report), and
// a write that ends well has left exactly the file on the controller.
//
// Input: byte 0 picks the line (bit 0), a write (bit 1) and a login (bit 2);
// bytes 1-2 the file size (at most six segments), byte 3 the seed of its
// bytes; the rest is read two bytes per request: what becomes of its reply,
// and a delay or where the reply is cut.
#include "link/controller_link.h"
#include "link/frame.h"
#include "link/link_clock.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"
#include "model/boxes.h"
#include "platform/codec.h"
#include "support/link_transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int TimeoutMs = 40;  // both lines' reply time-out
constexpr int SilenceMs = 5;   // the serial line's end of a reply
const QString kFile = QStringLiteral("Auto.shm");

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "link_transfer: %s\n", what);
  std::abort();
}

// Virtual milliseconds: timers and the controller's deliveries in the order
// of their times (then of their scheduling), one per turn of the event loop.
class VirtualClock final : public LinkClock {
public:
  VirtualClock() {
    kick_.setSingleShot(true);
    QObject::connect(&kick_, &QTimer::timeout, [this] { advance(); });
  }
  qint64 nowMs() const override { return now_; }
  void start(LinkTimer* timer, int ms) override {
    stop(timer);
    timers_[timer] = events_.emplace(Key{now_ + ms, seq_++}, Event{timer, {}}).first;
    arm();
  }
  void stop(LinkTimer* timer) override {
    const auto it = timers_.find(timer);
    if (it == timers_.end()) return;
    events_.erase(it->second);
    timers_.erase(it);
  }
  void at(qint64 ms, std::function<void()> action) {
    events_.emplace(Key{now_ + ms, seq_++}, Event{nullptr, std::move(action)});
    arm();
  }
  // Drops the deliveries still to come; timers stay.
  void forgetDeliveries() {
    for (auto it = events_.begin(); it != events_.end();) it = it->second.timer ? std::next(it) : events_.erase(it);
  }

private:
  struct Key {
    qint64 at;
    quint64 seq;
    bool operator<(const Key& o) const { return at != o.at ? at < o.at : seq < o.seq; }
  };
  struct Event {
    LinkTimer* timer;
    std::function<void()> action;
  };
  using Events = std::map<Key, Event>;

  void arm() {
    if (!advancing_ && !kick_.isActive() && !events_.empty()) kick_.start(0);
  }
  void advance() {
    if (advancing_ || events_.empty()) return;
    advancing_ = true;
    const auto first = events_.begin();
    now_ = std::max(now_, first->first.at);
    Event e = std::move(first->second);
    events_.erase(first);
    if (e.timer) {
      timers_.erase(e.timer);
      e.timer->fire();
    } else {
      e.action();
    }
    advancing_ = false;
    arm();
  }

  qint64 now_ = 0;
  quint64 seq_ = 0;
  Events events_;
  std::map<LinkTimer*, Events::iterator> timers_;
  QTimer kick_;
  bool advancing_ = false;
};

VirtualClock* gClock = nullptr;

using RequestSink = std::function<void(const QByteArray&)>;

// Runs the event loop until `done`, for a bounded real time.
template <typename Done>
void settle(Done&& done, const char* what, std::function<void()> tell = {}) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 5000) {
      if (tell) tell();
      fail(what);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

// The real UDP transport; the controller sees each request as it goes out
// and knows which of its datagrams the transport has taken in.
class FuzzUdp final : public UdpTransport {
public:
  RequestSink onSend;
  int consumed = 0;
  FuzzUdp() {
    connect(this, &LinkTransport::replyReceived, [this] { ++consumed; });
    connect(this, &LinkTransport::unaskedReceived, [this] { ++consumed; });
  }
  bool send(const uint8_t* data, int count) override {
    const bool ok = UdpTransport::send(data, count);
    if (ok && onSend) onSend(QByteArray(reinterpret_cast<const char*>(data), count));
    return ok;
  }
  QList<QByteArray> drain() override {
    QList<QByteArray> stale = UdpTransport::drain();
    consumed += int(stale.size());
    return stale;
  }
  // Kept open from one input to the next.
  void close() override { cancelRead(); }
};

class FuzzSerial final : public SerialTransport {
public:
  RequestSink onSend;
  bool send(const uint8_t* data, int count) override {
    const bool ok = SerialTransport::send(data, count);
    if (ok && onSend) onSend(QByteArray(reinterpret_cast<const char*>(data), count));
    return ok;
  }
  void close() override { cancelRead(); }
};

int pendingInput(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) fail("FIONREAD");
  return n;
}

void discardAll(int fd) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
}

// Both lines, opened once.
struct Lines {
  int udpFd = -1;  // the controller's socket
  sockaddr_in udpPeer{};
  FuzzUdp udp;
  int delivered = 0;  // datagrams sent to udp
  int master = -1, slave = -1;
  FuzzSerial serial;

  Lines() {
    udpFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (udpFd < 0 || ::bind(udpFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail("controller socket");
    socklen_t len = sizeof a;
    ::getsockname(udpFd, reinterpret_cast<sockaddr*>(&a), &len);
    QString why;
    if (!udp.open({127, 0, 0, 1}, 0, {127, 0, 0, 1}, ntohs(a.sin_port), TimeoutMs, &why)) fail("udp transport");
    udpPeer.sin_family = AF_INET;
    udpPeer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    udpPeer.sin_port = htons(udp.localPort());

    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
    termios raw;
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    LinkSettings s;
    s.ComTimeouts.ReadInterval = SilenceMs;
    s.ComTimeouts.ReadTotalMultiplier = 0;
    s.ComTimeouts.ReadTotalConstant = TimeoutMs;
    if (!serial.open(QString::fromLocal8Bit(::ttyname(slave)), s, &why)) fail("serial transport");
    udp.setClock(gClock);
    serial.setClock(gClock);
  }

  // The controller's bytes reach the transport, and it has taken them in,
  // before anything else happens.
  void toUdp(const QByteArray& bytes, int copies) {
    for (int i = 0; i < copies; ++i) {
      ssize_t sent;
      do {
        sent = ::sendto(udpFd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&udpPeer),
                        sizeof udpPeer);
      } while (sent < 0 && errno == EINTR);  // the fuzzer's own alarms
      if (sent != bytes.size()) fail("sendto");
      ++delivered;
    }
    settle([this] { return udp.consumed >= delivered; }, "udp datagram not taken", [this] {
      std::fprintf(stderr, "delivered %d consumed %d\n", delivered, udp.consumed);
    });
  }
  void toSerial(const QByteArray& bytes) {
    ssize_t w;
    do {
      w = ::write(master, bytes.constData(), size_t(bytes.size()));
    } while (w < 0 && errno == EINTR);
    if (w != bytes.size()) fail("pty write");
    QElapsedTimer t;
    t.start();
    while (pendingInput(slave) < bytes.size()) {
      if (t.elapsed() > 5000) fail("pty bytes not through");
      pollfd p{slave, POLLIN, 0};
      ::poll(&p, 1, 1);
    }
    settle([this] { return pendingInput(slave) == 0; }, "serial bytes not taken");
    discardAll(master);  // the requests, which the controller reads from onSend
  }
  // Everything delivered is taken in, and nothing is left over for the next input.
  void reset() {
    (void)udp.drain();
    settle([this] { return udp.consumed >= delivered; }, "udp reset");
    (void)serial.drain();
    discardAll(master);
    char scrap[256];
    for (;;) {
      const ssize_t n = ::recv(udpFd, scrap, sizeof scrap, 0);
      if (n >= 0 || errno == EINTR) continue;
      break;
    }
  }
};

struct Input {
  const uint8_t* p;
  size_t left;
  uint8_t next() {
    if (left == 0) return 0;
    --left;
    return *p++;
  }
};

QByteArray frameOf(const QByteArray& body) {
  QByteArray f(1, char(body.size()));
  f += body;
  f += char(FrameSum(reinterpret_cast<const uint8_t*>(f.constData())));
  return f;
}

uint8_t at(const QByteArray& f, int i) { return i < f.size() ? uint8_t(f[i]) : 0; }
uint32_t u32(const QByteArray& f, int i) {
  return uint32_t(at(f, i)) | uint32_t(at(f, i + 1)) << 8 | uint32_t(at(f, i + 2)) << 16 | uint32_t(at(f, i + 3)) << 24;
}
void put16(QByteArray& f, int i, uint16_t v) {
  f[i] = char(v);
  f[i + 1] = char(v >> 8);
}
QString nameAt(const QByteArray& f, int lengthAt) {
  const int len = std::min<int>(at(f, lengthAt), 12);
  return cp1251::decode(f.constData() + lengthAt + 1, std::min<qsizetype>(len, f.size() - lengthAt - 1));
}

// The controller: the file it serves, the file being written to it.
class Controller {
public:
  Controller(Lines& lines, bool serial, Input& in, QByteArray file)
      : lines_(lines), serial_(serial), in_(in), file_(std::move(file)) {}

  QByteArray stored;  // the written file, once its last segment came
  bool storedAny = false;

  void onRequest(const QByteArray& q) {
    const uint8_t fate = in_.next() % 9;
    const uint8_t arg = in_.next();
    // 0-2 on time; 3 request lost; 4 reply lost; 5 late; 6 damaged; 7 cut short; 8 twice or refused.
    if (fate == 3) return;
    uint16_t forced = 0;
    if (fate == 8 && (arg & 1)) forced = 5;  // "Ошибка доступа."
    const QByteArray reply = frameOf(answer(q, forced));
    const uint8_t command = at(q, 1);
    switch (fate) {
      case 4:
        return;
      case 5:
        // Late, and whole (chunks and the silence after them included)
        // within one more time-out.
        send(reply, TimeoutMs + 1 + arg % (TimeoutMs - 2 * (SilenceMs - 1) - SilenceMs - 2), arg, command);
        return;
      case 6: {
        QByteArray bad = reply;
        bad[bad.size() - 1] = char(bad.back() + 1 + arg % 255);
        send(bad, arg % (TimeoutMs / 2), 0, -1);
        return;
      }
      case 7:
        send(reply.left(1 + arg % (reply.size() - 1)), arg % (TimeoutMs / 2), 0, -1);
        return;
      case 8:
        // A reply twice: the copy comes with it (one that came only inside
        // the next request's wait could not be told from that one's answer),
        // and while no other reply of its command is on the way (a copy could
        // otherwise pass for that one, which would then come unexpected).
        if (!(arg & 1) && onTheWay_[command] == 0) {
          send(reply, (arg >> 1) % (TimeoutMs / 2), 0, command, 2);
          return;
        }
        [[fallthrough]];
      default:
        send(reply, arg % (TimeoutMs / 2), arg >> 4, command);
    }
  }

private:
  // Delivers at `delay`, over the serial line in up to three chunks; a
  // whole reply of `command` (-1: a damaged one) is on the way until then.
  void send(const QByteArray& bytes, int delay, uint8_t split, int command, int copies = 1) {
    if (command >= 0) ++onTheWay_[command];
    const auto arrived = [this, command] {
      if (command >= 0) --onTheWay_[command];
    };
    if (!serial_) {
      gClock->at(delay, [this, bytes, copies, arrived] {
        lines_.toUdp(bytes, copies);
        arrived();
      });
      return;
    }
    if (copies > 1) {
      gClock->at(delay, [this, bytes, arrived] {
        lines_.toSerial(bytes + bytes);
        arrived();
      });
      return;
    }
    const int chunks = 1 + split % 3;
    int from = 0;
    for (int c = 0; c < chunks; ++c) {
      const int to = c + 1 == chunks ? int(bytes.size()) : from + (int(bytes.size()) - from) / 2;
      if (to <= from) continue;
      const QByteArray part = bytes.mid(from, to - from);
      const bool last = to == bytes.size();
      gClock->at(delay + c * (SilenceMs - 1) * ((split >> 2) & 1), [this, part, last, arrived] {
        lines_.toSerial(part);
        if (last) arrived();
      });
      from = to;
    }
  }

  QByteArray answer(const QByteArray& q, uint16_t forced) {
    const uint8_t command = at(q, 1);
    QByteArray r;
    switch (command) {
      case cmd::FindFile: {
        r = QByteArray(34, 0);
        r[1] = char(at(q, 2));
        const bool found = nameAt(q, 48) == kFile;
        put16(r, 2, forced ? forced : found ? 0 : 18);
        const uint32_t size = found ? uint32_t(file_.size()) : 0;
        for (int i = 0; i < 4; ++i) r[30 + i] = char(size >> (8 * i));
        break;
      }
      case cmd::ReadSegment: {
        const uint32_t offset = u32(q, 2);
        const uint8_t size = at(q, 10);
        const QByteArray data = offset < uint32_t(file_.size()) ? file_.mid(offset, size) : QByteArray();
        r = QByteArray(4, 0);
        put16(r, 1, forced);
        r[3] = char(forced ? 0 : data.size());
        if (!forced) r += data;
        break;
      }
      case cmd::WriteSegment: {
        const uint32_t offset = u32(q, 15);
        const uint32_t total = u32(q, 19);
        const uint8_t size = at(q, 23);
        uint16_t status = forced;
        if (!status) {
          if (offset == 0) pending_ = QByteArray(int(total), '\0');
          if (uint64_t(offset) + size > uint64_t(pending_.size())) {
            status = 0x400 | 40 << 5 | 15;
          } else {
            pending_.replace(int(offset), size, q.mid(24, size));
            if (offset + size == total) {
              stored = pending_;
              storedAny = true;
            }
          }
        }
        r = QByteArray(3, 0);
        put16(r, 1, status);
        break;
      }
      default:
        return {};
    }
    r[0] = char(command);
    return r;
  }

  Lines& lines_;
  bool serial_;
  Input& in_;
  QByteArray file_;
  QByteArray pending_;
  std::array<int, 256> onTheWay_{};
};

class CountingBoxes final : public IBoxDriver {
public:
  int errors = 0;
  void beep() override {}
  void errorBox(const QString&, const QString&) override { ++errors; }
  int questionBox(const QString&, const QString&, bool) override { return mrCancel; }
  int inputBox(const QString&, const QString&, QString&) override { return mrCancel; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_link_transfer";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static VirtualClock clock;
  gClock = &clock;
  static Lines lines;
  if (size < 4) return 0;

  const bool serial = data[0] & 1;
  const bool writing = data[0] & 2;
  const bool login = data[0] & 4;
  // An empty file is never written: no segment would go out.
  const int fileSize = (data[1] | data[2] << 8) % (6 * 128 + 1) + (writing ? 1 : 0);
  QByteArray file(fileSize, '\0');
  uint32_t x = data[3] * 2654435761u + 1;
  for (char& c : file) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  Input in{data + 4, size - 4};

  CountingBoxes driver;
  Boxes boxes(&driver, QStringLiteral("Velto"));
  Controller controller(lines, serial, in, writing ? QByteArray() : file);
  LinkTransport* t = serial ? static_cast<LinkTransport*>(&lines.serial) : &lines.udp;
  const RequestSink sink = [&](const QByteArray& q) { controller.onRequest(q); };
  lines.udp.onSend = serial ? RequestSink() : sink;
  lines.serial.onSend = serial ? sink : RequestSink();
  {
    ControllerLink link(boxes);
    link.SetWaitClock(&clock);
    if (!link.OpenWith(t)) fail("open");
    if (login) {
      link.LoginName = QStringLiteral("admin");
      link.LinkPassword = QStringLiteral("xyz");
    }
    if (writing) {
      const bool ok = WriteWholeFile(link, QStringLiteral("Copy.shm"), file);
      if (ok && (!controller.storedAny || controller.stored != file)) fail("a write ended well but the file differs");
      if (!ok && driver.errors == 0) fail("a write failed without a message");
    } else {
      bool found = false;
      const auto back = ReadWholeFile(link, kFile, &found);
      if (back && *back != file) fail("a read ended well with other bytes");
      if (!back && found && driver.errors == 0) fail("a read failed without a message");
    }
    if (link.Busy() || !link.ReportLinkErrors) fail("the link was left busy or silent");
  }
  clock.forgetDeliveries();
  lines.udp.onSend = {};
  lines.serial.onSend = {};
  lines.reset();
  return 0;
}
