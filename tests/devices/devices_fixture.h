#pragma once
// A headless tree with the shell's boards, the real IP and access ports, the
// polling ports, and stand-ins for the other port types.

#include "devices/device_items.h"
#include "devices/kp.h"
#include "devices/port_kp.h"
#include "support/image_patch.h"
#include "model/records_bytes.h"
#include "model/image.h"
#include "model/params.h"
#include "model/storage.h"
#include "ports/port_items.h"
#include "shell/configuration_root.h"
#include "shell_fixture.h"

class DevicesTest : public ::testing::Test {
protected:
  DevicesTest() {
    RegisterShellItems(registry);
    RegisterStubPorts(registry);
    RegisterPortItems(registry);
    RegisterDeviceItems(registry);
    frame.CreateTree();
  }

  TController& controller() { return *frame.Controller(); }
  TreeNode* root() { return ctx.tree.root(); }
  TreeNode* proc() { return root()->firstChild(); }
  TParams* storage(int kind) { return ctx.Storage->Collection(kind); }

  TPortKP* addPort(uint8_t number) {
    frame.AddPortClick(TPortKP::Tag);
    auto* p = dynamic_cast<TPortKP*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(number);
    return p;
  }
  // "Добавить КП" on the port, as the tree's menu does it.
  TKP* addStation(TPortKP* port) {
    frame.SelectNode(port->Node);
    frame.AddRTUClick(0);
    return dynamic_cast<TKP*>(port->Node->lastChild()->data());
  }
  TKP* addStation(TPortKP* port, uint8_t number) {
    TKP* s = addStation(port);
    s->Number = number;
    s->Rebuild();
    return s;
  }
  // The i-th remote-station port under the processor (0-based).
  TPortKP* kpPort(int i) {
    for (int c = 0; c < proc()->count(); ++c)
      if (auto* p = dynamic_cast<TPortKP*>(proc()->child(c)->data()); p && i-- == 0) return p;
    return nullptr;
  }
  static QStringList children(const TreeNode* n) {
    QStringList out;
    for (int i = 0; i < n->count(); ++i) out << n->child(i)->text();
    return out;
  }
  static QStringList defNames(const TParams* list) {
    QStringList out;
    for (int i = 0; list && i < list->Count; ++i) out << (list->Row(i) ? list->Row(i)->DefName : QString());
    return out;
  }
  static QStringList names(const TParams* list) {
    QStringList out;
    for (int i = 0; list && i < list->Count; ++i) out << (list->Row(i) ? list->Row(i)->Name : QString());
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
    boxes.reset();  // the save's warning about ports without a board
    ImagePatch img{ctx, ctx.ConfigImageSize};
    patch(img);
    img.seal();
    return ParseImage(ctx, configRoot, img.size, QStringLiteral("test.cfg"));
  }

  // An item's group alone, as its SaveConfig writes it.
  Bytes save(TItem& item) {
    ctx.config.StartWrite(0, 1 << 18);
    item.SaveConfig();
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
  // Loads a group written by hand into the item, as its port's loader would.
  void load(TItem& item, const Bytes& g) {
    std::memcpy(ctx.image.data(), g.data(), g.size());
    ctx.config.StartRead(TConfig::HeaderSize, int(g.size()));
    ctx.config.GroupStart = 0;
    item.LoadConfig();
  }
  // --- meters and I/O modules ---
  // A COM-port board no port runs on, or nullptr.
  TBlock* freeComBoard() {
    for (int c = 1; c < root()->count(); ++c)
      if (auto* b = dynamic_cast<TBlock*>(root()->child(c)->data());
          b && (b->InterfaceMask & (ifRS232 | ifRS485)) && !b->LinkedPort)
        return b;
    return nullptr;
  }

  RecordingBoxes boxes;
  ModelContext ctx{&boxes};
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
  ShellConfigurationRoot configRoot{frame};
};
