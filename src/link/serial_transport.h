#pragma once
// The COM port on QSerialPort. A reply is complete when the line has been
// silent for the read interval after its last byte; the read gives up after
// multiplier * 1000 + constant ms (2500 ms with the standard time-outs).

#include "link/link_settings.h"
#include "link/transport.h"

#include <QSerialPort>
#include <QTimer>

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
  void drain() override;
  bool send(const uint8_t* data, int count) override;
  void beginRead() override;
  void cancelRead() override;

private:
  void onReadyRead();
  void onError(QSerialPort::SerialPortError error);
  void takeBytes();
  void complete();
  void fail();
  void stopTimers();
  void purge();

  QSerialPort port_;
  QTimer silence_;
  QTimer total_;
  SerialTimeouts timeouts_;
  QByteArray rx_;
  bool reading_ = false;
};
