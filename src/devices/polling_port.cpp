#include "devices/polling_port.h"

#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "model/child_groups.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "shell/treeframe.h"

#include <limits>

namespace {

// These numbers stand in saved files, so changing one would make existing records lose that field.
enum Tag : uint16_t {
  tagDeviceCount = 20,
  tagBoard = 30,
};

const QString& linkListCaption() {
  static const QString ts = ParamKindName(pkTS);
  return ts;
}

// Default link names are written and compared through this one cut. If linkListStale compared the
// uncut name, a long one would never match and the list would stay stale after every rename.
QString cut(const QString& s) { return cp1251::storable(s, TItem::MaxName); }

// A device's signal list or a port's link-status list: created (first or
// last child of the owner's node, owned by it, mode 0) or dropped so that it
// exists exactly when `wanted`.
void syncOwnList(TItem& owner, TParams*& list, int kind, bool wanted, bool first) {
  if (!owner.Node) return;
  ConfigTree& tree = owner.ctx().tree;
  if (list && !wanted) {
    TreeNode* n = FindNode(list);
    // Cleared before the node is deleted, so that anything run by the deletion finds no list
    // instead of a freed one.
    list = nullptr;
    if (n) tree.deleteNode(n);  // frees the list and releases its signals
  } else if (!list && wanted) {
    // The link list has to be child 0, because deviceNodes looks for it only there.
    TreeNode* n = first ? tree.insertChild(owner.Node, 0) : tree.addChild(owner.Node);
    list = TParams::Create(kind, owner.ctx(), n);
    list->Owner = &owner;
    list->ListMode = lmOwn;
  }
}

}  // namespace

// --- TPollingDevice ----------------------------------------------------------

TPollingDevice::TPollingDevice(ModelContext& ctx, TreeNode* node) : TPort(ctx, node) {}

TPollingPort* TPollingDevice::Port() const {
  TreeNode* parent = Node ? Node->parent() : nullptr;
  return parent ? dynamic_cast<TPollingPort*>(parent->data()) : nullptr;
}

bool TPollingDevice::AddressTaken() const {
  const TPollingPort* port = Port();
  if (!port) return false;
  // BusAddress is compared rather than Number, since a device may be addressed by a wider number
  // of its own.
  for (const TPollingDevice* d : port->Devices())
    if (d != this && d->BusAddress() == BusAddress()) return true;
  return false;
}

void TPollingDevice::UpdateCaption() {
  if (Node) Node->setText(QStringLiteral("%1_%2").arg(QString::number(Number), Name));
}

void TPollingDevice::ReadFrame() {
  if (!frame()) return;
  TPort::ReadFrame();
  Rebuild();
}

void TPollingDevice::CollectParams(ParamLists& lists) {
  for (TParams* list : SignalLists()) {
    // Only lists that own their signals contribute; lists in reference mode are served by
    // RebindParams instead.
    if (list->ListMode != lmOwn) continue;
    TParams* c = nullptr;
    switch (list->ListKind) {
      case pkTS: c = lists.TS; break;
      case pkMTS: c = lists.MTS; break;
      case pkTU: c = lists.TU; break;
      case pkTI: c = lists.TI; break;
      case pkTII: c = lists.TII; break;
      case pkTR: c = lists.TR; break;
      default: break;
    }
    if (c) list->AppendTo(*c);
  }
}

void TPollingDevice::RebindParams() {
  for (TParams* list : SignalLists())
    if (list->ListMode == lmReference) RebindList(*list);
}

void TPollingDevice::ResolveParams() {
  for (TParams* list : SignalLists())
    if (list->NeedsBinding) list->BindToStorage();
}

void TPollingDevice::CopySettingsFrom(const TPollingDevice&) {}

void TPollingDevice::CopySignalsFrom(const TPollingDevice& source) {
  const DeviceLists to = SignalLists();
  // Each target list is used once, so of two source lists with the same kind and mode the second
  // goes to the second such target, not over the first.
  std::array<bool, DeviceLists::Capacity> used{};
  for (const TParams* s : source.SignalLists()) {
    for (int k = 0; k < to.size(); ++k) {
      TParams* t = to.begin()[k];
      if (!used[size_t(k)] && t->ListKind == s->ListKind && t->ListMode == s->ListMode) {
        used[size_t(k)] = true;
        CopyParamNames(*s, *t);
        break;
      }
    }
  }
}

