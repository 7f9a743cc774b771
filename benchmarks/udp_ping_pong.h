#pragma once
// The floor for a transfer over UDP loopback: as many 163-byte datagrams as a
// transfer has exchanges, each sent to an echoing socket and awaited in a
// local event loop, the way the link waits for a reply.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <functional>

// before(i), when given, runs ahead of exchange i.
inline void RunBarePingPong(benchmark::State& state, int exchanges, const std::function<void(int)>& before = {}) {
  QUdpSocket pc, rtu;
  if (!pc.bind(QHostAddress::LocalHost, 0) || !rtu.bind(QHostAddress::LocalHost, 0)) {
    state.SkipWithError("cannot bind");
    return;
  }
  QObject::connect(&rtu, &QUdpSocket::readyRead, [&] {
    while (rtu.hasPendingDatagrams()) {
      QHostAddress from;
      quint16 port = 0;
      char buf[256];
      const qint64 n = rtu.readDatagram(buf, sizeof buf, &from, &port);
      if (n > 0) rtu.writeDatagram(buf, n, from, port);
    }
  });
  const QByteArray ping(163, 'p');
  char buf[256];
  for (auto _ : state) {
    for (int i = 0; i < exchanges; ++i) {
      if (before) before(i);
      QEventLoop loop;
      QObject::connect(&pc, &QUdpSocket::readyRead, &loop, [&] {
        while (pc.hasPendingDatagrams()) pc.readDatagram(buf, sizeof buf);
        loop.quit();
      });
      pc.writeDatagram(ping, QHostAddress::LocalHost, rtu.localPort());
      loop.exec();
    }
  }
  state.SetItemsProcessed(state.iterations() * exchanges);
}
