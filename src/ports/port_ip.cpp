/*
 * Keeps the LAN and GSM settings, the workstation child nodes and a list with one link signal per
 * workstation in step with each other. The tree is the source: the nodes are counted into PcCount,
 * and RebuildLinkList then creates, renames or drops the list to match. The list's node must stay
 * the first child, because workstation numbers are used directly as child indexes from 1. Loading
 * runs the other way round, from the stored count to the list and then the workstations, and
 * corrects the count at the end. Signal collection, saving and loading all depend on this layout.
 */
#include "ports/port_ip.h"

#include "model/child_groups.h"

#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"
#include "platform/codec.h"
#include "shell/controller.h"
#include "shell/treeframe.h"

namespace {

enum Tag : uint16_t {
  tagLan1Address = 49,
  tagLan1Mask = 50,
  tagLan1Gateway = 68,
  tagLan2Address = 103,
  tagLan2Mask = 104,
  tagLan2Gateway = 105,
  tagApn = 53,
  tagUser = 41,
  tagPassword = 34,
  tagAuth = 8,
  tagNetwork = 112,
  tagPcCount = 20,
};

constexpr uint32_t ip(int a, int b, int c, int d) {
  // The casts come before the shifts, since 192 << 24 does not fit a signed int. ip(192, 168, 1,
  // 222) gives 0xC0A801DE.
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}

const QString& linkListCaption() {
  static const QString ts = ParamKindName(pkTS);
  return ts;
}

}  // namespace

TPortIP::TPortIP(TFrame1& frame, TreeNode* node, WorkstationFactory workstations)
    : TPort(frame.ctx(), node), frame_(frame), workstations_(std::move(workstations)) {
  FrameClass = QStringLiteral("TPortIPFrame");
  Name = QStringLiteral("0_Порт_IP");
  if (Node) {
    Node->setImages(14);
    Node->setText(Name);
  }
  // The processor stands in as the IP port's board; it never links back.
  LinkedBlock = ctx().CurrentBoard;
  InterfaceMask = ifIP;
  Number = 255;
  ListMode = lmReference;
  PopupMenu = PopupMenuId::AddPCMenu;
}

TPortIP::~TPortIP() {
  // The processor is no partner to unlink, and while a whole tree is freed
  // it may already be gone.
  LinkedBlock = nullptr;
}

void TPortIP::UpdateCaption() {
  if (Node) Node->setText(Name);
}

// Puts the two interfaces into different /24 networks, 192.168.1 and 192.168.2, without gateways.
// The GSM settings are left alone.
void TPortIP::SetDefaults() {
  Lan1Address = ip(192, 168, 1, 222);
  Lan1Mask = ip(255, 255, 255, 0);
  Lan1Gateway = 0;
  Lan2Address = ip(192, 168, 2, 1);
  Lan2Mask = ip(255, 255, 255, 0);
  Lan2Gateway = 0;
}

bool TPortIP::HasSecondLan() const {
  const TController* c = frame_.Controller();
  return c && c->Hardware.Ethernet >= 2;
}

bool TPortIP::HasGsm() const {
  const TController* c = frame_.Controller();
  return c && c->Hardware.Gsm != 0;
}

int TPortIP::countWorkstationNodes() const {
  if (!Node) return 0;
  const int n = Node->count();
  // The link list's node is known by its caption and only looked for in first place: that node and
  // three workstations make 4 children and a result of 3.
  return n > 0 && Node->firstChild()->text() == linkListCaption() ? n - 1 : n;
}

std::vector<TPort*> TPortIP::Workstations() const {
  std::vector<TPort*> out;
  for (int i = 0; Node && i < Node->count(); ++i) {
    TItem* item = Node->child(i)->data();
    // The cast filters out the link list's node and gives null for a node without an item. The
    // static cast relies on the rule that whatever implements IWorkstation is a TPort.
    if (dynamic_cast<IWorkstation*>(item)) out.push_back(static_cast<TPort*>(item));
  }
  return out;
}

void TPortIP::ShowFrame() {
  // The count and the list first, so that the frame shows them as they now are.
  PcCount = uint8_t(std::min(countWorkstationNodes(), 255));
  RebuildLinkList();
  TPort::ShowFrame();
}

QString TPortIP::GetLinkName(int i) const {
  // Child 0 is the link list, so workstation 1 is child 1. The result is right only while the
  // list's node exists.
  if (!Node || i < 1 || i >= Node->count()) return {};
  const TreeNode* child = Node->child(i);
  const auto* ws = dynamic_cast<const IWorkstation*>(child->data());
  const QString place = ws ? ws->WorkstationPlace() : QString();
  // Both values go in through one arg call, so a "%2" inside the caption is not taken for a
  // placeholder.
  return QStringLiteral("связь_%1_%2").arg(child->text(), place.isEmpty() ? QString::number(i) : place);
}

