#pragma once
// One way to the controller: the serial port or the UDP socket (and scripted
// stand-ins in tests). The link sends one frame and then waits for one reply;
// the transport decides when a reply is complete and reports it by a signal,
// so the waiting runs in the event loop and the GUI stays responsive.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <cstdint>

class LinkClock;

class LinkTransport : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual bool isOpen() const = 0;
  // Closing during a read ends that read with readFailed.
  virtual void close() = 0;
  // Throws away whatever arrived since the last reply and returns it (the
  // datagrams, or the bytes of the line as they came), so the link can tell
  // a late reply it expected from one it did not.
  virtual QList<QByteArray> drain() = 0;
  virtual bool send(const uint8_t* data, int count) = 0;
  // Starts waiting for one reply; the wait ends with exactly one of the
  // signals below, possibly before this returns.
  virtual void beginRead() = 0;
  // Goes on waiting after a reply the link did not take (it answers another
  // request), within what is left of the same wait; ends like beginRead.
  virtual void resumeRead() = 0;
  // The link took the last reply as the answer to its request.
  virtual void replyTaken() {}
  // Stops a wait without a signal.
  virtual void cancelRead() = 0;
  // How long a wait for a reply lasts at most (ms).
  virtual int replyTimeoutMs() const = 0;
  // The clock of the waits; none: the real one.
  virtual void setClock(LinkClock*) {}

Q_SIGNALS:
  // The bytes of the reply as they came (a serial read keeps at most 1000).
  void replyReceived(const QByteArray& bytes);
  void readFailed();
  // A whole datagram that came while nobody waited (a late reply).
  void unaskedReceived(const QByteArray& bytes);
};
