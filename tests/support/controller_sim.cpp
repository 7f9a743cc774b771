#include "support/controller_sim.h"

#include "link/crc32.h"
#include "link/frame.h"
#include "platform/codec.h"

#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <fcntl.h>
#include <utility>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The parts are or-ed together: stage 39 with code 2 gives 0x400 | 0x4E0 | 2 = 0x4E2.
constexpr uint16_t fsError(int stage, int code) { return uint16_t(0x400 | stage << 5 | code); }

uint8_t at(const QByteArray& f, int i) { return i < f.size() ? uint8_t(f[i]) : 0; }
uint16_t u16(const QByteArray& f, int i) { return uint16_t(at(f, i) | at(f, i + 1) << 8); }
uint32_t u32(const QByteArray& f, int i) { return uint32_t(u16(f, i)) | uint32_t(u16(f, i + 2)) << 16; }
void put16(QByteArray& f, int i, uint16_t v) {
  f[i] = char(v);
  f[i + 1] = char(v >> 8);
}
void put32(QByteArray& f, int i, uint32_t v) {
  put16(f, i, uint16_t(v));
  put16(f, i + 2, uint16_t(v >> 16));
}
QString nameAt(const QByteArray& f, int lengthAt) {
  const int len = std::min<int>(at(f, lengthAt), 12);
  return cp1251::decode(f.constData() + lengthAt + 1, std::min<qsizetype>(len, f.size() - lengthAt - 1));
}

}  // namespace

ControllerSim::ControllerSim(QObject* parent) : QObject(parent) {}

ControllerSim::~ControllerSim() {
  // The notifier goes first because it still watches master_, which must not be closed under it.
  notifier_.reset();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// N counts the body alone and must fit one byte; a 1-byte body makes a 3-byte frame. FrameSum gets
// only a pointer, so N has to be in place before the call.
QByteArray ControllerSim::Frame(const QByteArray& body) {
  QByteArray f;
  f.append(char(body.size()));
  f.append(body);
  f.append(char(FrameSum(reinterpret_cast<const uint8_t*>(f.constData()))));
  return f;
}

uint32_t ControllerSim::DigestOf(const QString& login, const QString& password) {
  return CrcOfString(login + QLatin1Char('=') + password);
}

bool ControllerSim::listenUdp(const QHostAddress& address, quint16 port, QString* error) {
  udp_ = std::make_unique<QUdpSocket>();
  if (!udp_->bind(address, port)) {
    if (error) *error = udp_->errorString();
    udp_.reset();
    return false;
  }
  connect(udp_.get(), &QUdpSocket::readyRead, this, &ControllerSim::onUdp);
  return true;
}

quint16 ControllerSim::udpPort() const { return udp_ ? udp_->localPort() : 0; }

QString ControllerSim::openPty() {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return {};
  termios raw;
  // Raw mode stops the terminal layer from echoing bytes or translating line ends, which would
  // corrupt binary frames.
  if (::tcgetattr(slave_, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Our copy of the slave end keeps the pair alive while the port is closed.
  const char* name = ::ttyname(slave_);
  notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ControllerSim::onPty);
  return name ? QString::fromLocal8Bit(name) : QString();
}

void ControllerSim::inject(const QByteArray& bytes) {
  if (udp_ && peerPort_ != 0) udp_->writeDatagram(bytes, peer_, peerPort_);
  if (master_ >= 0) (void)!::write(master_, bytes.constData(), size_t(bytes.size()));
}

void ControllerSim::onUdp() {
  static char buf[65536];
  while (udp_ && udp_->hasPendingDatagrams()) {
    QHostAddress to;
    quint16 port = 0;
    const qint64 n = udp_->readDatagram(buf, sizeof buf, &to, &port);
    if (n < 0) break;
    peer_ = to;
    peerPort_ = port;
    // Address and port are copied because a delayed reply may go out after another peer has
    // replaced peer_.
    const Sender send = [this, to, port](const QByteArray& b) {
      if (udp_) udp_->writeDatagram(b, to, port);
    };
    const Sender sendThird = [this, to, port](const QByteArray& b) {
      if (!thirdSocket_) {
        thirdSocket_ = std::make_unique<QUdpSocket>();
        thirdSocket_->bind(third_, udpPort());
      }
      thirdSocket_->writeDatagram(b, to, port);
    };
    handle(QByteArray(buf, n), send, sendThird);
  }
}

void ControllerSim::onPty() {
  char buf[4096];
  // The master end is non-blocking, so read fails once it is drained and the loop ends.
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    ptyIn_.append(buf, n);
  }
  const Sender send = [this](const QByteArray& b) {
    if (master_ >= 0) (void)!::write(master_, b.constData(), size_t(b.size()));
  };
  // A serial line carries frames back to back: N tells where one ends.
  while (!ptyIn_.isEmpty()) {
    const int len = uint8_t(ptyIn_[0]) + 2;
    if (ptyIn_.size() < len) break;
    const QByteArray frame = ptyIn_.left(len);
    ptyIn_.remove(0, len);
    handle(frame, send, send);
  }
}

bool ControllerSim::digestOk(uint32_t digest) {
  if (users.isEmpty()) return true;
  // users is a public field that can change between requests, so the digests are rebuilt once it
  // differs from the copy they came from.
  if (users != digestsOf_) {
    digestsOf_ = users;
    digests_.clear();
    for (auto it = users.cbegin(); it != users.cend(); ++it) digests_.insert(DigestOf(it.key(), it.value()));
  }
  return digests_.contains(digest);
}

void ControllerSim::handle(const QByteArray& frame, const Sender& send, const Sender& sendThird) {
  frames.push_back(frame);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.constData());
  if (frame.size() < 2 || frame.size() != bytes[0] + 2 || FrameSum(bytes) != bytes[frame.size() - 1]) {
    ++badSums;
    return;
  }
  const bool counts = faults.command < 0 || faults.command == bytes[1];
  Faults f;
  if (counts && faults.skip > 0) {
    --faults.skip;
  } else if (counts) {
    f = faults.times == 0 ? Faults{} : faults;
    if (faults.times > 0 && --faults.times == 0) faults = Faults{};
  }
  const QByteArray body = reply(frame, f);
  if (heldFor_ > 0 && --heldFor_ == 0) send(std::exchange(held_, QByteArray()));
  if (body.isEmpty() || f.silent) return;
  if (f.lateBy > 0 && heldFor_ == 0) {
    held_ = Frame(body);
    heldFor_ = f.lateBy;
    return;
  }
  deliver(Frame(body), f, send, sendThird);
}