void TPortIP::RebuildLinkList() {
  if (!Node) return;
  ConfigTree& tree = ctx().tree;
  if (LinkStatusList && PcCount == 0) {
    TreeNode* n = FindNode(LinkStatusList);
    LinkStatusList = nullptr;
    if (n) tree.deleteNode(n);
  } else if (!LinkStatusList && PcCount != 0) {
    // Inserted in front, which moves existing workstations from index 0 and up to 1 and up, where
    // GetLinkName expects them.
    TreeNode* n = tree.insertChild(Node, 0);
    Node->setExpanded(true);
    LinkStatusList = TParams::Create(pkTS, ctx(), n);
    LinkStatusList->Owner = this;
    LinkStatusList->ListMode = lmOwn;
  }
  if (LinkStatusList) {
    // An entry stands for its workstation's node: a change of place renames
    // the workstation's link signal, and whatever refers to it stays.
    QStringList names;
    std::vector<quint64> keys;
    for (int i = 1; i <= PcCount; ++i) {
      names << GetLinkName(i);
      // During a load the count runs ahead of the nodes; such entries get an empty name and key 0
      // until the workstations exist.
      keys.push_back(i < Node->count() ? Node->child(i)->serial() : 0);
    }
    LinkStatusList->AssignKeyed(names, keys, Node->text());
  }
  frame_.RebuildStorage();
}

void TPortIP::UpdateLinkNames(bool copyToName) {
  if (!LinkStatusList || !Node) return;
  for (int i = 0; i < LinkStatusList->Count; ++i) {
    TParam* p = LinkStatusList->Items[size_t(i)];
    if (!p) continue;
    // Row i belongs to child i + 1. Without copyToName only the default name changes, so a shown
    // name just loaded from the configuration stays.
    p->DefName = cp1251::storable(QStringLiteral("%1.%2").arg(Node->text(), GetLinkName(i + 1)), MaxName);
    if (copyToName) p->Name = p->DefName;
  }
}

bool TPortIP::CanAddDevice(int) const { return bool(workstations_); }

TPort* TPortIP::createWorkstation() {
  if (!workstations_ || !Node) return nullptr;
  // The factory needs a node to build on, so the node is added first and removed again when no
  // usable workstation results. PcCount is left to the caller.
  TreeNode* n = ctx().tree.addChild(Node);
  TPort* ws = workstations_(frame_, n);
  if (!ws || !dynamic_cast<IWorkstation*>(ws)) {
    ctx().tree.deleteNode(n);
    return nullptr;
  }
  ws->TypeId = WorkstationTag;
  return ws;
}

void TPortIP::AddDevice(int) {
  if (!createWorkstation()) return;
  ReadFrame();
  // Also recounts the nodes and rebuilds the link list, which gives the new workstation its link
  // entry.
  ShowFrame();
}

void TPortIP::CopyParams(const TParams& source, TParams& target) {
  // Without this check the loop below would release the very rows that are to be copied.
  if (&source == &target) return;
  for (int i = 0; i < target.Count; ++i) {
    TParam* p = target.Items[size_t(i)];
    target.Items[size_t(i)] = nullptr;
    target.ReleaseParam(p);
  }
  target.Count = source.Count;
  for (int i = 0; i < source.Count; ++i) {
    TParam* p = source.Items[size_t(i)];
    // Both lists then hold the same signal, and each needs its own reference because each releases
    // its rows separately. The target must already have room for source.Count rows.
    if (p) p->AddRef();
    target.Items[size_t(i)] = p;
    target.RowFlags[size_t(i)] = source.RowFlags[size_t(i)];
  }
}

void TPortIP::DuplicateDevice(TItem* source) {
  auto* from = dynamic_cast<IWorkstation*>(source);
  // Only a direct child of this port can be duplicated, and only with a factory at hand.
  if (!from || !source->Node || source->Node->parent() != Node || !workstations_) return;
  source->ReadFrame();
  TPort* copy = createWorkstation();
  if (!copy) return;
  auto* to = dynamic_cast<IWorkstation*>(copy);
  to->CopySettingsFrom(*from);
  const std::vector<TParams*> a = from->SignalLists();
  const std::vector<TParams*> b = to->SignalLists();
  // Lists are paired by their place in the fixed order; a missing list or a differing kind is
  // passed over.
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (a[k] && b[k] && a[k]->ListKind == b[k]->ListKind) CopyParams(*a[k], *b[k]);
  PcCount = uint8_t(std::min(countWorkstationNodes(), 255));
  RebuildLinkList();
}

void TPortIP::CollectParams(ParamLists& lists) {
  if (LinkStatusList && lists.TS) LinkStatusList->AppendTo(*lists.TS);
}

