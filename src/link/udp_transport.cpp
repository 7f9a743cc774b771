#include "link/udp_transport.h"

#include <QNetworkDatagram>
#include <sys/socket.h>

bool AcceptReplySender(const IPv4& dest, uint16_t destPort, const IPv4& self, uint16_t selfPort,
                       const IPv4& sender, uint16_t senderPort) {
  if (dest == BroadcastIP) return !(sender == self && senderPort == selfPort);
  return sender == dest && senderPort == destPort;
}

UdpTransport::UdpTransport(QObject* parent) : LinkTransport(parent) {
  timeout_.setSingleShot(true);
  timeout_.setTimerType(Qt::PreciseTimer);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    if (!reading_) return;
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
  timeout_.setInterval(replyTimeoutMs);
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

void UdpTransport::drain() {
  char scrap[1];
  while (socket_.hasPendingDatagrams()) {
    if (socket_.readDatagram(scrap, sizeof scrap) < 0) break;
  }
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
  if (!isOpen()) {
    Q_EMIT readFailed();
    return;
  }
  reading_ = true;
  timeout_.start();
  processPending();
}

void UdpTransport::cancelRead() {
  reading_ = false;
  timeout_.stop();
}

void UdpTransport::processPending() {
  // Read everything so that the socket keeps notifying; datagrams outside a
  // wait, and those from anyone but the controller, are thrown away.
  while (socket_.hasPendingDatagrams()) {
    const QNetworkDatagram dg = socket_.receiveDatagram(ReceiveBufferSize);
    if (!dg.isValid()) {
      lastError_ = int(socket_.error());
      break;
    }
    if (!reading_) continue;
    bool v4 = false;
    const uint32_t from = dg.senderAddress().toIPv4Address(&v4);
    if (!v4 || dg.senderPort() < 0 ||
        !AcceptReplySender(dest_, destPort_, self_, selfPort_, HostToIPv4(from), uint16_t(dg.senderPort())))
      continue;
    reading_ = false;
    timeout_.stop();
    if (dg.data().isEmpty()) Q_EMIT readFailed();
    else Q_EMIT replyReceived(dg.data());
    return;
  }
}
