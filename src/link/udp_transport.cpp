#include "link/udp_transport.h"

#include <sys/socket.h>

bool AcceptReplySender(const IPv4& dest, uint16_t destPort, const IPv4& self, uint16_t selfPort,
                       const IPv4& sender, uint16_t senderPort) {
  if (dest == BroadcastIP) return !(sender == self && senderPort == selfPort);
  return sender == dest && senderPort == destPort;
}

UdpTransport::UdpTransport(QObject* parent) : LinkTransport(parent), buffer_(ReceiveBufferSize, '\0') {
  // The timer is not stopped when a reply comes: back-to-back requests then
  // cost no timer registration each. When it fires it checks the deadline of
  // the wait in progress and re-arms for what is left of it.
  connect(&timeout_, &LinkTimer::timeout, this, [this] {
    if (!reading_) return;
    const qint64 left = remaining();
    if (left > 0) {
      timeout_.start(int(left));
      return;
    }
    reading_ = false;
    Q_EMIT readFailed();
  });
  connect(&socket_, &QUdpSocket::readyRead, this, &UdpTransport::processPending);
}

UdpTransport::~UdpTransport() {
  reading_ = false;
  timeout_.stop();
  socket_.close();
}

bool UdpTransport::open(const IPv4& self, uint16_t selfPort, const IPv4& dest, uint16_t destPort,
                        int replyTimeoutMs, QString* error) {
  if (socket_.state() != QAbstractSocket::UnconnectedState) close();
  self_ = self;
  dest_ = dest;
  selfPort_ = selfPort;
  destPort_ = destPort;
  replyTimeout_ = replyTimeoutMs;
  const QHostAddress selfAddr(IPv4ToHost(self));
  if (!socket_.bind(selfAddr, selfPort, QAbstractSocket::DontShareAddress)) {
    lastError_ = int(socket_.error());
    if (error) {
      const QString where = IPAddrToStr(self);
      switch (socket_.error()) {
        case QAbstractSocket::SocketAccessError:
          *error = QStringLiteral("Нет права на UDP-порт %1: программе нужно право открывать порты "
                                  "ниже 1024 (CAP_NET_BIND_SERVICE).")
                       .arg(selfPort);
          break;
        case QAbstractSocket::AddressInUseError:
          *error = QStringLiteral("UDP-порт %1 на адресе %2 уже занят другой программой.").arg(selfPort).arg(where);
          break;
        case QAbstractSocket::SocketAddressNotAvailableError:
          *error = QStringLiteral("Адрес ПЭВМ %1 не принадлежит этому компьютеру.").arg(where);
          break;
        default:
          *error = QStringLiteral("Не удалось открыть UDP-порт %1 на адресе %2: %3")
                       .arg(selfPort)
                       .arg(where, socket_.errorString());
      }
    }
    socket_.close();
    return false;
  }
  // Replies to a broadcast request come from the controller that heard it.
  const int on = 1;
  if (::setsockopt(int(socket_.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    lastError_ = errno;
    if (error) *error = QStringLiteral("Не удалось разрешить широковещательную передачу на UDP-сокете.");
    socket_.close();
    return false;
  }
  return true;
}

void UdpTransport::close() {
  const bool wasReading = reading_;
  reading_ = false;
  timeout_.stop();
  socket_.close();
  if (wasReading) Q_EMIT readFailed();
}

void UdpTransport::setClock(LinkClock* clock) {
  clock_ = clock;
  timeout_.setClock(clock);
}

bool UdpTransport::accepts(const IPv4& from, uint16_t port) const {
  return answered_ ? from == lastSender_ && port == lastSenderPort_
                   : AcceptReplySender(dest_, destPort_, self_, selfPort_, from, port);
}

QList<QByteArray> UdpTransport::drain() {
  QList<QByteArray> stale;
  while (socket_.hasPendingDatagrams()) {
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 n = socket_.readDatagram(buffer_.data(), ReceiveBufferSize, &sender, &senderPort);
    if (n < 0) break;
    bool v4 = false;
    const IPv4 from = HostToIPv4(sender.toIPv4Address(&v4));
    if (v4 && n > 0 && accepts(from, senderPort)) stale.push_back(QByteArray(buffer_.data(), n));
  }
  return stale;
}

bool UdpTransport::send(const uint8_t* data, int count) {
  if (!isOpen()) return false;
  const qint64 sent =
      socket_.writeDatagram(reinterpret_cast<const char*>(data), count, QHostAddress(IPv4ToHost(dest_)), destPort_);
  if (sent != count) {
    lastError_ = int(socket_.error());
    return false;
  }
  return true;
}

void UdpTransport::beginRead() {
  // Whatever arrives from now on is announced by readyRead: the socket was
  // read empty before the request went out.
  deadline_ = LinkNow(clock_) + replyTimeout_;
  resumeRead();
}

void UdpTransport::resumeRead() {
  if (!isOpen() || remaining() <= 0) {
    reading_ = false;
    Q_EMIT readFailed();
    return;
  }
  reading_ = true;
  if (!timeout_.isActive()) timeout_.start(int(remaining()));
}

void UdpTransport::replyTaken() {
  // The first controller that answers a broadcast is the one this command talks to.
  if (dest_ == BroadcastIP) answered_ = true;
}

void UdpTransport::forgetAnswerer() { answered_ = false; }

void UdpTransport::cancelRead() { reading_ = false; }

void UdpTransport::processPending() {
  // Read everything so that the socket keeps notifying; datagrams from
  // anyone but the controller are thrown away, and those from the controller
  // outside a wait are late replies the link accounts for.
  while (socket_.hasPendingDatagrams()) {
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 n = socket_.readDatagram(buffer_.data(), ReceiveBufferSize, &sender, &senderPort);
    if (n < 0) {
      lastError_ = int(socket_.error());
      break;
    }
    bool v4 = false;
    const IPv4 from = HostToIPv4(sender.toIPv4Address(&v4));
    if (!v4 || !accepts(from, senderPort)) continue;
    if (!reading_) {
      if (n > 0) Q_EMIT unaskedReceived(QByteArray(buffer_.data(), n));
      continue;
    }
    reading_ = false;
    if (n == 0) {
      Q_EMIT readFailed();
      return;
    }
    if (!answered_) {
      lastSender_ = from;
      lastSenderPort_ = senderPort;
    }
    Q_EMIT replyReceived(QByteArray(buffer_.data(), n));
    // The link may have dropped it as the answer to another request and waits on.
    if (!reading_) return;
  }
}
