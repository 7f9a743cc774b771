#include "devices/port103.h"

#include "devices/address_choice.h"
#include "devices/device_library.h"
#include "devices/device_services.h"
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

const PollingPortKind TPort103::Kind{Tag, "МЭК 870-5-103", ifRS232 | ifRS485, PopupMenuId::AddRTUMenu, "TPort103Frame"};

TPort103::TPort103(TFrame1& frame, TreeNode* node)
    : TPollingPort(frame, node, Kind), library_(iec103::LibraryOf(frame)) {}

bool TPort103::IsDeviceTag(int tag) const { return tag == TRTU103::GroupTag; }

TPollingDevice* TPort103::CreateDevice(TreeNode* node, int) { return new TRTU103(ctx(), node, &library_); }

void TPort103::SaveOwnFields(TConfig& c) {
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Write<uint32_t>(tagGeneralPoll, GeneralPollPeriod);
}

void TPort103::LoadOwnFields(TConfig& c) {
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Find<uint32_t>(tagGeneralPoll, GeneralPollPeriod);
}

void TPort103::AddDevice(int tag) {
  DeviceAddressChoice choice(Node);
  choice.SetTypes(library_.TypeNames());
  if (!DeviceServices::Of(treeFrame()).RunAddressPicker(choice)) return;
  for (const DeviceAddressChoice::Picked& p : choice.PickedDevices()) {
    auto* d = dynamic_cast<TRTU103*>(AppendDevice(tag, p.Address, false));
    if (!d) break;  // the port is full; the message has been shown
    d->Name = p.Type;
    d->UpdateCaption();
    if (!d->Name.isEmpty()) d->ApplyDeviceType();
    d->Rebuild();
  }
  ReadFrame();
  ShowFrame();
}
