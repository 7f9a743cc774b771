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

}  // namespace

const TPortMeter::Traits TPortCC301::Kind{
    {Tag, "CC301", kSerial, PopupMenuId::AddCC301Menu, "TPortCC301Frame"}, TCC301::GroupTag, true};
const TPortMeter::Traits TPortCE303::Kind{
    {Tag, "CE303", kSerial, PopupMenuId::AddCE303Menu, "TPortCE303Frame"}, TCE303::GroupTag, true};
const TPortMeter::Traits TPortCE318::Kind{
    {Tag, "CE318", kSerial, PopupMenuId::AddCE318Menu, "TPortCE318Frame"}, TCE318::GroupTag, false};

TPortMeter::TPortMeter(TFrame1& frame, TreeNode* node, const Traits& traits)
    : TPollingPort(frame, node, traits.Kind), traits_(traits) {}

void TPortMeter::SaveOwnFields(TConfig& c) {
  c.Write<uint8_t>(tagEnergyPeriod, EnergyPeriod);
  if (traits_.HasTcpPort) c.Write<uint16_t>(tagTcpPort, TcpPort);
}

void TPortMeter::LoadOwnFields(TConfig& c) {
  c.Find<uint8_t>(tagEnergyPeriod, EnergyPeriod);
  if (traits_.HasTcpPort) c.Find<uint16_t>(tagTcpPort, TcpPort);
}

TPortCC301::TPortCC301(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
TPollingDevice* TPortCC301::CreateDevice(TreeNode* node, int) { return new TCC301(ctx(), node); }

TPortCE303::TPortCE303(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
TPollingDevice* TPortCE303::CreateDevice(TreeNode* node, int) { return new TCE303(ctx(), node); }

TPortCE318::TPortCE318(TFrame1& frame, TreeNode* node) : TPortMeter(frame, node, Kind) {}
TPollingDevice* TPortCE318::CreateDevice(TreeNode* node, int) { return new TCE318(ctx(), node); }
