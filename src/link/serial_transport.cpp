/*
 * Cuts the byte stream of a serial port into replies by timing. beginRead sets a deadline, and
 * resumeRead arms total_ with what is left of it. Arriving bytes gather in rx_ and restart
 * silence_, until silence, a full buffer or the deadline ends the wait. complete and fail both
 * clear reading_ before they emit, so a wait yields one signal, whichever end comes first.
 */
#include "link/serial_transport.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// An unknown code gives nullopt, which makes open() refuse the settings instead of falling back to
// a default.
std::optional<QSerialPort::Parity> parityOf(int code) {
  switch (code) {
    case 0: return QSerialPort::NoParity;
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return std::nullopt;
  }
}

std::optional<QSerialPort::StopBits> stopBitsOf(int code) {
  switch (code) {
    case 0: return QSerialPort::OneStop;
    case 1: return QSerialPort::OneAndHalfStop;
    case 2: return QSerialPort::TwoStop;
    default: return std::nullopt;
  }
}

// The device exists but this user may not open it for reading and writing.
bool accessDenied(const QString& device) {
  const QByteArray path = QFile::encodeName(device);
  // errno is meaningful only after access() has failed, hence the order of the two tests.
  return ::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

QString userName() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

}  // namespace

QString SerialOpenErrorText(QSerialPort::SerialPortError error, const QString& device, const QString& systemText,
                            bool denied, const QString& group, const QString& user) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return QStringLiteral("Устройство %1 не найдено.").arg(device);
    case QSerialPort::PermissionError:
      // Qt reports PermissionError both for a port held by another process and for missing rights;
      // denied tells the two apart.
      if (!denied) return QStringLiteral("Устройство %1 занято другой программой.").arg(device);
      if (group.isEmpty() || group == QLatin1String("root"))
        return QStringLiteral("Нет права открывать устройство %1: его может открыть только администратор.").arg(device);
      return QStringLiteral("Нет права открывать устройство %1. Его открывают члены группы \"%2\": "
                            "добавьте пользователя в эту группу (sudo usermod -aG %2 %3) "
                            "и войдите в систему заново.")
          .arg(device, group, user);
    default:
      return QStringLiteral("Не удалось открыть устройство %1: %2").arg(device, systemText);
  }
}