void TPortIP::RebindParams() {
  for (TPort* ws : Workstations()) ws->RebindParams();
}

void TPortIP::ResolveParams() {
  for (TPort* ws : Workstations()) ws->ResolveParams();
}

void TPortIP::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint32_t>(tagLan1Address, Lan1Address);
  c.Write<uint32_t>(tagLan1Mask, Lan1Mask);
  c.Write<uint32_t>(tagLan1Gateway, Lan1Gateway);
  c.Write<uint32_t>(tagLan2Address, Lan2Address);
  c.Write<uint32_t>(tagLan2Mask, Lan2Mask);
  c.Write<uint32_t>(tagLan2Gateway, Lan2Gateway);
  c.WriteString(tagApn, GsmApn, MaxGsmText);
  c.WriteString(tagUser, GsmUser, MaxGsmText);
  c.WriteString(tagPassword, GsmPassword, MaxGsmText);
  c.Write<uint8_t>(tagAuth, GsmAuth);
  c.Write<uint8_t>(tagNetwork, GsmNetwork);
  c.Write<uint8_t>(tagPcCount, PcCount);
  // Written ahead of the workstations, because LoadConfig accepts the list's group only as the
  // first child group.
  if (LinkStatusList) LinkStatusList->SaveConfig();
  for (TPort* ws : Workstations()) ws->SaveConfig();
  c.EndGroup(start);
}

void TPortIP::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint32_t>(tagLan1Address, Lan1Address);
  c.Find<uint32_t>(tagLan1Mask, Lan1Mask);
  c.Find<uint32_t>(tagLan1Gateway, Lan1Gateway);
  c.Find<uint32_t>(tagLan2Address, Lan2Address);
  c.Find<uint32_t>(tagLan2Mask, Lan2Mask);
  c.Find<uint8_t>(tagPcCount, PcCount);
  c.Find<uint32_t>(tagLan2Gateway, Lan2Gateway);
  c.FindString(tagApn, GsmApn, MaxGsmText);
  c.FindString(tagUser, GsmUser, MaxGsmText);
  c.FindString(tagPassword, GsmPassword, MaxGsmText);
  c.Find<uint8_t>(tagAuth, GsmAuth);
  c.Find<uint8_t>(tagNetwork, GsmNetwork);

  // No workstation exists yet: the entries get their link names afterwards.
  RebuildLinkList();
  // Only groups inside the port's own group are its list and workstations: a
  // count above those present never takes the next port's group, and groups
  // beyond the count are not loaded.
  int notLoaded = 0;
  int loaded = 0;
  {
    ChildGroups groups(c);
    // The link list's group comes first; without workstations there is no
    // list to take it, and its names went with them.
    const int listTag = ParamKindOf(pkTS)->GroupTag;
    int tag = groups.Next();
    if (tag == listTag) {
      if (LinkStatusList) {
        // Its entries follow the workstations, which say what they lose.
        LinkStatusList->OwnerReportsCut = true;
        // The list loads from its group's header, without Enter; a workstation below is loaded
        // after Enter. Even when no list takes the group, the scan must step past it.
        LinkStatusList->LoadConfig();
      }
      tag = groups.Next();
    }
    for (int i = 0; tag >= 0; ++i, tag = groups.Next()) {
      // With a count of 2 and three workstation groups, the third is counted as not loaded. A
      // group with another tag, or one the factory makes nothing of, is counted the same way.
      TPort* ws = i < PcCount && tag == WorkstationTag ? createWorkstation() : nullptr;
      if (!ws) {
        ++notLoaded;
        continue;
      }
      groups.Enter();
      ws->LoadConfig();
      ++loaded;
    }
  }
  if (notLoaded > 0)
    c.ReportSkipped(QStringLiteral("%1: ПЭВМ из файла не загружены (%2).").arg(Name).arg(notLoaded));

  // Taken now because the rebuild below may shorten the list, or delete it when no workstation was
  // loaded.
  const int storedLinks = LinkStatusList ? LinkStatusList->StoredCount : -1;
  const QString links = LinkStatusList ? ItemPath(LinkStatusList) : QString();
  UpdateLinkNames(false);
  if (LinkStatusList) LinkStatusList->DefaultNamesBeyondStored();
  // A count above the workstations present counts those: no link entry without one.
  if (loaded < PcCount) {
    PcCount = uint8_t(loaded);
    RebuildLinkList();
  }
  const int keptLinks = LinkStatusList ? LinkStatusList->Count : 0;
  // With 4 stored links and 2 kept the loss is reported, unless skipped groups were already
  // reported above.
  if (notLoaded == 0 && storedLinks > keptLinks) c.ReportSkipped(TParams::CutText(links, storedLinks, keptLinks));
  if (Node) Node->setExpanded(true);
}