void ControllerSim::deliver(QByteArray bytes, const Faults& f, const Sender& send, const Sender& sendThird) {
  if (f.wrongSum) bytes[bytes.size() - 1] = char(bytes.back() + 1);
  if (f.oneByte) bytes.truncate(1);
  const Sender out = f.thirdAddress ? sendThird : send;
  auto go = [this, bytes, f, out] {
    if (f.splitAt > 0 && f.splitAt < bytes.size()) {
      out(bytes.left(f.splitAt));
      const QByteArray rest = bytes.mid(f.splitAt);
      QTimer::singleShot(f.splitGapMs, Qt::PreciseTimer, this, [out, rest] { out(rest); });
    } else {
      out(bytes);
    }
    if (f.twice) out(bytes);
  };
  const int delay = f.delayMs > 0 ? f.delayMs : replyDelayMs;
  if (delay > 0) QTimer::singleShot(delay, Qt::PreciseTimer, this, go);
  else go();
}

// Offsets in q count from N, so the command is at 1; offsets in r count from the command at 0, as
// Frame adds N later. An empty result means no answer.
QByteArray ControllerSim::reply(const QByteArray& q, const Faults& f) {
  const uint8_t command = at(q, 1);
  QByteArray r;
  switch (command) {
    case cmd::Identify: {
      if (!identity) return {};
      r = QByteArray(24, 0);
      identity->ToBytes(reinterpret_cast<uint8_t*>(r.data()) + 1);
      break;
    }
    case cmd::FindFile: {
      const QString name = nameAt(q, 48);
      r = QByteArray(34, 0);
      r[1] = char(at(q, 2));
      const bool found = files.contains(name);
      put16(r, 2, f.status >= 0 ? uint16_t(f.status) : found ? 0 : 18);
      if (found) put32(r, 30, uint32_t(files.value(name).size()));
      break;
    }
    case cmd::ReadSegment: {
      const uint32_t offset = u32(q, 2);
      const uint8_t size = at(q, 10);
      const QString name = nameAt(q, 11);
      uint16_t status = 0;
      QByteArray data;
      if (!digestOk(u32(q, 24))) {
        status = 1234;
      } else if (!files.contains(name)) {
        status = fsError(33, 9);
      } else {
        const QByteArray& file = files[name];
        // A 300-byte file read at 256 with size 128 yields 44 bytes; at 300 or beyond it yields
        // none, still with status 0.
        if (offset < uint32_t(file.size())) data = file.mid(offset, size);
        if (f.shortCount && !data.isEmpty()) data.chop(1);
        if (f.longCount) data.append('\0');
      }
      if (f.status >= 0) status = uint16_t(f.status);
      // The requested size counts here, so 256 + 128 reaches the end of a 300-byte file. The
      // 64-bit sum cannot wrap at high offsets.
      if (status == 0 && fileServed && uint64_t(offset) + size >= uint64_t(files.value(name).size()))
        fileServed(name);
      r = QByteArray(4, 0);
      put16(r, 1, status);
      r[3] = char(data.size());
      r.append(data);
      break;
    }
    case cmd::WriteSegment: {
      const uint8_t n = at(q, 0);
      const QString name = nameAt(q, 2);
      const uint32_t offset = u32(q, 15);
      const uint32_t total = u32(q, 19);
      const uint8_t size = at(q, 23);
      // The login form has a fixed N of 161 with 128 bytes of data space, which puts the digest at
      // 24 + 128 = 152 and the file CRC at 156. In the other form N varies: 44 data bytes give 69.
      const bool login = n == 161;
      uint16_t status = 0;
      if ((!login && n != size + 25) || size > 128) {
        status = fsError(39, 2);
      } else if (!digestOk(login ? u32(q, 152) : 0)) {
        status = 1234;
      } else {
        if (offset == 0) {
          pending_[name] = QByteArray(int(total), '\0');
          if (fileWriteBegun) fileWriteBegun(name);
        }
        auto it = pending_.find(name);
        if (it == pending_.end() || uint64_t(offset) + size > uint64_t(it->size())) {
          status = fsError(40, 15);
        } else {
          it->replace(int(offset), size, q.mid(24, size));
          // Completion is judged by position alone: 256 + 44 = 300 ends the write. The buffer is
          // dropped whether or not the CRC matches, so another attempt has to begin at offset 0.
          if (offset + size == total) {
            lastFileCrc = login ? u32(q, 156) : 0;
            if (login && CalcCrc32(it->size(), it->constData()) != lastFileCrc) {
              status = fsError(39, 25);
            } else {
              files[name] = *it;
              if (fileStored) fileStored(name);
            }
            pending_.erase(it);
          }
        }
      }
      // The status is forced after the store, so a file may be kept although the answer reports an
      // error.
      if (f.status >= 0) status = uint16_t(f.status);
      r = QByteArray(3, 0);
      put16(r, 1, status);
      break;
    }
    case cmd::ReadMemory: {
      const uint16_t address = u16(q, 2);
      const uint16_t area = u16(q, 4);
      const uint8_t count = at(q, 6);
      r = q.mid(1, 6);
      if (f.memoryRefused || !digestOk(u32(q, 7))) {
        r.append(char(0xA0)).append(char(0x04));
      } else {
        QByteArray data = memory.value(area).mid(address, count);
        // Bytes the area lacks read as zero: 10 stored bytes read at address 8 for 4 give two real
        // bytes and two zeros.
        data.append(QByteArray(count - data.size(), '\0'));
        r.append(data);
      }
      break;
    }
    case cmd::ReadValue: {
      const uint16_t address = u16(q, 2);
      r = QByteArray(7, 0);
      put16(r, 1, address);
      put32(r, 3, values.value(address));
      break;
    }
    case cmd::SetClock:
      clock = {u16(q, 2), at(q, 4), at(q, 5), at(q, 6), at(q, 7), at(q, 8)};
      r = QByteArray(1, 0);
      break;
    case cmd::Restart:
      ++restarts;
      return {};
    case cmd::ProgramMode:
      ++programModes;
      return {};
    default:
      return {};
  }
  r[0] = char(command);
  return r;
}
