/*
 * Adapts the general polling port to three kinds of I/O module: it makes the module for a tag,
 * numbers new ones and reports extra link entries. A loaded record's tags are scanned first, and
 * the result stands in for the modules in ExtraLinkNames until CreateDevice runs.
 */
#include "devices/port_orba.h"

#include "devices/io_modules.h"
#include "model/child_groups.h"
#include "model/config.h"
#include "shell/rs232.h"
#include "shell/treeframe.h"

#include <bitset>

const PollingPortKind TPortOrba::Kind{Tag, "ORBA", ifRS485, PopupMenuId::AddTavLurMenu, "TPortOrbaFrame"};

TPortOrba::TPortOrba(TFrame1& frame, TreeNode* node) : TPollingPort(frame, node, Kind) {}

bool TPortOrba::IsDeviceTag(int tag) const {
  return tag == TTAV24::GroupTag || tag == TLUR12::GroupTag || tag == TNEK24::GroupTag;
}

TPollingDevice* TPortOrba::CreateDevice(TreeNode* node, int tag) {
  switchingStored_ = false;
  switch (tag) {
    case TTAV24::GroupTag: return new TTAV24(ctx(), node);
    case TLUR12::GroupTag: return new TLUR12(ctx(), node);
    case TNEK24::GroupTag: return new TNEK24(ctx(), node);
    default: return nullptr;
  }
}

QStringList TPortOrba::ExtraLinkNames() const {
  bool switching = switchingStored_;
  for (const TPollingDevice* d : Devices()) switching = switching || dynamic_cast<const TSwitchingModule*>(d);
  if (!switching) return {};
  return {QStringLiteral("Работа ТУ"), QStringLiteral("Сбой ТУ")};
}

void TPortOrba::LoadOwnFields(TConfig& c) {
  const int pos = c.Pos;
  const int start = c.GroupStart;
  {
    ChildGroups groups(c);
    for (int tag = groups.Next(); tag >= 0 && !switchingStored_; tag = groups.Next())
      switchingStored_ = tag == TLUR12::GroupTag || tag == TNEK24::GroupTag;
  }
  // The scan moves both the reading position and the group start. They go back once the scanner's
  // scope has closed, or later reading of this record would begin where the scan stopped.
  c.Pos = pos;
  c.GroupStart = start;
}

// With 1, 2 and 4 taken the answer is 3.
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
