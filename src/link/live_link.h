/*
 * Adapts a ControllerLink to ILiveLink by forwarding calls; the link is held by reference, so it
 * must outlive the adapter.
 */
#pragma once
// The controller link as a list frame's live-value view sees it.

#include "link/controller_link.h"
#include "model/live_poll.h"

class ControllerLiveLink final : public ILiveLink {
public:
  explicit ControllerLiveLink(ControllerLink& link) : link_(link) {}
  bool Busy() const override { return link_.Busy(); }
  void FlushArp() override { link_.FlushControllerArp(); }
  // On success cause stays untouched; on failure it takes the link's OpenError() text.
  bool Open(QString& cause) override {
    if (link_.OpenControllerLink()) return true;
    cause = link_.OpenError();
    return false;
  }
  void Close() override { link_.CloseControllerLink(); }
  bool ReadValue(uint16_t address, uint32_t& value) override { return link_.ReadValue(address, value); }
  bool ReportErrors() const override { return link_.ReportLinkErrors; }

private:
  ControllerLink& link_;
};