void TPollingDevice::CopyParamNames(const TParams& source, TParams& target) {
  if (&source == &target || target.ListMode != lmOwn) return;
  // The rows must exist before they are filled. The loop still checks both counts, in case the
  // target ends up with another count than asked for.
  target.SetCount(source.Count, QString());
  for (int i = 0; i < source.Count && i < target.Count; ++i) {
    const TParam* s = source.Row(i);
    TParam* t = target.Row(i);
    if (!s || !t) continue;
    t->Position = s->Position;
    t->Name = s->Name;
    t->DefName = s->DefName;
    t->Group = s->Group;
    if (target.ListKind == pkTI) {
      t->Gain = s->Gain;
      t->Offset = s->Offset;
      t->TIGroupName = s->TIGroupName;
    }
  }
}

void TPollingDevice::RebuildPort() {
  if (TPollingPort* port = Port()) port->Rebuild();
}

void TPollingDevice::SyncList(TParams*& list, int kind, bool wanted, bool first) {
  syncOwnList(*this, list, kind, wanted, first);
}

void TPollingDevice::SaveLists() {
  for (TParams* list : SignalLists()) list->SaveConfig();
}

void TPollingDevice::LoadLists() {
  const DeviceLists lists = SignalLists();
  TConfig& c = ctx().config;
  // A list group the device has no list for (its settings stored none, or
  // were not read) takes its names with it: said, never dropped quietly.
  int left = 0;
  {
    ChildGroups groups(c);
    int next = 0;
    for (int tag = groups.Next(); tag >= 0; tag = groups.Next()) {
      bool taken = false;
      for (int k = next; k < lists.size() && !taken; ++k)
        if (TParams* l = lists.begin()[k]; l->KindInfo().GroupTag == tag) {
          l->LoadConfig();
          next = k + 1;
          taken = true;
        }
      if (!taken) ++left;
    }
  }
  const TPollingPort* port = Port();
  const QString caption = Node ? Node->text() : Name;
  ReportListsNotLoaded(c, port && port->Node ? port->Node->text() + QStringLiteral(", ") + caption : caption, left);
}

// --- TPollingPort ------------------------------------------------------------

TPollingPort::TPollingPort(TFrame1& frame, TreeNode* node, const PollingPortKind& kind)
    : TPort(frame.ctx(), node), frame_(frame), groupTag_(kind.GroupTag) {
  FrameClass = QString::fromLatin1(kind.FrameClass);
  Name = QString::fromUtf8(kind.Name);
  Number = ctx().PortNumberMin;
  InterfaceMask = kind.InterfaceMask;
  PopupMenu = kind.Menu;
  ListMode = lmOwn;
  if (Node) Node->setImages(0);
  UpdateCaption();
}

QString TPollingPort::DevicePrefix() const { return QStringLiteral("%1_Порт").arg(Number); }

int TPollingPort::deviceNodes() const {
  if (!Node) return 0;
  const int n = Node->count();
  return n > 0 && Node->firstChild()->text() == linkListCaption() ? n - 1 : n;
}

TreeNode* TPollingPort::deviceNode(int n) const {
  if (!Node || n < 1) return nullptr;
  // The offset is 1 with a link list and 0 without: of three children with the list first, device
  // 1 is child 1 and device 2 is child 2.
  const int offset = Node->count() - deviceNodes();
  return Node->child(n - 1 + offset);
}

TPollingDevice* TPollingPort::Device(int n) const {
  TreeNode* node = deviceNode(n);
  return node ? dynamic_cast<TPollingDevice*>(node->data()) : nullptr;
}

std::vector<TPollingDevice*> TPollingPort::Devices() const {
  std::vector<TPollingDevice*> out;
  const int n = deviceNodes();
  out.reserve(size_t(n));
  for (int i = 1; i <= n; ++i)
    if (TPollingDevice* d = Device(i)) out.push_back(d);
  return out;
}

