/*
 * Tests the configuration tree without a window: which boards and ports a model gets, what the
 * port menu offers, and how selecting, deleting, dragging and saving behave. Most tests drive the
 * frame or the controller as a user action would and then read the tree, the context and the
 * recorded boxes. Changes of type and version pass through the controller, which adapts the tree
 * and the set of allowed ports together. The last two tests need no tree, as they call plain
 * functions on tables and bytes.
 */
#include "shell/proc.h"
#include "shell/rs232.h"
#include "shell_fixture.h"

#include <QCoreApplication>
#include <functional>

namespace {

std::vector<int> enabledTags(TFrame1& f) {
  std::vector<int> out;
  for (const auto& e : f.PortMenu())
    if (e.enabled) out.push_back(e.tag);
  // Sorted, so the expected lists do not depend on the order of the menu.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST_F(ShellTest, DefaultTreeOfType18) {
  EXPECT_EQ(root()->text(), QStringLiteral("ВЕЛТО-3307"));
  EXPECT_EQ(rootChildren(), (QStringList{"Процессор", "Узел сигнализации", "Узел управления", "COM_0.1 RS485",
                                         "COM_0.2 RS485", "COM_0.3 RS485"}));
  EXPECT_EQ(procChildren(), (QStringList{"255_Порт P100", "2_Порт P123"}));
  // The current board is the processor even though the root is selected, so a port added right
  // away has a board to go to.
  EXPECT_EQ(ctx.CurrentBoard, proc()->data());
  EXPECT_EQ(frame.SelectedNode, root());
  EXPECT_EQ(ctx.PortNumberMax, 8);
}

TEST_F(ShellTest, TypeChangesAdaptBoardsAccessPortAndMenu) {
  setType(21);
  EXPECT_EQ(rootChildren(), (QStringList{"Процессор", "Узел сигнализации", "COM_0.1 RS232", "COM_0.2 RS485"}));
  // The access port outlives the change from 18 to 21; only type 25 removes it, and the return to
  // 18 brings it back.
  EXPECT_EQ(proc()->child(1)->data()->InterfaceMask, ifAlarm);
  EXPECT_EQ(ctx.PortNumberMax, 5);
  EXPECT_FALSE(ctx.TwoPosTSAllowed);
  EXPECT_EQ(enabledTags(frame), (std::vector<int>{102, 106, 112, 115, 118, 123, 125}));

  setType(25);
  EXPECT_EQ(rootChildren(),
            (QStringList{"Процессор", "Узел сигнализации", "COM_0.1 RS485", "COM_0.2 RS485", "COM_0.3 RS485"}));
  EXPECT_EQ(procChildren(), QStringList{"255_Порт P100"});  // no access port on type 25

  setType(18);
  EXPECT_EQ(rootChildren().size(), 6);
  EXPECT_EQ(procChildren().size(), 2);
  // Board codes stay unique however often the model changes.
  std::set<int> codes;
  // Starts at 1 because the first child is the processor. A set refuses a second insert of the
  // same value, so a repeated board code fails at once.
  for (int i = 1; i < root()->count(); ++i)
    if (auto* b = dynamic_cast<TRS232*>(root()->child(i)->data())) {
      EXPECT_TRUE(codes.insert(b->Number).second);
    }
  EXPECT_EQ(codes, (std::set<int>{33, 34, 35}));
}

TEST_F(ShellTest, DeletedComBoardIsRecreatedWithAFreeCode) {
  // The first COM board, with code 33. Recreating it must reuse that freed code: 36 would be
  // unique too, but the expected set rules it out.
  frame.SelectNode(root()->child(3));  // COM_0.1
  frame.DeleteCurrent();
  controller().ApplyModel();
  std::vector<int> codes;
  for (int i = 1; i < root()->count(); ++i)
    if (auto* b = dynamic_cast<TRS232*>(root()->child(i)->data())) codes.push_back(b->Number);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{33, 34, 35}));
}

