/*
 * Serves three meter ports with one class. Each passes static Traits that describe it to the
 * polling-port base, tell which nested group is its meter, create that meter and decide whether
 * the record has a TCP port field.
 */
#include "devices/port_meters.h"

#include "devices/meters.h"
#include "model/config.h"
#include "shell/treeframe.h"

namespace {

enum Tag : uint16_t {
  tagEnergyPeriod = 31,
  tagTcpPort = 95,
};

constexpr uint16_t kSerial = ifRS232 | ifRS485;

template <typename Meter>
TPollingDevice* create(ModelContext& ctx, TreeNode* node) {
  return new Meter(ctx, node);
}

}  // namespace

const TPortMeter::Traits TPortCC301::Kind{
    {Tag, "CC301", kSerial, PopupMenuId::AddCC301Menu, "TPortCC301Frame"}, TCC301::GroupTag, true, create<TCC301>};
const TPortMeter::Traits TPortCE303::Kind{
    {Tag, "CE303", kSerial, PopupMenuId::AddCE303Menu, "TPortCE303Frame"}, TCE303::GroupTag, true, create<TCE303>};
const TPortMeter::Traits TPortCE318::Kind{
    {Tag, "CE318", kSerial, PopupMenuId::AddCE318Menu, "TPortCE318Frame"}, TCE318::GroupTag, false, create<TCE318>};

// The base is built before traits_ is bound, so it takes its description from the parameter. Only
// a reference is kept, so the Traits must outlive the port.
TPortMeter::TPortMeter(TFrame1& frame, TreeNode* node, const Traits& traits)
    : TPollingPort(frame, node, traits.Kind), traits_(traits) {}

void TPortMeter::SaveOwnFields(TConfig& c) {
  c.Write<uint8_t>(tagEnergyPeriod, EnergyPeriod);
  if (traits_.HasTcpPort) c.Write<uint16_t>(tagTcpPort, TcpPort);
}

void TPortMeter::LoadOwnFields(TConfig& c) {
  c.Find<uint8_t>(tagEnergyPeriod, EnergyPeriod);
  // Saving tests the same flag; for CE318 loading leaves TcpPort at 0.
  if (traits_.HasTcpPort) c.Find<uint16_t>(tagTcpPort, TcpPort);
}

TPollingDevice* TPortMeter::CreateDevice(TreeNode* node, int) { return traits_.CreateMeter(ctx(), node); }
