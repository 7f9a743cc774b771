#pragma once
// Files that are no plain readable profile, put where a reader expects one,
// and a bounded wait for the reader: a reader that opens a FIFO would wait
// for a writer for ever, one that reads a device would never stop.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace special {

enum class Kind { Fifo, Device, LinkToDevice, Nul, Utf16, TooLarge };

inline const char* NameOf(Kind k) {
  switch (k) {
    case Kind::Fifo: return "FIFO";
    case Kind::Device: return "device";
    case Kind::LinkToDevice: return "symbolic link to /dev/zero";
    case Kind::Nul: return "NUL inside";
    case Kind::Utf16: return "UTF-16";
    case Kind::TooLarge: return "too large";
  }
  return "?";
}

constexpr Kind AllKinds[] = {Kind::Fifo, Kind::Device, Kind::LinkToDevice, Kind::Nul, Kind::Utf16, Kind::TooLarge};

// The bytes a NUL-damaged file starts with: a whole profile before the NUL,
// more of it after.
inline QByteArray NulProfile(const QByteArray& head, const QByteArray& tail) { return head + '\0' + tail; }

// Puts a file of that kind at `path` (replacing what is there) and returns
// the path a reader should be given: the device case has no file of its
// own: /dev/zero itself where the reader takes any path, else a link to it. `text` is the profile the damaged kinds are made from;
// `tooLarge` the size that is one byte too large for the reader; `anyPath`
// whether the reader takes any path.
inline QString Make(Kind kind, const QString& path, const QByteArray& text, qint64 tooLarge, bool anyPath = false) {
  if (kind == Kind::Device && anyPath) return QStringLiteral("/dev/zero");
  QFile::remove(path);
  const QByteArray name = QFile::encodeName(path);
  switch (kind) {
    case Kind::Fifo:
      if (::mkfifo(name.constData(), 0644) != 0) return {};
      return path;
    case Kind::Device:
    case Kind::LinkToDevice:
      if (::symlink("/dev/zero", name.constData()) != 0) return {};
      return path;
    case Kind::Nul:
    case Kind::Utf16:
    case Kind::TooLarge: {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly)) return {};
      if (kind == Kind::Nul) {
        const qsizetype half = text.size() / 2;
        f.write(NulProfile(text.left(half), text.mid(half)));
      } else if (kind == Kind::Utf16) {
        f.write("\xFF\xFE");
        for (char c : text) {
          f.write(&c, 1);
          f.write("", 1);
        }
      } else {
        f.write(text);
        f.resize(tooLarge);  // sparse: costs no disk
      }
      return path;
    }
  }
  return {};
}

// Runs `read` on a thread of its own and waits at most `limit` for it. A
// reader still stuck on a FIFO is freed by opening the FIFO's other end, so
// the test fails instead of hanging. True when it ended in time.
inline bool EndsInTime(const std::function<void()>& read, const QString& fifo = {},
                       std::chrono::seconds limit = std::chrono::seconds(5)) {
  auto task = std::make_shared<std::packaged_task<void()>>(read);
  std::future<void> done = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(limit) == std::future_status::ready) {
    done.get();
    return true;
  }
  if (!fifo.isEmpty()) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    done.wait_for(limit);
  }
  return false;
}

}  // namespace special