TEST_F(ShellTest, SingletonPortsKeepTheirMenuEntryOffWhileTheyExist) {
  auto isEnabled = [&](int tag) {
    for (const auto& e : frame.PortMenu())
      if (e.tag == tag) return e.enabled;
    return false;
  };
  EXPECT_TRUE(isEnabled(132));
  frame.AddPortClick(132);
  // The menu entries follow the model, so it is applied again after the port has been added.
  controller().ApplyModel();
  EXPECT_FALSE(isEnabled(132));
  EXPECT_TRUE(isEnabled(133));
  EXPECT_FALSE(isEnabled(0));      // "Отмена" carries no allowed tag
  // Fails only if the entry is enabled while the controller does not allow the tag; an entry that
  // is missing or disabled passes.
  EXPECT_FALSE(isEnabled(131) && !controller().AllowedPorts.test(131));
}

TEST_F(ShellTest, UnknownPortTagIsReportedAndLeavesNoNode) {
  const int before = proc()->count();
  // No factory is registered for 131. The node made for the port has to be removed again, or the
  // tree would keep a node without an item.
  frame.AddPortClick(131);
  EXPECT_EQ(proc()->count(), before);
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Неизвестный тип порта,\rID = 131")});
}

TEST_F(ShellTest, BoardFactoryKnowsExactlyItsTags) {
  // Covers every byte value, so a tag that gains or loses its factory by mistake is noticed. A
  // node is deleted in each round, with or without an item.
  for (int tag = 0; tag < 256; ++tag) {
    TreeNode* n = ctx.tree.addChild(root());
    TItem* item = frame.CreateBoard(tag, n);
    const bool expected = tag == 0 || tag == 121 || tag == 122 || tag == 200 || tag == 223;
    EXPECT_EQ(item != nullptr, expected) << tag;
    if (item) {
      EXPECT_EQ(item->TypeId, tag);
    }
    ctx.tree.deleteNode(n);
  }
  TreeNode* n = ctx.tree.addChild(root());
  // The board code is 32 plus the ordinal, so ordinal 5 gives 37.
  frame.ComOrdinal = 5;
  auto* rs232 = dynamic_cast<TRS232*>(frame.CreateBoard(200, n));
  ASSERT_NE(rs232, nullptr);
  EXPECT_EQ(rs232->Interface, 0);
  EXPECT_EQ(rs232->InterfaceMask, ifRS232);
  EXPECT_EQ(rs232->Number, 37);
}

// Four clicks give three questions, because the root cannot be deleted and asks nothing. The
// wording differs for a board, a port and a device below a port.
TEST_F(ShellTest, DeleteQuestionsByLevel) {
  frame.SelectNode(root()->child(1));
  frame.DeleteClick();
  StubPort* p = addPort(101, 3);
  frame.SelectNode(p->Node);
  frame.DeleteClick();
  TreeNode* dev = ctx.tree.addChild(p->Node);
  // The item attaches itself to the node it is given and is reached through that node from then
  // on; the test keeps no pointer.
  new StubPort(ctx, dev, 101);
  frame.SelectNode(dev);
  frame.DeleteClick();
  frame.SelectNode(root());
  frame.DeleteClick();
  EXPECT_EQ(boxes.questions(), (QStringList{"Удалить плату Узел сигнализации ?", "Удалить порт 3_Порт P101 ?",
                                            "Удалить блок 2_Порт P101 ?"}));
  EXPECT_EQ(proc()->count(), 3);  // every answer was "no"
}

