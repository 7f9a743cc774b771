/*
 * Writes byte arrays to disk through QSaveFile and reads regular files into memory up to a limit
 * the caller sets, turning each failure into a short Russian cause. On the read side the path is
 * checked by name, opened, then checked again through the descriptor before its bytes are taken in
 * a loop. System error numbers and file modes pass through small helpers that build a ReadResult
 * with empty data, so a half-read buffer never reaches the caller. No state is kept between calls.
 */
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

QString reason(QFileDevice::FileError e) {
  switch (e) {
    case QFileDevice::OpenError:
      return QStringLiteral("файл не удаётся открыть для записи");
    case QFileDevice::PermissionsError:
      return QStringLiteral("нет прав на запись");
    case QFileDevice::ResourceError:
      return QStringLiteral("нет места на диске");
    case QFileDevice::WriteError:
      return QStringLiteral("ошибка при записи на диск");
    case QFileDevice::RenameError:
      return QStringLiteral("не удаётся заменить старый файл");
    default:
      return QStringLiteral("ошибка файловой системы");
  }
}

QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("это папка, а не файл");
  if (S_ISFIFO(mode)) return QStringLiteral("это канал (FIFO), а не обычный файл");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("это устройство, а не обычный файл");
  if (S_ISSOCK(mode)) return QStringLiteral("это сокет, а не обычный файл");
  return QStringLiteral("это не обычный файл");
}

// The result starts with empty data, so an error met midway through a read drops the bytes already
// gathered.
ReadResult failed(ReadStatus status, QString why) {
  ReadResult r;
  r.status = status;
  r.reason = std::move(why);
  return r;
}

ReadResult fromErrno(int error) {
  switch (error) {
    // ENOTDIR means that a part of the path before the last name is not a folder, so nothing can
    // exist under that name; it counts as missing, like ENOENT.
    case ENOENT:
    case ENOTDIR:
      return failed(ReadStatus::Missing, QStringLiteral("его нет"));
    case EACCES:
    case EPERM:
      return failed(ReadStatus::Failed, QStringLiteral("нет прав на чтение"));
    case ENXIO:  // a socket
      return failed(ReadStatus::NotRegular, QStringLiteral("это не обычный файл"));
    default:
      return failed(ReadStatus::Failed, QStringLiteral("ошибка файловой системы (%1)").arg(QString::fromLocal8Bit(strerror(error))));
  }
}

ReadResult tooLarge(qint64 maxSize) {
  return failed(ReadStatus::TooLarge, QStringLiteral("он больше допустимых %1 байт").arg(maxSize));
}

}  // namespace

bool write(const QString& path, const QByteArray& data, QString* errorText) {
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly);
  if (ok) ok = f.write(data) == data.size();
  // The data goes to a temporary file, and commit() renames it over the target. Until then the old
  // file is untouched, and a short write skips this step.
  if (ok) ok = f.commit();
  if (!ok) {
    // The error is turned into text before cancelWriting() is called, while f still holds the
    // cause of the first step that failed.
    if (errorText)
      *errorText = QStringLiteral("Файл \"%1\" не записан: %2.").arg(QDir::toNativeSeparators(path), reason(f.error()));
    f.cancelWriting();
  }
  return ok;
}

ReadResult read(const QString& path, qint64 maxSize) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty()) return failed(ReadStatus::Missing, QStringLiteral("его нет"));
  // What the name stands for is looked at before it is opened: opening some
  // devices (a tape, a modem line) already does something.
  struct stat st{};
  if (::stat(name.constData(), &st) != 0) return fromErrno(errno);
  if (!S_ISREG(st.st_mode)) return failed(ReadStatus::NotRegular, kindOf(st.st_mode));
  if (st.st_size > maxSize) return tooLarge(maxSize);
  // Opened without waiting, and looked at again: the name may have been
  // given to a FIFO or a device in between.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // From here on the checks are about the open file itself, which a rename or a swapped link can
  // no longer change.
  if (::fstat(fd, &st) != 0) return fromErrno(errno);
  if (!S_ISREG(st.st_mode)) return failed(ReadStatus::NotRegular, kindOf(st.st_mode));
  if (st.st_size > maxSize) return tooLarge(maxSize);

  // One byte more than allowed tells a file that grew while it was read.
  const qint64 room = maxSize < INT32_MAX ? maxSize + 1 : qint64(INT32_MAX);
  ReadResult r;
  // The spare byte lets end of file show without growing the buffer: a 100-byte file gets 101
  // bytes, the first read may fill 100, and the next returns 0 and ends the loop.
  r.data.resize(qsizetype(std::min<qint64>(st.st_size + 1, room)));
  qint64 total = 0;
  for (;;) {
    // A full buffer means the file held more than fstat reported. It grows up to room: from 1
    // byte, for a reported size of 0, to 4098. With maxSize 10 the loop stops at 11 bytes, which
    // the check after it rejects.
    if (total == r.data.size()) {
      if (total >= room) break;
      r.data.resize(qsizetype(std::min<qint64>(total * 2 + 4096, room)));
    }
    const ssize_t got = ::read(fd, r.data.data() + total, size_t(r.data.size() - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno);
    }
    if (got == 0) break;
    total += got;
  }
  if (total > maxSize) return tooLarge(maxSize);
  r.data.truncate(qsizetype(total));
  r.status = ReadStatus::Ok;
  return r;
}

QString notReadText(const QString& path, const QString& why) {
  return QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(QDir::toNativeSeparators(path), why);
}

}  // namespace safefile
