#pragma once
// The UDP socket: bound to the PC's own address and port, sending to the
// controller with broadcast allowed. While a reply is awaited only a datagram
// from the controller's address and port is taken; while the controller's
// address is the broadcast address, any sender but this socket itself until
// the link takes a reply, and from then on only that reply's sender, also
// after the socket is opened again, until forgetAnswerer().

#include "link/ipaddr.h"
#include "link/link_clock.h"
#include "link/transport.h"

#include <QUdpSocket>

// Whether a datagram from sender:senderPort may be the reply.
bool AcceptReplySender(const IPv4& dest, uint16_t destPort, const IPv4& self, uint16_t selfPort,
                       const IPv4& sender, uint16_t senderPort);

class UdpTransport : public LinkTransport {
  Q_OBJECT
public:
  static constexpr int ReceiveBufferSize = 64000;

  explicit UdpTransport(QObject* parent = nullptr);
  ~UdpTransport() override;

  // On failure returns false and a Russian text naming the cause.
  bool open(const IPv4& self, uint16_t selfPort, const IPv4& dest, uint16_t destPort, int replyTimeoutMs,
            QString* error = nullptr);

  bool isOpen() const override { return socket_.state() == QAbstractSocket::BoundState; }
  void close() override;
  QList<QByteArray> drain() override;
  bool send(const uint8_t* data, int count) override;
  void beginRead() override;
  void resumeRead() override;
  void replyTaken() override;
  // The next reply to a broadcast may come from any controller again.
  void forgetAnswerer();
  void cancelRead() override;
  int replyTimeoutMs() const override { return replyTimeout_; }
  void setClock(LinkClock* clock) override;

  int lastError() const { return lastError_; }
  uint16_t localPort() const { return socket_.localPort(); }

private:
  void processPending();
  bool accepts(const IPv4& from, uint16_t port) const;
  qint64 remaining() const { return deadline_ - LinkNow(clock_); }

  QUdpSocket socket_;
  QByteArray buffer_;  // one datagram, as large as the controller may send
  LinkClock* clock_ = nullptr;
  LinkTimer timeout_;
  qint64 deadline_ = 0;  // of the wait in progress, on the clock
  int replyTimeout_ = 2000;
  IPv4 self_{};
  IPv4 dest_{};
  uint16_t selfPort_ = 0;
  uint16_t destPort_ = 0;
  bool reading_ = false;
  IPv4 lastSender_{};  // of the last datagram handed to the link
  uint16_t lastSenderPort_ = 0;
  bool answered_ = false;  // a broadcast request was answered: lastSender_ is the controller
  int lastError_ = 0;  // recorded, never shown
};