// Builds two levels below the port, so the delete has to take down a whole subtree. Afterwards the
// two default ports remain, and the selected node and current item must agree instead of pointing
// at freed ones.
TEST_F(ShellTest, DeletingAPortWithDevicesFreesThemAndSelectsAnotherNode) {
  StubPort* p = addPort(102, 3);
  for (int i = 0; i < 3; ++i) {
    TreeNode* dev = ctx.tree.addChild(p->Node);
    new StubPort(ctx, dev, 102);
    new TItem(ctx, ctx.tree.addChild(dev));
  }
  frame.SelectNode(p->Node);
  boxes.answer(mrOk);
  frame.DeleteClick();
  EXPECT_EQ(proc()->count(), 2);
  EXPECT_NE(frame.SelectedNode, nullptr);
  EXPECT_EQ(ctx.CurrentItem, frame.SelectedNode->data());
}

// Selection moves up to the parent here, so the user stays on the port whose device has gone.
TEST_F(ShellTest, DeletingADeviceSelectsItsPort) {
  StubPort* p = addPort(102, 3);
  TreeNode* dev = ctx.tree.addChild(p->Node);
  new StubPort(ctx, dev, 102);
  frame.SelectNode(dev);
  frame.DeleteCurrent();
  EXPECT_EQ(frame.SelectedNode, p->Node);
  EXPECT_EQ(p->Node->count(), 0);
}

// After a delete the tree highlights exactly the node whose frame is shown.
TEST_F(ShellTest, DeletingHighlightsTheNodeWhoseItemIsCurrent) {
  StubPort* port = addPort(102, 3);
  TreeNode* dev = ctx.tree.addChild(port->Node);
  new StubPort(ctx, dev, 102);
  struct Case {
    const char* what;
    std::function<TreeNode*()> node;
  };
  // The nodes are looked up when their turn comes, since earlier cases change the tree. The device
  // comes before its port, because deleting the port would take the device with it.
  const Case cases[] = {
      {"a board", [this] { return root()->child(1); }},
      {"the last board", [this] { return root()->lastChild(); }},
      {"a device", [dev] { return dev; }},
      {"a port", [port] { return port->Node; }},
  };
  for (const Case& c : cases) {
    frame.SelectNode(c.node());
    frame.DeleteCurrent();
    ASSERT_NE(frame.SelectedNode, nullptr) << c.what;
    EXPECT_EQ(ctx.CurrentItem, frame.SelectedNode->data()) << c.what;
    const QModelIndex shown = ctx.tree.indexOf(frame.SelectedNode);
    EXPECT_EQ(frame.selectionModel()->currentIndex(), shown) << c.what;
    // Comparing the whole list also catches an old row that stayed highlighted beside the new one.
    EXPECT_EQ(frame.selectionModel()->selectedIndexes(), QModelIndexList{shown}) << c.what;
  }
}

TEST_F(ShellTest, PostedGotoSelectsThePartnerAfterTheEvent) {
  StubPort* p = addPort(102, 3);
  auto* board = dynamic_cast<TBlock*>(root()->child(3)->data());
  ASSERT_TRUE(p->AttachFromCombo(1, board));
  frame.SelectNode(p->Node);
  p->GotoLink();
  // GotoLink only posts the change, so the frame it is called from is still shown until events are
  // processed.
  EXPECT_EQ(frame.SelectedNode, p->Node);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.SelectedNode, board->Node);
}

