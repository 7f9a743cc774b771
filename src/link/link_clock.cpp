/*
 * Runs a single-shot wait on either a Qt timer or a given LinkClock; both paths end in the timeout
 * signal, and armed_ tracks just the clock's wait.
 */
#include "link/link_clock.h"

#include <QElapsedTimer>

qint64 LinkNow(const LinkClock* clock) {
  if (clock) return clock->nowMs();
  static const QElapsedTimer start = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return start.elapsed();
}

LinkTimer::LinkTimer(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &LinkTimer::timeout);
}

LinkTimer::~LinkTimer() { stop(); }

void LinkTimer::setClock(LinkClock* clock) {
  if (clock == clock_) return;
  // Must precede the switch, since stop() cancels on the current clock_; a running wait is
  // dropped, not carried over.
  stop();
  clock_ = clock;
}

void LinkTimer::start(int ms) {
  if (ms < 0) ms = 0;
  if (!clock_) {
    timer_.start(ms);
    return;
  }
  armed_ = true;
  clock_->start(this, ms);
}

void LinkTimer::stop() {
  timer_.stop();
  if (clock_ && armed_) clock_->stop(this);
  armed_ = false;
}

bool LinkTimer::isActive() const { return clock_ ? armed_ : timer_.isActive(); }

void LinkTimer::fire() {
  if (!armed_) return;
  // Cleared before the signal so that a slot may start the timer again.
  armed_ = false;
  Q_EMIT timeout();
}