QString TPollingPort::GetLinkName(int n) const {
  const TreeNode* node = deviceNode(n);
  if (!node) return {};
  const auto* d = dynamic_cast<const TPollingDevice*>(node->data());
  // Built from the node text, so the device's caption has to be up to date first: "5_CC301" with
  // place "A" gives "связь_5_CC301_A".
  QString name = QStringLiteral("связь_") + node->text();
  if (d && !d->Place.isEmpty()) name += QLatin1Char('_') + d->Place;
  return name;
}

QStringList TPollingPort::LinkNames() const {
  QStringList names;
  names.reserve(DeviceCount);
  // Runs to DeviceCount, not to the nodes present, because loading needs the entries before the
  // devices exist; until then their names are empty.
  for (int n = 1; n <= DeviceCount; ++n) names << GetLinkName(n);
  names << ExtraLinkNames();
  return names;
}

std::vector<quint64> TPollingPort::LinkKeys() const {
  std::vector<quint64> keys;
  keys.reserve(DeviceCount);
  for (int n = 1; n <= DeviceCount; ++n) {
    const TreeNode* node = deviceNode(n);
    keys.push_back(node ? node->serial() : 0);
  }
  // The extras are fixed entries: keys no node serial reaches.
  for (qsizetype k = 0, extras = ExtraLinkNames().size(); k < extras; ++k)
    keys.push_back(std::numeric_limits<quint64>::max() - quint64(k));
  return keys;
}

void TPollingPort::Rebuild() {
  if (Updating || !Node) return;
  BeforeLinkRebuild();
  syncOwnList(*this, LinkStatusList, pkTS, DeviceCount > 0, true);
  if (LinkStatusList) LinkStatusList->AssignKeyed(LinkNames(), LinkKeys(), DevicePrefix());
  frame_.RebuildStorage();
}

void TPollingPort::UpdateLinkNames() {
  if (!LinkStatusList) return;
  const QStringList names = LinkNames();
  const QString prefix = DevicePrefix();
  // Only the default names of existing rows change here, so the names and settings just loaded
  // from a file survive.
  for (int k = 0; k < LinkStatusList->Count; ++k)
    if (TParam* p = LinkStatusList->Row(k)) p->DefName = cut(prefix + QLatin1Char('.') + names.value(k));
}

bool TPollingPort::linkListStale() const {
  if (!LinkStatusList) return DeviceCount > 0;
  if (DeviceCount == 0) return true;
  const QStringList names = LinkNames();
  if (LinkStatusList->Count != int(names.size())) return true;
  const QString prefix = DevicePrefix();
  for (int k = 0; k < LinkStatusList->Count; ++k) {
    const TParam* p = LinkStatusList->Row(k);
    if (!p || p->DefName != cut(prefix + QLatin1Char('.') + names[k])) return true;
  }
  return false;
}

bool TPollingPort::recount() {
  DeviceCount = uint8_t(std::min(deviceNodes(), MaxDevices));
  const int n = deviceNodes();
  // A node whose device is still being made: the adding steps rebuild afterwards.
  for (int i = 1; i <= n; ++i)
    if (!Device(i)) return false;
  if (Updating) return false;
  // A changed prefix already calls for a rebuild, so the list is compared only when no device
  // changed.
  return adoptPrefix() || linkListStale();
}

bool TPollingPort::adoptPrefix() {
  const QString prefix = DevicePrefix();
  bool changed = false;
  // Holds back the port's rebuild while the devices do theirs; the caller runs it once afterwards.
  // The flag ends up false, so this must not run inside a longer batch; recount returns before
  // reaching it in that case.
  Updating = true;
  for (TPollingDevice* d : Devices())
    if (d->PortPrefix != prefix) {
      d->PortPrefix = prefix;
      d->Rebuild();
      changed = true;
    }
  Updating = false;
  return changed;
}

void TPollingPort::ChildrenChanged() {
  if (recount()) Rebuild();
}

void TPollingPort::ShowFrame() {
  // The count and the list first, so that the frame shows them as they now are.
  ChildrenChanged();
  TPort::ShowFrame();
}

