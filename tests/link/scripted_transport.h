#pragma once
// A transport that answers from a script: each reply is delivered at once
// (inside beginRead) or after a delay; a missing entry is a read failure.
// A reply the link drops takes the next entry within the same wait.

#include "link/transport.h"

#include <QByteArray>
#include <QList>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class ScriptedTransport : public LinkTransport {
public:
  struct Reply {
    std::optional<QByteArray> bytes;  // none: the read fails
    int delayMs = -1;                 // -1: at once
  };

  bool open = true;
  bool sendOk = true;
  QList<QByteArray> sent;
  int reads = 0;
  int resumes = 0;
  int taken = 0;  // replies the link took
  int drains = 0;
  std::deque<Reply> replies;
  QList<QByteArray> stale;  // what drain finds
  int timeoutMs = 0;  // how long a late reply is still expected
  std::function<void()> onWait;  // runs when a wait starts

  void answer(const QByteArray& bytes, int delayMs = -1) { replies.push_back({bytes, delayMs}); }
  void fail(int delayMs = -1) { replies.push_back({std::nullopt, delayMs}); }

  bool isOpen() const override { return open; }
  void close() override {
    open = false;
    if (reading_) {
      reading_ = false;
      Q_EMIT readFailed();
    }
  }
  QList<QByteArray> drain() override {
    ++drains;
    return std::exchange(stale, {});
  }
  bool send(const uint8_t* data, int count) override {
    if (!open || !sendOk) return false;
    sent.push_back(QByteArray(reinterpret_cast<const char*>(data), count));
    return true;
  }
  void beginRead() override {
    ++reads;
    if (onWait) onWait();
    next();
  }
  void resumeRead() override {
    ++resumes;
    next();
  }
  void replyTaken() override { ++taken; }
  void cancelRead() override { reading_ = false; }
  int replyTimeoutMs() const override { return timeoutMs; }

private:
  void next() {
    reading_ = true;
    Reply r = replies.empty() ? Reply{} : replies.front();
    if (!replies.empty()) replies.pop_front();
    if (r.delayMs < 0) deliver(r);
    else QTimer::singleShot(r.delayMs, this, [this, r] { deliver(r); });
  }
  void deliver(const Reply& r) {
    if (!reading_) return;
    reading_ = false;
    if (r.bytes) Q_EMIT replyReceived(*r.bytes);
    else Q_EMIT readFailed();
  }
  bool reading_ = false;
};