TEST_F(ShellTest, SaveChecks) {
  StubPort* a = addPort(102, 3);
  StubPort* b = addPort(112, 3);
  auto* board = dynamic_cast<TBlock*>(root()->child(3)->data());
  a->AttachFromCombo(1, board);
  // SaveConfig is called directly here, so the writer has to be started by hand first.
  ctx.config.StartWrite(0x90, 100000);
  // Cleared before each save, because the flag is an output of the checks and would otherwise
  // still hold the last result.
  ctx.SaveAborted = false;
  controller().SaveConfig();
  EXPECT_TRUE(ctx.SaveAborted);
  // Two ports numbered 3 abort the save. The unlinked port is only reported: once the numbers
  // differ, the same message appears and the save goes through.
  EXPECT_EQ(boxes.errors(),
            (QStringList{"Обнаружены порты с одинаковым адресом.", "Не все порты связаны с COM."}));

  boxes.reset();
  b->Number = 4;
  b->UpdateCaption();
  ctx.SaveAborted = false;
  controller().SaveConfig();
  EXPECT_FALSE(ctx.SaveAborted);
  EXPECT_EQ(boxes.errors(), QStringList{"Не все порты связаны с COM."});

  boxes.reset();
  setType(21);  // type 112 is allowed on 21, 102 too; 101 is not
  StubPort* c = addPort(101, 5);
  ctx.SaveAborted = false;
  controller().SaveConfig();
  EXPECT_TRUE(ctx.SaveAborted);
  EXPECT_TRUE(boxes.errors().contains(QStringLiteral("Порт ") + c->Name +
                                      QStringLiteral(" не совместим с контроллером или его версией ПФ.")));
  // The rejected port is also marked in the tree by its state icon, so the user can find it.
  EXPECT_EQ(c->Node->stateIndex(), 3);
}

TEST_F(ShellTest, VersionButtonClampsToTheLimitOfTheType) {
  // 2.7 exceeds the limit of type 18 and becomes 2.5. The limit belongs to the type: on 21 below,
  // 2.0 becomes 1.3.
  controller().ApplyVersion(2, 7);
  EXPECT_EQ(ctx.Ident.Major, 2);
  EXPECT_EQ(ctx.Ident.Minor, 5);
  EXPECT_EQ(ctx.Ident.Letter, 0xFF);
  controller().ApplyVersion(1, 0);
  EXPECT_EQ(ctx.Ident.Major, 1);
  EXPECT_EQ(ctx.Ident.Year, 2023);
  // The allowed ports follow the version as well as the type, so they are checked after the step
  // down to 1.0.
  EXPECT_TRUE(controller().AllowedPorts.test(119));
  EXPECT_FALSE(controller().AllowedPorts.test(131));
  setType(21);
  controller().ApplyVersion(2, 0);
  EXPECT_EQ(ctx.Ident.Major, 1);
  EXPECT_EQ(ctx.Ident.Minor, 3);
}

TEST_F(ShellTest, TypeQuestionNamesOldAndNewModel) {
  EXPECT_EQ(controller().TypeChangeQuestion(21),
            QStringLiteral("Изменить тип контроллера\rс\rВЕЛТО-3307  v 2.5  2025\rна\rВЕЛТО-3307ПМ  v 1.3  2024"));
}

// The first node is the one dragged, the second the one under the pointer, with null for empty
// space. A move is accepted only among like nodes: ports before ports, COM boards before COM
// boards. The IP port and the access port neither move nor give up their places.
TEST_F(ShellTest, DragRules) {
  StubPort* a = addPort(102, 3);
  StubPort* b = addPort(112, 4);
  TreeNode* devA = ctx.tree.addChild(a->Node);
  new StubPort(ctx, devA, 102);
  TreeNode* listA = ctx.tree.addChild(a->Node);
  (new TItem(ctx, listA))->ListKind = 1;
  TreeNode* devB = ctx.tree.addChild(b->Node);
  new StubPort(ctx, devB, 112);
  TreeNode* com1 = root()->child(3);
  TreeNode* com3 = root()->child(5);
  TreeNode* di = root()->child(1);
  TreeNode* ip = proc()->child(0);
  TreeNode* alarm = proc()->child(1);

  struct Case {
    const char* what;
    TreeNode* d;
    TreeNode* t;
    bool accept;
  };
  const Case cases[] = {
      {"root", root(), nullptr, false},
      {"processor", proc(), com1, false},
      {"ip port", ip, a->Node, false},
      {"access port", alarm, a->Node, false},
      {"list", listA, devA, false},
      {"port before port", b->Node, a->Node, true},
      {"port onto ip port", a->Node, ip, false},
      {"port before access port", b->Node, alarm, false},
      {"port onto board", a->Node, com1, false},
      {"com before com", com3, com1, true},
      {"com before di", com3, di, false},
      {"com to the end", com1, nullptr, true},
      {"di to the end", di, nullptr, false},
      {"board onto processor", com1, proc(), false},
      {"port to empty space", a->Node, nullptr, false},
      {"device onto list", devA, listA, false},
      {"device to port of other kind", devA, devB, false},
  };
  for (const Case& c : cases) EXPECT_EQ(frame.DragAccept(c.d, c.t), c.accept) << c.what;
}

