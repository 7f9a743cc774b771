#pragma once
// Time for the link's waits. Without a clock of its own a timer runs on Qt's
// precise timers and times are read from the monotonic clock; a clock given
// in its place (the transfer fuzz target's) runs the same waits without real
// waiting, so every timing is reproducible.

#include <QObject>
#include <QTimer>
#include <cstdint>

class LinkTimer;

class LinkClock {
public:
  virtual ~LinkClock() = default;
  virtual qint64 nowMs() const = 0;
  // The clock calls timer->fire() once, ms from now, unless stopped first;
  // a second start replaces the first.
  virtual void start(LinkTimer* timer, int ms) = 0;
  virtual void stop(LinkTimer* timer) = 0;
};

// Milliseconds on the clock, or on the monotonic clock when there is none.
qint64 LinkNow(const LinkClock* clock);

// A single-shot timer on a LinkClock (Qt's precise timer when none is set).
class LinkTimer : public QObject {
  Q_OBJECT
public:
  explicit LinkTimer(QObject* parent = nullptr);
  ~LinkTimer() override;

  void setClock(LinkClock* clock);
  void start(int ms);
  void stop();
  bool isActive() const;
  // Called by the clock when the time has come.
  void fire();

Q_SIGNALS:
  void timeout();

private:
  LinkClock* clock_ = nullptr;
  QTimer timer_;
  bool armed_ = false;  // on clock_
};
