#pragma once
// A simulated controller for tests and benchmarks: it speaks the link protocol
// over UDP (any local address and port) and over a pseudo-terminal whose other
// end a QSerialPort opens. It keeps an identity (or stays silent to the
// identity request, as firmware 1.x does), a file store, users for the login
// digest, memory areas and live values, logs every frame it receives, and has
// switches for the faults a real line or controller shows.
//
// It runs in the caller's thread: the link's waiting loop drives it.

#include "model/ident.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;
class QSocketNotifier;

class ControllerSim : public QObject {
  Q_OBJECT
public:
  struct Faults {
    bool silent = false;         // no reply at all
    bool wrongSum = false;       // the sum byte is off by one
    bool oneByte = false;        // only the N byte of the reply
    int delayMs = 0;             // the reply comes this late
    int splitAt = 0;             // the reply goes out in two parts: this many bytes...
    int splitGapMs = 0;          // ...then the rest after this gap (two datagrams over UDP)
    bool shortCount = false;     // a read segment carries one byte fewer than it should
    bool longCount = false;      // ...or one byte more
    int status = -1;             // status word forced into file replies (0x94, 0x95, 0x96)
    bool memoryRefused = false;  // read memory answers 0x04A0
    bool thirdAddress = false;   // UDP: the reply comes from another address
    bool twice = false;          // the reply goes out twice, the copy right behind it
    int lateBy = 0;              // the reply waits for this many more requests and goes out
                                 // just before the answer to the last of them
    int times = -1;              // requests the faults apply to; -1: every one
    int command = -1;            // only requests of this command count for the faults...
    int skip = 0;                // ...and this many of them are answered well before the faults begin
  };

  struct ClockSet {
    int millis = -1;  // second * 1000 + millisecond
    int minute = 0, hour = 0, day = 0, month = 0, year = 0;  // year - 2000
  };

  explicit ControllerSim(QObject* parent = nullptr);
  ~ControllerSim() override;

  bool listenUdp(const QHostAddress& address, quint16 port, QString* error = nullptr);
  quint16 udpPort() const;
  // The address the third-address fault replies from (127.0.0.3 unless set).
  void setThirdAddress(const QHostAddress& address) { third_ = address; }
  // Opens a pseudo-terminal pair and returns the device a serial port opens.
  QString openPty();

  // Sends bytes unasked: over UDP to the last peer, over the pty to the port
  // (a reply that comes too late, line noise).
  void inject(const QByteArray& bytes);

  // Frame of a command and its fields: N in front, the sum behind.
  static QByteArray Frame(const QByteArray& commandAndFields);
  // What a request carries for this user.
  static uint32_t DigestOf(const QString& login, const QString& transformedPassword);

  // --- Controller state ------------------------------------------------------
  std::optional<ControllerIdent> identity;  // none: silent to 0xA2
  QMap<QString, QByteArray> files;
  QMap<QString, QString> users;  // login -> transformed password; empty: no login needed
  QMap<uint16_t, QByteArray> memory;  // area -> bytes from address 0
  QHash<uint16_t, uint32_t> values;
  Faults faults;
  // A slow controller: every reply not delayed by the faults comes this late.
  int replyDelayMs = 0;
  // Called when the first segment of a file being written arrives.
  std::function<void(const QString& name)> fileWriteBegun;
  // Called once a written file is complete and stored.
  std::function<void(const QString& name)> fileStored;
  // Called when a read segment reaches the end of a file.
  std::function<void(const QString& name)> fileServed;

  // --- What it saw -----------------------------------------------------------
  QList<QByteArray> frames;  // every frame received, sum byte included
  ClockSet clock;
  int restarts = 0;
  int programModes = 0;
  int badSums = 0;  // requests dropped for a wrong sum
  uint32_t lastFileCrc = 0;

private:
  using Sender = std::function<void(const QByteArray&)>;
  void onUdp();
  void onPty();
  void handle(const QByteArray& frame, const Sender& send, const Sender& sendThird);
  QByteArray reply(const QByteArray& frame, const Faults& f);
  bool digestOk(uint32_t digest);
  void deliver(QByteArray bytes, const Faults& f, const Sender& send, const Sender& sendThird);

  std::unique_ptr<QUdpSocket> udp_;
  std::unique_ptr<QUdpSocket> thirdSocket_;
  QHostAddress third_{QStringLiteral("127.0.0.3")};
  QHostAddress peer_;
  quint16 peerPort_ = 0;
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QByteArray ptyIn_;
  QByteArray held_;  // a reply held back by lateBy
  int heldFor_ = 0;  // requests still to come before it goes out
  QMap<QString, QByteArray> pending_;  // files being written
  QMap<QString, QString> digestsOf_;   // the users the digests below belong to
  QSet<uint32_t> digests_;
};