bool TPollingPort::RoomForDevice() {
  if (deviceNodes() < MaxDevices) return true;
  ctx().boxes.ShowError(QStringLiteral("К порту %1 нельзя подключить больше %2 устройств.")
                            .arg(Node ? Node->text() : Name, QString::number(MaxDevices)));
  return false;
}

TPollingDevice* TPollingPort::AppendDevice(int tag, uint8_t number, bool rebuild) {
  if (!Node || !RoomForDevice()) return nullptr;
  ConfigTree& tree = ctx().tree;
  TreeNode* node = tree.addChild(Node);
  // Raises DeviceCount for the new node. No rebuild follows yet, because recount finds a node
  // without a device.
  ChildrenChanged();
  TPollingDevice* d = CreateDevice(node, tag);
  if (!d) {
    tree.deleteNode(node);
    ChildrenChanged();
    return nullptr;
  }
  d->Number = number;
  d->UpdateCaption();
  // Set by hand here, since otherwise the next recount would find a differing prefix and rebuild
  // the device again.
  d->PortPrefix = DevicePrefix();
  if (rebuild) d->Rebuild();
  return d;
}

void TPollingPort::AddDevice(int tag) {
  if (!AppendDevice(tag, NewDeviceNumber(tag))) return;
  ReadFrame();
  ShowFrame();
}

void TPollingPort::AddPickedDevices(int tag, const QStringList& types) {
  DeviceAddressChoice choice(Node);
  choice.SetTypes(types);
  if (!DeviceServices::Of(frame_).RunAddressPicker(choice)) return;
  bool added = false;
  Updating = true;
  for (const DeviceAddressChoice::Picked& picked : choice.PickedDevices()) {
    TPollingDevice* d = AppendDevice(tag, picked.Address, false);
    if (!d) break;  // the port is full: said once
    added = true;
    d->setName(picked.Type);
    d->UpdateCaption();
    if (!picked.Type.isEmpty()) d->ApplyDeviceType();
    d->Rebuild();
  }
  Updating = false;
  if (added) Rebuild();
  ReadFrame();
  ShowFrame();
}

void TPollingPort::DuplicateDevice(TItem* item) {
  auto* source = dynamic_cast<TPollingDevice*>(item);
  // RoomForDevice comes last because it shows a message, which is wanted only for a device that
  // can be copied at all.
  if (!source || !source->Duplicable() || source->Port() != this || !RoomForDevice()) return;
  // The copy takes what the user sees.
  source->ReadFrame();
  TPollingDevice* copy = AppendDevice(source->TypeId, 1, false);
  if (!copy) return;
  copy->CopySettingsFrom(*source);
  // Makes the lists the copied settings call for, as CopySignalsFrom only fills lists that exist.
  copy->Rebuild();
  copy->CopySignalsFrom(*source);
  // The copied rows carry the source's default names (storage keys): the
  // copy's rebuild gives them its own before anything can save them.
  copy->Rebuild();
}

void TPollingPort::CollectParams(ParamLists& lists) {
  // Link signals come first, then the devices in tree order, which fixes their order in the
  // collected lists.
  if (LinkStatusList && lists.TS) LinkStatusList->AppendTo(*lists.TS);
  for (int n = 1, count = deviceNodes(); n <= count; ++n)
    if (TPollingDevice* d = Device(n)) d->CollectParams(lists);
}

void TPollingPort::RebindParams() {
  for (int n = 1, count = deviceNodes(); n <= count; ++n)
    if (TPollingDevice* d = Device(n)) d->RebindParams();
}

void TPollingPort::ResolveParams() {
  for (TPollingDevice* d : Devices()) d->ResolveParams();
}

void TPollingPort::SetPortNumber(uint8_t n) {
  if (n == Number) return;
  Number = n;
  PortNumberChanged();
}

void TPollingPort::PortNumberChanged() {
  UpdateCaption();
  UpdateDevicePortNames();
}

void TPollingPort::UpdateDevicePortNames() {
  // The rebuild follows even when no device changed, since the link signals carry the port number
  // too.
  adoptPrefix();
  Rebuild();
}

