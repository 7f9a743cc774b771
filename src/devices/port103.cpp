/*
 * Fills the polling-port base's hooks for the IEC 60870-5-103 port. One library serves both sides
 * of adding a device: its type names go to the address picker, and each TRTU103 created gets a
 * pointer to it.
 */
#include "devices/port103.h"

#include "devices/device_library.h"
#include "devices/iec103_library.h"
#include "devices/rtu103.h"
#include "model/config.h"
#include "shell/treeframe.h"

namespace {

enum Tag : uint16_t {
  tagReplyTime = 57,
  tagTimeSync = 31,
  tagGeneralPoll = 17,
};

}  // namespace

// Tag is the class constant 115 here, because class scope hides the enum of the same name above.
const PollingPortKind TPort103::Kind{Tag, "МЭК 870-5-103", ifRS232 | ifRS485, PopupMenuId::AddRTUMenu, "TPort103Frame"};

TPort103::TPort103(TFrame1& frame, TreeNode* node)
    : TPollingPort(frame, node, Kind), library_(iec103::LibraryOf(frame)) {}

bool TPort103::IsDeviceTag(int tag) const { return tag == TRTU103::GroupTag; }

TPollingDevice* TPort103::CreateDevice(TreeNode* node, int) { return new TRTU103(ctx(), node, &library_); }

void TPort103::SaveOwnFields(TConfig& c) {
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  // Both periods are in milliseconds and need 32 bits: five minutes is already 300000, beyond a
  // 16-bit field.
  c.Write<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Write<uint32_t>(tagGeneralPoll, GeneralPollPeriod);
}

void TPort103::LoadOwnFields(TConfig& c) {
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Find<uint32_t>(tagGeneralPoll, GeneralPollPeriod);
}

void TPort103::AddDevice(int tag) { AddPickedDevices(tag, library_.TypeNames()); }
