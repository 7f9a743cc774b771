/*
 * Implements two Modbus ports on the polling-port base. The RTU port adds devices through the
 * address picker, with type names from the Modbus library. The TCP port is linked to no interface
 * board, adds one device at a time and shows by its tree image whether it has devices.
 */
#include "devices/port_modbus.h"

#include "devices/device_library.h"
#include "devices/modbus_library.h"
#include "devices/rtu.h"
#include "model/config.h"
#include "model/context.h"
#include "model/tree.h"
#include "shell/treeframe.h"

namespace {

enum Tag : uint16_t {
  tagPollPeriod = 24,
  tagTimeSync = 31,
  tagReplyTime = 57,
  tagConnect = 63,
  tagReconnect = 64,
  tagNetwork = 72,
};

}  // namespace

// --- TPortMODBUS -----------------------------------------------------------------

const PollingPortKind TPortMODBUS::Kind{Tag, "MODBUS-RTU", ifRS232 | ifRS485, PopupMenuId::AddRTUMenu,
                                        "TPortRTUFrame"};

// The returned reference is dropped: the call is made for its effect, and later uses ask for the
// library again through Library().
TPortMODBUS::TPortMODBUS(TFrame1& frame, TreeNode* node) : TPollingPort(frame, node, Kind) { Library(); }

DeviceLibrary& TPortMODBUS::Library() const { return modbus::Library(treeFrame()); }

bool TPortMODBUS::IsDeviceTag(int tag) const { return tag == TRTU::GroupTag; }

TPollingDevice* TPortMODBUS::CreateDevice(TreeNode* node, int) { return new TRTU(ctx(), node); }

void TPortMODBUS::SaveOwnFields(TConfig& c) {
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint32_t>(tagTimeSync, TimeSyncPeriod);
}

void TPortMODBUS::LoadOwnFields(TConfig& c) {
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint32_t>(tagTimeSync, TimeSyncPeriod);
}

void TPortMODBUS::AddDevice(int tag) { AddPickedDevices(tag, Library().TypeNames()); }

// --- TPortRTUTCP -----------------------------------------------------------------

const PollingPortKind TPortRTUTCP::Kind{Tag, "MODBUS-TCP", 0, PopupMenuId::AddRTUMenu, "TPortRTUTCPFrame"};

TPortRTUTCP::TPortRTUTCP(TFrame1& frame, TreeNode* node) : TPollingPort(frame, node, Kind) {
  // Runs on the processor board's network; the board is not linked to it.
  LinkedBlock = ctx().CurrentBoard;
  modbus::Library(frame);
}

// The processor board never took the port as its own: there is nothing to
// unlink, and the board may be freed first (a tree frees parents first).
TPortRTUTCP::~TPortRTUTCP() { LinkedBlock = nullptr; }

bool TPortRTUTCP::IsDeviceTag(int tag) const { return tag == TRTU::GroupTag; }

TPollingDevice* TPortRTUTCP::CreateDevice(TreeNode* node, int) { return new TRTUTCP(ctx(), node); }

void TPortRTUTCP::SaveOwnFields(TConfig& c) {
  c.Write<uint16_t>(tagConnect, ConnectTime);
  c.Write<uint16_t>(tagReconnect, ReconnectTime);
  c.Write<uint16_t>(tagPollPeriod, PollPeriod);
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint32_t>(tagTimeSync, TimeSyncPeriod);
  c.Write<uint8_t>(tagNetwork, Network);
}

// The network is looked up first although it is written last, so loading relies on Find locating a
// field by its tag rather than by position.
void TPortRTUTCP::LoadOwnFields(TConfig& c) {
  c.Find<uint8_t>(tagNetwork, Network);
  c.Find<uint16_t>(tagConnect, ConnectTime);
  c.Find<uint16_t>(tagReconnect, ReconnectTime);
  c.Find<uint16_t>(tagPollPeriod, PollPeriod);
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint32_t>(tagTimeSync, TimeSyncPeriod);
}

// Rebuild calls this before it handles the link list, so the image follows the device count even
// when the list needs no change: three devices give image 2, none gives image 0.
void TPortRTUTCP::BeforeLinkRebuild() {
  if (Node) Node->setImages(DeviceCount > 0 ? 2 : 0);
}

void TPortRTUTCP::AddDevice(int tag) {
  // Passing false holds the rebuild back until the last octet is set. When the port is full
  // AppendDevice returns nullptr, the cast keeps it null, and nothing is rebuilt or shown.
  auto* d = dynamic_cast<TRTUTCP*>(AppendDevice(tag, 1, false));
  if (!d) return;
  d->SetLastOctet(1);
  // This one rebuild brings the link list and the storage up to date with the new device before
  // the frame is shown again.
  Rebuild();
  ReadFrame();
  ShowFrame();
}