void TPollingPort::SaveConfig() {
  // A saved port holds exactly one link entry per device, as its loader expects.
  if (recount()) Rebuild();
  TConfig& c = ctx().config;
  const int start = c.BeginItem(groupTag_, Version);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  SaveOwnFields(c);
  const std::vector<TPollingDevice*> devices = Devices();
  c.Write<uint8_t>(tagDeviceCount, uint8_t(devices.size()));
  if (LinkedBlock && InterfaceMask != 0) c.Write<uint8_t>(tagBoard, LinkedBlock->Number);
  // Must precede the devices: loading checks only the first group for the link list.
  if (LinkStatusList) LinkStatusList->SaveConfig();
  for (TPollingDevice* d : devices) d->SaveConfig();
  c.EndGroup(start);
}

void TPollingPort::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  LoadOwnFields(c);
  uint8_t count = 0;
  c.Find<uint8_t>(tagDeviceCount, count);
  // A count above the groups present counts those, so that the link-status
  // list made before the devices has no entries for devices that do not come.
  {
    const int pos = c.Pos;
    ChildGroups probe(c);
    int tag = probe.Next();
    if (count > 0 && tag == ParamKindOf(pkTS)->GroupTag) tag = probe.Next();
    int present = 0;
    for (; tag >= 0 && present < count; tag = probe.Next()) ++present;
    count = uint8_t(present);
    c.Pos = pos;
  }
  DeviceCount = count;
  uint8_t board = 0;
  if (InterfaceMask != 0 && c.Find<uint8_t>(tagBoard, board)) {
    if (TBlock* b = FindBlock(board); b && b->Link(this)) {
      LinkedBlock = b;
      if (Node) Node->setImages(ActiveImage);
    }
  }
  UpdateCaption();
  // No device exists yet: the entries get their link names at the end.
  Rebuild();

  ChildGroups groups(c);
  // The link-status list comes first. It is no device: without devices there
  // is no list to take it, and its names are lost on their own.
  int tag = groups.Next();
  bool listLeft = false;
  if (tag == ParamKindOf(pkTS)->GroupTag) {
    if (LinkStatusList) {
      // Entries beyond the devices are the port's to report, with the devices.
      LinkStatusList->OwnerReportsCut = true;
      LinkStatusList->LoadConfig();
    } else {
      listLeft = true;
    }
    tag = groups.Next();
  }
  // The devices' own rebuilds would rename the loaded link entries: the
  // list waits until the last device is read.
  Updating = true;
  ConfigTree& tree = ctx().tree;
  // Groups this port does not take (another kind, or behind the count) are
  // lost to the next save: the load says so, once per port.
  int passedOver = 0;
  for (int i = 0; i < count && tag >= 0 && Node; ++i, tag = groups.Next()) {
    if (!IsDeviceTag(tag)) {
      ++passedOver;
      continue;
    }
    TreeNode* node = tree.addChild(Node);
    TPollingDevice* d = CreateDevice(node, tag);
    if (!d) {
      tree.deleteNode(node);
      ++passedOver;
      continue;
    }
    d->PortPrefix = DevicePrefix();
    groups.Enter();
    d->LoadConfig();
  }
  for (; tag >= 0; tag = groups.Next()) ++passedOver;
  Updating = false;
  const QString caption = Node ? Node->text() : Name;
  if (passedOver > 0)
    c.ReportSkipped(QStringLiteral("%1: устройства из файла не загружены (%2).").arg(caption).arg(passedOver));
  else if (listLeft)
    c.ReportSkipped(QStringLiteral("%1: список связи из файла не загружен.").arg(caption));
  UpdateLinkNames();
  if (LinkStatusList) LinkStatusList->DefaultNamesBeyondStored();
  const int storedLinks = LinkStatusList ? LinkStatusList->StoredCount : -1;
  const QString links = LinkStatusList ? ItemPath(LinkStatusList) : QString();
  // Fewer devices than the record counted: the list follows the devices.
  if (recount()) Rebuild();
  // Stored entries beyond the devices are lost; with devices passed over that is said already.
  const int keptLinks = LinkStatusList ? LinkStatusList->Count : 0;
  if (passedOver == 0 && storedLinks > keptLinks) c.ReportSkipped(TParams::CutText(links, storedLinks, keptLinks));
  if (Node) Node->setExpanded(true);
}
