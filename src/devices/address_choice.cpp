/*
 * Keeps one record per bus address, indexed by the address itself, so slot 0 stays unused. The
 * constructor marks the addresses already in use, Click toggles marks on the free ones, and
 * PickedDevices reads the marks back in address order.
 */
#include "devices/address_choice.h"

#include "model/item.h"
#include "model/params.h"
#include "model/tree.h"
#include "platform/codec.h"

DeviceAddressChoice::DeviceAddressChoice(const TreeNode* portNode) {
  if (!portNode) return;
  for (int i = 0; i < portNode->count(); ++i) {
    const TItem* item = portNode->child(i)->data();
    if (!item || dynamic_cast<const TParams*>(item)) continue;
    if (item->Number < 1) continue;
    Record& r = records_[item->Number];
    r.Taken = true;
    r.TypeText = item->Name;
  }
}

void DeviceAddressChoice::SetTypes(const QStringList& types) {
  types_ = types;
  ChosenType.clear();
}

bool DeviceAddressChoice::Click(int address) {
  if (address < 1 || address > MaxAddress) return false;
  Record& r = records_[size_t(address)];
  if (r.Taken) return false;
  r.Marked = !r.Marked;
  // The type is copied at the click, so a later change of ChosenType leaves earlier marks alone: 5
  // marked under "A" stays "A" after 7 is marked under "B".
  r.TypeText = r.Marked ? ChosenType : QString();
  return true;
}

const DeviceAddressChoice::Record& DeviceAddressChoice::At(int address) const {
  static const Record none;
  return address >= 1 && address <= MaxAddress ? records_[size_t(address)] : none;
}

QString DeviceAddressChoice::StatusText(int address) const {
  const Record& r = At(address);
  return r.TypeText.isEmpty() ? QString() : QStringLiteral("  %1 = %2").arg(address).arg(r.TypeText);
}

std::vector<DeviceAddressChoice::Picked> DeviceAddressChoice::PickedDevices() const {
  std::vector<Picked> out;
  // The counter is an int because a uint8_t could never exceed 255 and the loop would not end.
  for (int a = 1; a <= MaxAddress; ++a)
    if (records_[size_t(a)].Marked) out.push_back({uint8_t(a), cp1251::storable(records_[size_t(a)].TypeText, TItem::MaxName)});
  return out;
}

bool DeviceAddressChoice::AnyMarked() const {
  for (int a = 1; a <= MaxAddress; ++a)
    if (records_[size_t(a)].Marked) return true;
  return false;
}
