/*
 * Keeps a controller link open and refreshes one signal value per tick. Start opens the link and
 * marks it as polling, Tick chains Next, the read and Done, and Stop closes the link again. Next
 * only chooses a row; Done alone stores the value, moves liveRow_ on and sets the caption colour.
 * Addresses come from the list's StorageIndex, so those positions must be filled in before polling
 * finds a row to read.
 */
#include "model/live_poll.h"

#include "model/boxes.h"
#include "model/params.h"

bool LivePoll::Start(ILiveLink& link) {
  if (running_) return true;
  liveRow_ = 0;
  if (link.Busy()) {
    boxes_.ShowError(QStringLiteral("Связь с контроллером занята другой командой."));
    return false;
  }
  link.FlushArp();
  QString cause;
  if (!link.Open(cause)) {
    // The box goes back: polling a link that did not open would only fail every tick.
    if (link.ReportErrors()) {
      QString text = QStringLiteral("Ошибка при инициализации порта");
      if (!cause.isEmpty()) text += QStringLiteral("\r\n") + cause;
      boxes_.ShowError(text);
    }
    return false;
  }
  running_ = true;
  caption_ = Caption::Bold;
  link.SetPolling(true);
  return true;
}

void LivePoll::Stop(ILiveLink& link) {
  caption_ = Caption::Normal;
  if (!running_) return;
  running_ = false;
  link.Close();
  link.SetPolling(false);
}

// Row() checks the range first, so StorageIndex is not indexed with a row outside the list.
bool LivePoll::readable(const TParams& list, int row) {
  return list.Row(row) && list.StorageIndex[size_t(row)] >= 0;
}

std::optional<LivePoll::Request> LivePoll::Next(const TParams& list) {
  const int n = list.Count;
  if (n <= 0) return std::nullopt;
  // The list may have shrunk since the last answer, which would leave the start row behind its
  // end.
  if (liveRow_ < 0 || liveRow_ >= n) liveRow_ = 0;
  // One full turn at most: with 4 rows and liveRow_ 2 it tries 2, 3, 0, 1.
  for (int k = 0; k < n; ++k) {
    const int row = (liveRow_ + k) % n;
    if (readable(list, row))
      return Request{row, uint16_t(list.BaseAddress + list.StorageIndex[size_t(row)])};
  }
  return std::nullopt;
}

LivePoll::Outcome LivePoll::Done(TParams* list, const Request& r, bool ok, uint32_t value) {
  if (!running_ || !list || !readable(*list, r.row) ||
      uint16_t(list->BaseAddress + list->StorageIndex[size_t(r.row)]) != r.address)
    return Outcome::Nothing;
  TParam* p = list->Items[size_t(r.row)];
  p->Value = ok ? value : 0;  // a failed read gives 0, as the request does
  if (!ok) {
    caption_ = Caption::Red;
    // The position stays on the failed row, so the next tick tries it again.
    liveRow_ = r.row;
    return Outcome::Failed;
  }
  caption_ = Caption::Green;
  liveRow_ = r.row + 1;
  // The cycle ends behind the last row that has an address.
  int next = liveRow_;
  while (next < list->Count && !readable(*list, next)) ++next;
  // With 5 rows and no address in 3 and 4, an answer for row 2 already ends the cycle and polling
  // restarts at 0.
  if (next >= list->Count) {
    liveRow_ = 0;
    return Outcome::Cycle;
  }
  return Outcome::Read;
}

LivePoll::Outcome LivePoll::Tick(ILiveLink& link, TParams& list) {
  if (!running_) return Outcome::Nothing;
  const std::optional<Request> r = Next(list);
  if (!r) return Outcome::Nothing;
  uint32_t value = 0;
  const bool ok = link.ReadValue(r->address, value);
  return Done(&list, *r, ok, value);
}
