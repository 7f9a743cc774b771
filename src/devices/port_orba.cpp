#include "devices/port_orba.h"

#include "devices/io_modules.h"
#include "shell/rs232.h"
#include "shell/treeframe.h"

#include <bitset>

const PollingPortKind TPortOrba::Kind{Tag, "ORBA", ifRS485, PopupMenuId::AddTavLurMenu, "TPortOrbaFrame"};

TPortOrba::TPortOrba(TFrame1& frame, TreeNode* node) : TPollingPort(frame, node, Kind) {}

bool TPortOrba::IsDeviceTag(int tag) const {
  return tag == TTAV24::GroupTag || tag == TLUR12::GroupTag || tag == TNEK24::GroupTag;
}

TPollingDevice* TPortOrba::CreateDevice(TreeNode* node, int tag) {
  switch (tag) {
    case TTAV24::GroupTag: return new TTAV24(ctx(), node);
    case TLUR12::GroupTag: return new TLUR12(ctx(), node);
    case TNEK24::GroupTag: return new TNEK24(ctx(), node);
    default: return nullptr;
  }
}

QStringList TPortOrba::ExtraLinkNames() const {
  for (const TPollingDevice* d : Devices())
    if (dynamic_cast<const TSwitchingModule*>(d)) return {QStringLiteral("Работа ТУ"), QStringLiteral("Сбой ТУ")};
  return {};
}

uint8_t TPortOrba::FreeAddress() const {
  std::bitset<256> taken;
  for (const TPollingDevice* d : Devices()) taken.set(d->Number);
  for (int a = 1; a <= 255; ++a)
    if (!taken.test(size_t(a))) return uint8_t(a);
  return 0;
}

uint8_t TPortOrba::NewDeviceNumber(int) const { return FreeAddress(); }

void TPortOrba::BoardChosen() {
  if (auto* board = dynamic_cast<TRS232*>(LinkedBlock)) {
    board->Baud = ModuleBaud;
    board->Parity = 0;
  }
}
