#pragma once
// The live-value view of a signal list: while it runs, the link stays open
// and one row's value is read per tick, cycling through the list. The frame
// owns the timer; this class holds the state and the rules, so it runs
// against a fake link in tests.
//
// A read waits for the controller while events run, so whatever the read was
// for may be gone when it returns: Next() hands out a request, and Done()
// takes the answer only if the list still holds a signal at that row and
// address. Rows whose signal the storage does not list have no address and
// are skipped.

#include <QString>
#include <cstdint>
#include <optional>

class Boxes;
class TParams;

// What the live view needs of the controller link.
class ILiveLink {
public:
  virtual ~ILiveLink() = default;
  // Another command is talking to the controller.
  virtual bool Busy() const = 0;
  virtual void FlushArp() = 0;
  // On failure `cause` says why, in Russian, when the link knows.
  virtual bool Open(QString& cause) = 0;
  virtual void Close() = 0;
  virtual bool ReadValue(uint16_t address, uint32_t& value) = 0;
  // Whether the link's own error reports are on.
  virtual bool ReportErrors() const = 0;
  // The view runs: other commands must wait for the controller.
  virtual void SetPolling(bool) {}
};

class LivePoll {
public:
  static constexpr int IntervalMs = 100;
  enum class Caption { Normal, Bold, Green, Red };
  enum class Outcome { Nothing, Read, Failed, Cycle };
  struct Request {
    int row;
    uint16_t address;
  };

  explicit LivePoll(Boxes& boxes) : boxes_(boxes) {}

  bool Running() const { return running_; }
  int LiveRow() const { return liveRow_; }
  Caption caption() const { return caption_; }

  // Checking the box. False, with one message, when another command talks to
  // the controller or the link does not open; the box is then unchecked.
  bool Start(ILiveLink& link);
  // Unchecking the box, or the frame going away: the link is closed.
  void Stop(ILiveLink& link);

  // The row to read next, from LiveRow on (wrapping), skipping rows without a
  // storage position; nothing when no row has one.
  std::optional<Request> Next(const TParams& list);
  // The answer to a request. `list` is the list as it is now (nullptr when
  // it is gone); an answer for a row that changed meanwhile is dropped.
  Outcome Done(TParams* list, const Request& request, bool ok, uint32_t value);
  // Next, read and Done in one, for callers with nothing to re-check.
  Outcome Tick(ILiveLink& link, TParams& list);

private:
  static bool readable(const TParams& list, int row);
  Boxes& boxes_;
  bool running_ = false;
  int liveRow_ = 0;
  Caption caption_ = Caption::Normal;
};