TEST_F(ShellTest, DropMovesAndRenumbersNothingElse) {
  StubPort* a = addPort(102, 3);
  StubPort* b = addPort(112, 4);
  frame.SelectNode(b->Node);
  frame.Drop(b->Node, a->Node);
  // The dragged node goes in before the target. The default ports hold positions 0 and 1, so the
  // swap shows at 2 and 3.
  EXPECT_EQ(proc()->child(2), b->Node);
  EXPECT_EQ(proc()->child(3), a->Node);
}

TEST(Gating, TableByFrameAndVersion) {
  auto names = [](const std::vector<GateAction>& v) {
    QStringList out;
    for (const auto& g : v) out << (g.hide ? "hide " : "disable ") + g.component;
    return out;
  };
  // Major and minor are compared as numbers: 1.26 is older than 2.0, although its minor is larger.
  ControllerIdent v10, v20, v126, v21;
  v10.Major = 1, v10.Minor = 0;
  v20.Major = 2, v20.Minor = 0;
  v126.Major = 1, v126.Minor = 26;
  v21.Major = 2, v21.Minor = 1;
  EXPECT_EQ(names(GatingFor("TRS232Frame", v20, 18)), QStringList{"disable InterfaceBox"});
  EXPECT_EQ(names(GatingFor("TProcFrame", v20, 18)), QStringList{});
  // These are the seven components that the processor frame's own test finds hidden on firmware 1.
  EXPECT_EQ(names(GatingFor("TProcFrame", v10, 18)).size(), 7);
  EXPECT_EQ(names(GatingFor("TPCFrame", v126, 18)),
            (QStringList{"disable RiseBoxTI", "disable CycleBoxTI", "disable AskBoxTI", "disable AskBoxTII"}));
  EXPECT_EQ(names(GatingFor("TPCFrame", v21, 18)), QStringList{"disable TabSheetAddr"});
  EXPECT_EQ(names(GatingFor("TKPFrame", v10, 21)), QStringList{});
  EXPECT_EQ(names(GatingFor("TKPFrame", v10, 18)).size(), 7);
  const auto pu = GatingFor("TPUFrame", v20, 18);
  ASSERT_EQ(pu.size(), 2u);
  EXPECT_EQ(pu[1].component, QStringLiteral("ProtBox"));
  EXPECT_EQ(pu[1].comboIndex, 2);
  // Only this frame class has a replacement for firmware 1; the similar name below must come back
  // unchanged.
  EXPECT_EQ(EffectiveFrameClass("TFrameTS", v10), QStringLiteral("TFrameTSold"));
  EXPECT_EQ(EffectiveFrameClass("TFrameTS", v20), QStringLiteral("TFrameTS"));
  EXPECT_EQ(EffectiveFrameClass("TFrameMTS", v10), QStringLiteral("TFrameMTS"));
}

TEST(DosToWin, CyrillicLettersMoveToCodePage1251) {
  // The letters lie in two runs: 0x80 to 0xAF move up by 0x40 and 0xE0 to 0xEF by 0x10, while 0xF0
  // and ASCII stay. The space before the A also ends the hex escape, which would otherwise take
  // the A as a further digit.
  EXPECT_EQ(DosToWin(QByteArray("\x80\xaf\xe0\xef\xf0 A", 7)), QByteArray("\xc0\xef\xf0\xff\xf0 A", 7));
}
