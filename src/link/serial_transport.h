#pragma once
// The COM port on QSerialPort. A reply is complete when the line has been
// silent for the read interval after its last byte; the read gives up after
// multiplier * 1000 + constant ms (2500 ms with the standard time-outs).

#include "link/link_clock.h"
#include "link/link_settings.h"
#include "link/transport.h"

#include <QSerialPort>

// The cause of a failed open, in Russian. accessDenied: the user has no right
// to the device; joining group, the device's group, is then the way out.
QString SerialOpenErrorText(QSerialPort::SerialPortError error, const QString& device, const QString& systemText,
                            bool accessDenied, const QString& group, const QString& user);

class SerialTransport : public LinkTransport {
  Q_OBJECT
public:
  explicit SerialTransport(QObject* parent = nullptr);
  ~SerialTransport() override;

  // Opens `device` with the settings' speed, framing and time-outs and purges
  // both directions; on failure returns false and a Russian text.
  bool open(const QString& device, const LinkSettings& settings, QString* error = nullptr);

  bool isOpen() const override { return port_.isOpen(); }
  void close() override;
  QList<QByteArray> drain() override;
  bool send(const uint8_t* data, int count) override;
  void beginRead() override;
  void resumeRead() override;
  void cancelRead() override;
  // The whole read's time-out; a read without one counts as the standard 2500 ms.
  int replyTimeoutMs() const override;
  void setClock(LinkClock* clock) override;

private:
  void onReadyRead();
  void onError(QSerialPort::SerialPortError error);
  void takeBytes();
  void complete();
  void fail();
  void stopTimers();
  void purge();

  int totalMs() const;

  QSerialPort port_;
  LinkClock* clock_ = nullptr;
  LinkTimer silence_;
  LinkTimer total_;
  qint64 deadline_ = 0;  // of the whole read in progress, on the clock
  bool forever_ = false;  // the read has no total time-out
  SerialTimeouts timeouts_;
  QByteArray rx_;
  bool reading_ = false;
};