SerialTransport::SerialTransport(QObject* parent) : LinkTransport(parent) {
  connect(&silence_, &LinkTimer::timeout, this, &SerialTransport::complete);
  connect(&total_, &LinkTimer::timeout, this, [this] {
    // Win32 semantics: the total time-out returns what has come so far.
    if (rx_.isEmpty()) fail();
    else complete();
  });
  connect(&port_, &QSerialPort::readyRead, this, &SerialTransport::onReadyRead);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport() {
  // Cleared first so that nothing below can end the read with a signal during destruction; close()
  // does emit readFailed.
  reading_ = false;
  stopTimers();
  if (port_.isOpen()) port_.close();
}

bool SerialTransport::open(const QString& device, const LinkSettings& s, QString* error) {
  if (port_.isOpen()) close();
  timeouts_ = s.ComTimeouts;
  port_.setPortName(device);
  if (!port_.open(QIODevice::ReadWrite)) {
    if (error) {
      const bool denied = port_.error() == QSerialPort::PermissionError && accessDenied(device);
      *error = SerialOpenErrorText(port_.error(), device, port_.errorString(), denied,
                                   denied ? QFileInfo(device).group() : QString(), userName());
    }
    // Clearing waits until the error code and text have gone into the message above.
    port_.clearError();
    return false;
  }
  const bool valid = s.ComBaud > 0 && s.ComByteSize >= 5 && s.ComByteSize <= 8 &&
                     parityOf(s.ComParity) && stopBitsOf(s.ComStopBits);
  // valid is tested first, so the optionals are dereferenced only when they hold a value.
  const bool configured = valid && port_.setBaudRate(s.ComBaud) &&
                          port_.setDataBits(QSerialPort::DataBits(s.ComByteSize)) &&
                          port_.setParity(*parityOf(s.ComParity)) && port_.setStopBits(*stopBitsOf(s.ComStopBits));
  if (!configured) {
    if (error)
      *error = QStringLiteral("Не удалось настроить устройство %1 (%2 бод, %3 бит данных).")
                   .arg(device, QString::number(s.ComBaud), QString::number(s.ComByteSize));
    port_.clearError();
    port_.close();
    return false;
  }
  purge();
  return true;
}

void SerialTransport::close() {
  const bool wasReading = reading_;
  reading_ = false;
  stopTimers();
  rx_.clear();
  if (port_.isOpen()) {
    purge();
    port_.close();
  }
  // Emitted last, when the port is closed and the state reset, so a slot may open the transport
  // again.
  if (wasReading) Q_EMIT readFailed();
}

void SerialTransport::setClock(LinkClock* clock) {
  clock_ = clock;
  silence_.setClock(clock);
  total_.setClock(clock);
}

int SerialTransport::totalMs() const {
  return timeouts_.ReadTotalMultiplier * LinkSettings::ReplyMax + timeouts_.ReadTotalConstant;
}

int SerialTransport::replyTimeoutMs() const {
  const int total = totalMs();
  return total > 0 ? total : 2 * LinkSettings::ReplyMax + 500;
}

// Returns at most one element, because a serial line has no datagram borders. Meant for use
// between reads: waitForReadyRead can emit readyRead, and with reading_ set takeBytes would move
// the bytes to rx_.
QList<QByteArray> SerialTransport::drain() {
  rx_.clear();
  if (!port_.isOpen()) return {};
  // What the system holds already comes in first, so nothing is lost unseen.
  while (port_.waitForReadyRead(0)) {
  }
  port_.clearError();  // the time-out of that last look
  QByteArray stale = port_.readAll();
  port_.clear(QSerialPort::Input);
  if (stale.isEmpty()) return {};
  return {stale};
}

bool SerialTransport::send(const uint8_t* data, int count) {
  if (!port_.isOpen()) return false;
  // With the default time-outs a 10-byte frame gets 10 * 10 + 1000 = 1100 ms; a result of zero or
  // less waits without limit.
  const int limit = timeouts_.WriteTotalMultiplier * count + timeouts_.WriteTotalConstant;
  const qint64 written = port_.write(reinterpret_cast<const char*>(data), count);
  bool ok = written == count;
  if (ok && port_.bytesToWrite() > 0) ok = port_.waitForBytesWritten(limit > 0 ? limit : -1);
  if (!ok) {
    port_.clearError();
    // Drops the unsent rest, which would otherwise go out ahead of the next frame.
    purge();
  }
  return ok;
}

void SerialTransport::beginRead() {
  const int total = totalMs();
  forever_ = total <= 0;
  deadline_ = LinkNow(clock_) + total;
  resumeRead();
}

// Keeps deadline_ from beginRead: if a 2500 ms wait gets a reply after 700 ms that the link does
// not take, 1800 ms remain.
void SerialTransport::resumeRead() {
  rx_.clear();
  // Set before the check below, because fail() emits nothing while reading_ is false.
  reading_ = true;
  const qint64 left = deadline_ - LinkNow(clock_);
  if (!port_.isOpen() || (!forever_ && left <= 0)) {
    fail();
    return;
  }
  if (!forever_) total_.start(int(left));
  // A write that had to wait may already have brought in the first bytes.
  if (port_.bytesAvailable() > 0) takeBytes();
}

void SerialTransport::cancelRead() {
  reading_ = false;
  stopTimers();
}

void SerialTransport::onReadyRead() {
  if (reading_) takeBytes();
}

void SerialTransport::takeBytes() {
  // Never holds more than ReplyMax bytes: with 990 in rx_ and 30 waiting, 10 are read and the
  // reply completes; the other 20 stay in the port for drain().
  rx_ += port_.read(LinkSettings::ReplyMax - rx_.size());
  if (rx_.size() >= LinkSettings::ReplyMax) {
    complete();
    return;
  }
  if (rx_.isEmpty()) return;
  // Each batch restarts the interval: bytes at 0 and 15 ms with a 20 ms interval complete at 35
  // ms. With an interval of 0 only a full buffer or total_ completes the reply.
  if (timeouts_.ReadInterval > 0) silence_.start(timeouts_.ReadInterval);
}

void SerialTransport::onError(QSerialPort::SerialPortError error) {
  if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
  // Outside a read the caller (open, send) reads the cause before it clears it.
  if (!reading_) return;
  port_.clearError();
  purge();
  fail();
}

void SerialTransport::complete() {
  if (!reading_) return;
  reading_ = false;
  stopTimers();
  // Copied and cleared before the signal, because a slot may call resumeRead at once, which starts
  // a new wait on rx_.
  const QByteArray bytes = rx_;
  rx_.clear();
  Q_EMIT replyReceived(bytes);
}

void SerialTransport::fail() {
  if (!reading_) return;
  reading_ = false;
  stopTimers();
  rx_.clear();
  Q_EMIT readFailed();
}

void SerialTransport::stopTimers() {
  silence_.stop();
  total_.stop();
}

void SerialTransport::purge() {
  // QSerialPort::clear on a closed port would set NotOpenError.
  if (port_.isOpen()) port_.clear(QSerialPort::AllDirections);
}
