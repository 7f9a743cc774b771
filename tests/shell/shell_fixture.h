/*
 * Builds a controller tree in memory for tests. The shell's own items are registered first, stubs
 * then take the tags left over, and only after that is the default tree created from the registry.
 * Message boxes are recorded, so a test can script the answers and read back the questions and
 * errors. The helpers look nodes up afresh on every call, because a change of model adds and
 * removes nodes.
 */
#pragma once
// A headless configuration tree with the shell's boards and stand-in ports.

#include "model/context.h"
#include "model/tree.h"
#include "shell/controller.h"
#include "shell/treeframe.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>

// A port that saves its number and loads it back; enough for the tree rules.
class StubPort : public TPort {
public:
  StubPort(ModelContext& ctx, TreeNode* node, int tag) : TPort(ctx, node) {
    Name = QStringLiteral("P%1").arg(tag);
    InterfaceMask = tag == 100 ? ifIP : tag == 123 ? ifAlarm : ifRS485;
    Number = tag == 100 ? 255 : 2;
    PopupMenu = PopupMenuId::DeleteMenu;
    UpdateCaption();
  }
  void SaveConfig() override {
    TConfig& c = ctx().config;
    const int start = c.BeginItem(TypeId, Version);
    c.Write<uint8_t>(1, Number);
    // Field 2 exists only for a linked port; on loading, its absence leaves the port unattached.
    if (LinkedBlock) c.Write<uint8_t>(2, LinkedBlock->Number);
    c.EndGroup(start);
  }
  void LoadConfig() override {
    TConfig& c = ctx().config;
    if (!c.CheckVersion(Name)) return;
    c.Find<uint8_t>(1, Number);
    uint8_t board = 0;
    // The link is stored as a board number, so the board must already be in the tree when its port
    // loads; an unmatched number attaches nothing.
    if (c.Find<uint8_t>(2, board))
      if (TBlock* b = FindBlock(board)) AttachFromCombo(1, b);
    UpdateCaption();
  }
};

// Until the discrete boards are registered by the shell, stand-ins with their masks.
class StubBoard : public TBlock {
public:
  StubBoard(ModelContext& ctx, TreeNode* node, int tag) : TBlock(ctx, node) {
    InterfaceMask = tag == 121 ? ifDI : ifDO;
    Name = tag == 121 ? QStringLiteral("Узел сигнализации") : QStringLiteral("Узел управления");
    if (Node) Node->setText(Name);
  }
  void SaveConfig() override {
    const int start = ctx().config.BeginItem(TypeId, Version);
    ctx().config.EndGroup(start);
  }
};

inline void RegisterStubPorts(ItemRegistry& r) {
  for (int tag : {121, 122})
    if (!r.board(tag))
      r.addBoard(tag, [](TFrame1& f, TreeNode* node, int tag) -> TItem* { return new StubBoard(f.ctx(), node, tag); });
  // 131 is absent from this list, and the test of an unknown port tag depends on that.
  for (int tag : {100, 101, 102, 106, 112, 115, 117, 118, 119, 120, 123, 125, 129, 132, 133, 135})
    r.addPort(tag, [](TFrame1& f, TreeNode* node, int tag) -> TItem* { return new StubPort(f.ctx(), node, tag); });
}

class ShellTest : public ::testing::Test {
protected:
  ShellTest() {
    RegisterShellItems(registry);
    RegisterStubPorts(registry);
    frame.CreateTree();
  }

  TController& controller() { return *frame.Controller(); }
  TreeNode* root() { return ctx.tree.root(); }
  TreeNode* proc() { return root()->firstChild(); }
  QStringList rootChildren() {
    QStringList out;
    for (int i = 0; i < root()->count(); ++i) out << root()->child(i)->text();
    return out;
  }
  QStringList procChildren() {
    QStringList out;
    for (int i = 0; i < proc()->count(); ++i) out << proc()->child(i)->text();
    return out;
  }
  StubPort* addPort(int tag, uint8_t number) {
    // AddPort takes the type from PendingTag, so the tag has to be set first. The cast below holds
    // only for tags registered to StubPort.
    frame.PendingTag = tag;
    auto* p = static_cast<StubPort*>(frame.AddPort());
    p->Number = number;
    p->UpdateCaption();
    return p;
  }
  void setType(uint8_t type) {
    // The order matters: the type selects the identity, and ApplyModel then fits boards, ports and
    // menu to both.
    controller().SetControllerType(type);
    controller().LoadModelIdentity();
    controller().ApplyModel();
  }

  // Members are built in this order and destroyed in reverse, so the frame goes before the
  // registry, context and boxes it was given.
  RecordingBoxes boxes;
  ModelContext ctx{&boxes};
  ItemRegistry registry;
  TFrame1 frame{ctx, registry};
};
