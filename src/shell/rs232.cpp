/*
 * Keeps one serial channel's line settings, captions its tree node and moves the settings to and
 * from the configuration. Number codes slot and channel; Interface decides the name and the mask
 * that OfferToPort tests. LoadConfig and SetInterface therefore both end in UpdateCaption, which
 * derives name, mask and caption again.
 */
#include "shell/rs232.h"

#include "model/context.h"
#include "model/tree.h"

TRS232::TRS232(ModelContext& ctx, TreeNode* node) : TBlock(ctx, node) {
  FrameClass = QStringLiteral("TRS232Frame");
  Name = QStringLiteral("RS232");
  Number = 1;
  InterfaceMask = ifRS485;
  ActiveImage = 8;
  PopupMenu = PopupMenuId::DeleteMenu;
  if (Node) Node->setImages(0);
  UpdateCaption();
}

const std::vector<uint32_t>& TRS232::Speeds() {
  static const std::vector<uint32_t> speeds = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 600};
  return speeds;
}

QString TRS232::SlotChannelText() const {
  // Number 49 gives slot (49 - 32) / 16 = 1 and channel 49 % 16 = 1, shown as "1.1".
  const QString slot = Number < 32 ? QStringLiteral("?") : QString::number(Slot());
  return slot + QLatin1Char('.') + QString::number(Channel());
}

QString TRS232::ComCaption() const { return QStringLiteral("COM_") + SlotChannelText() + QLatin1Char(' ') + Name; }

void TRS232::UpdateCaption() {
  // Interface 0 gives mask 1 and 1 gives mask 2, replacing a mask set earlier.
  InterfaceMask = uint16_t(Interface + 1);
  Name = Interface == 1 ? QStringLiteral("RS485") : QStringLiteral("RS232");
  ActiveImage = 8;
  if (!Node) return;
  Node->setText(ComCaption());
  if (LinkedPort) Node->setImages(8);
}

void TRS232::SetInterface(uint8_t iface) {
  Interface = iface ? 1 : 0;
  UpdateCaption();
}

void TRS232::SetDefaults() {
  Baud = 9600;
  Parity = 0;
  StopBits = 1;
  GapTime = 3;
  StartTime = 3;
  StopTime = 0;
}

void TRS232::OfferToPort(TPort* port, uint16_t mask, BoardChoiceList& items) {
  if ((LinkedPort == nullptr || LinkedPort == port) && (mask & InterfaceMask))
    items.push_back({ComCaption(), this});
}

void TRS232::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint8_t>(5, Number);
  c.Write<uint32_t>(6, Baud);
  c.Write<uint8_t>(7, Parity);
  c.Write<uint8_t>(8, Interface);
  c.Write<uint8_t>(40, StopBits);
  c.Write<uint8_t>(39, GapTime);
  c.Write<uint8_t>(24, StartTime);
  c.Write<uint8_t>(25, StopTime);
  c.Write<uint16_t>(95, TcpPort);
  c.EndGroup(start);
}

void TRS232::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(5, Number);
  c.Find<uint32_t>(6, Baud);
  c.Find<uint8_t>(7, Parity);
  uint8_t iface = Interface;
  if (c.Find<uint8_t>(8, iface)) Interface = iface ? 1 : 0;
  // Keeps the low bit alone: a stored 2 becomes 0.
  if (c.Find<uint8_t>(40, StopBits)) StopBits &= 1;
  c.Find<uint8_t>(39, GapTime);
  c.Find<uint8_t>(24, StartTime);
  c.Find<uint8_t>(25, StopTime);
  c.Find<uint16_t>(95, TcpPort);
  Numbers.reset();
  Numbers.set(Number);
  UpdateCaption();
}

TRS232::Timing TRS232::ProposeTiming(uint32_t baud, bool parity, bool twoStopBits) {
  if (baud == 0) return {3, 2};
  // Bits per character. At 600 baud with parity and two stop bits n is 12, giving 24000 / 600 = 40
  // and 36000 / 600 = 60. At 9600 without them the results are 2 and 3, and the start time is
  // raised to 3.
  const int n = 10 + (parity ? 1 : 0) + (twoStopBits ? 1 : 0);
  return {std::max(3, int(n * 2000 / baud)), std::max(2, int(n * 3000 / baud))};
}
