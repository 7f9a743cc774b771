#pragma once
// A headless tree with the shell's boards, the real IP and access ports, and
// stand-ins for every other port type and (unless a test asks for the real
// one) for the workstation.

#include "model/image.h"
#include "model/params.h"
#include "model/records_bytes.h"
#include "model/storage.h"
#include "ports/port_alarm.h"
#include "ports/port_ip.h"
#include "ports/port_items.h"
#include "shell/configuration_root.h"
#include "shell/rs232.h"
#include "shell_fixture.h"
#include "support/image_patch.h"

#include <functional>

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Tags of the records that follow each other from `at` to the end.
inline std::vector<int> recordTags(const Bytes& b, size_t at) {
  std::vector<int> tags;
  while (at + 8 <= b.size()) {
    tags.push_back(b[at + 2] | b[at + 3] << 8);
    const uint32_t len = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 | uint32_t(b[at + 6]) << 16 |
                         uint32_t(b[at + 7]) << 24;
    if (len < 8) break;
    at += len;
  }
  return tags;
}

// A workstation stand-in: a place, one address, one ТС reference list.
class FakeWorkstation : public TPort, public IWorkstation {
public:
  FakeWorkstation(ModelContext& ctx, TreeNode* node) : TPort(ctx, node) {
    Name = QStringLiteral("ПЭВМ");
    PopupMenu = PopupMenuId::DubbleDelMenu;
    if (!Node) return;
    Node->setText(Name);
    ListTS = TParams::Create(pkTS, ctx, ctx.tree.addChild(Node));
    ListTS->ListMode = lmReference;
    ListTS->Owner = this;
  }

  QString Place;
  uint32_t Address = 0xC0A80100;
  TParams* ListTS = nullptr;

  QString WorkstationPlace() const override { return Place; }
  void CopySettingsFrom(const IWorkstation& source) override {
    Address = static_cast<const FakeWorkstation&>(source).Address;
  }
  std::vector<TParams*> SignalLists() const override { return {ListTS}; }

  void SaveConfig() override {
    TConfig& c = ctx().config;
    const int start = c.BeginItem(TPortIP::WorkstationTag, Version);
    c.WriteString(77, Place);
    c.Write<uint32_t>(49, Address);
    ListTS->SaveConfig();
    c.EndGroup(start);
  }
  void LoadConfig() override {
    TConfig& c = ctx().config;
    if (!c.CheckVersion(Name)) return;
    c.FindString(77, Place);
    c.Find<uint32_t>(49, Address);
    if (c.PeekGroup() == 211) ListTS->LoadConfig();
  }
  void ResolveParams() override {
    if (ListTS->NeedsBinding) ListTS->BindToStorage();
  }
  void RebindParams() override { RebindList(*ListTS); }
};

inline TPort* MakeFakeWorkstation(TFrame1& f, TreeNode* node) { return new FakeWorkstation(f.ctx(), node); }

class PortsTest : public ::testing::Test {
protected:
  explicit PortsTest(WorkstationFactory workstations = MakeFakeWorkstation) {
    RegisterShellItems(registry);
    RegisterStubPorts(registry);
    RegisterPortItems(registry, std::move(workstations));
    frame.CreateTree();
  }

  TController& controller() { return *frame.Controller(); }
  TreeNode* root() { return ctx.tree.root(); }
  TreeNode* proc() { return root()->firstChild(); }
  TPortIP& ip() { return *dynamic_cast<TPortIP*>(proc()->child(0)->data()); }
  TPortAlarm* alarm() { return proc()->count() > 1 ? dynamic_cast<TPortAlarm*>(proc()->child(1)->data()) : nullptr; }
  TParams* diList() {
    for (int i = 1; i < root()->count(); ++i)
      if (root()->child(i)->data()->InterfaceMask == ifDI) return dynamic_cast<TParams*>(root()->child(i)->child(0)->data());
    return nullptr;
  }
  TParams* storage(int kind) { return ctx.Storage->Collection(kind); }
  QStringList children(TreeNode* n) {
    QStringList out;
    for (int i = 0; i < n->count(); ++i) out << n->child(i)->text();
    return out;
  }
  void setType(uint8_t type) {
    controller().SetControllerType(type);
    controller().LoadModelIdentity();
    controller().ApplyModel();
  }
  FakeWorkstation* addWorkstation(const QString& place = {}) {
    frame.SelectNode(ip().Node);
    ip().AddDevice(0);
    auto* ws = dynamic_cast<FakeWorkstation*>(ip().Node->lastChild()->data());
    if (ws && !place.isEmpty()) {
      ws->Place = place;
      ip().RebuildLinkList();
    }
    return ws;
  }
  // The i-th COM board of the tree (0-based).
  TRS232* com(int i) {
    for (int c = 0; c < root()->count(); ++c)
      if (auto* b = dynamic_cast<TRS232*>(root()->child(c)->data()); b && i-- == 0) return b;
    return nullptr;
  }
  // A port of class P from the processor's port menu; it is then the selected item.
  template <typename P>
  P* addPort() {
    frame.AddPortClick(P::GroupTag);
    return dynamic_cast<P*>(ctx.CurrentItem);
  }
  // Selects rows of the discrete-input list into a reference list of a port.
  void pick(TParams* list, std::initializer_list<int> rows) {
    frame.SelectNode(list->Node);
    ctx.Storage->ActivePage = list->ListKind - 1;
    for (int r : rows) diList()->Row(r)->Selected = true;
    ctx.Storage->AddSelectClick();
    for (int r : rows) diList()->Row(r)->Selected = false;
  }
  // The address column of a list, as its frame shows it.
  QStringList addresses(TParams* list) {
    frame.SelectNode(list->Node);
    QStringList out;
    for (int i = 0; i < list->Count; ++i) out << list->Owner->GetParamAddress(i);
    return out;
  }
  bool saveAndLoad() {
    frame.ReadBackCurrent();
    if (!BuildImage(ctx, configRoot, QStringLiteral("test.cfg"))) return false;
    return ParseImage(ctx, configRoot, ctx.ConfigImageSize, QStringLiteral("test.cfg"));
  }
  // Saves, lets `patch` change the image, and opens it again.
  bool reopenPatched(const std::function<void(ImagePatch&)>& patch) {
    frame.ReadBackCurrent();
    if (!BuildImage(ctx, configRoot, QStringLiteral("test.cfg"))) return false;
    boxes.reset();
    ImagePatch img{ctx, ctx.ConfigImageSize};
    patch(img);
    img.seal();
    return ParseImage(ctx, configRoot, img.size, QStringLiteral("test.cfg"));
  }

  RecordingBoxes boxes;
  ModelContext ctx{&boxes};
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  ShellConfigurationRoot configRoot{frame};
};
