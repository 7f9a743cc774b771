/*
 * Checks how boards and ports in a configuration tree number, caption, find and link to each
 * other, and how a controller's identification record is packed into bytes. Each fixture test
 * starts from a fresh tree whose items hang on nodes; a link is held on both sides, as LinkedPort
 * and LinkedBlock, and is mirrored in the node images. The tests therefore check both partners
 * after attaching, detaching or deleting a node.
 */
#include "model/context.h"
#include "model/item.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Controller, processor with IP port and one further port, a board group with
// a nested board, and two plain boards: enough for links and lookups.
class Items : public ::testing::Test {
protected:
  // Must stay first: members are initialised in declaration order, and the ones below build their
  // nodes in ctx.tree. The fixture deletes no item itself, since an item goes with its node.
  ModelContext ctx;
  TreeNode* rootNode = ctx.tree.addTop();
  TBlock* controller = new TBlock(ctx, rootNode);
  TreeNode* procNode = ctx.tree.addChild(rootNode);
  TBlock* proc = new TBlock(ctx, procNode);
  TPort* ipPort = new TPort(ctx, ctx.tree.addChild(procNode));
  TPort* port = makePort(3, QStringLiteral("ПУ"));
  TBlock* board = makeBoard(rootNode, 33, QStringLiteral("COM"));

  TPort* makePort(uint8_t number, const QString& name) {
    auto* p = new TPort(ctx, ctx.tree.addChild(procNode));
    p->Number = number;
    p->Name = name;
    p->UpdateCaption();
    return p;
  }
  TBlock* makeBoard(TreeNode* parent, uint8_t number, const QString& name) {
    auto* b = new TBlock(ctx, ctx.tree.addChild(parent));
    // A non-zero mask is needed for FindBlock to return this board.
    b->InterfaceMask = ifRS485;
    b->Name = name;
    // Comes after Name because no later call here refreshes the caption, which contains both
    // number and name.
    b->SetNumber(number);
    return b;
  }
};

}  // namespace

TEST_F(Items, ConstructorDefaultsAndNodeOwnership) {
  EXPECT_EQ(port->Version, 1);
  EXPECT_EQ(port->ActiveImage, 2);
  EXPECT_EQ(port->InterfaceMask, 0);
  EXPECT_EQ(port->Node->data(), port);
  EXPECT_EQ(FindNode(port), port->Node);
  EXPECT_EQ(ipPort->Node->imageIndex(), -1);
  EXPECT_EQ(ipPort->Node->stateIndex(), -1);
}

TEST_F(Items, Captions) {
  EXPECT_EQ(port->Node->text(), QStringLiteral("3_Порт ПУ"));
  TBlock* ts = makeBoard(rootNode, 1, QStringLiteral("ТС"));
  EXPECT_EQ(ts->Node->text(), QStringLiteral("1_Плата ТС"));
  EXPECT_TRUE(ts->Numbers.test(1));
  EXPECT_EQ(ts->Numbers.count(), 1u);
}

TEST_F(Items, LinkAndUnlinkSetImagesOnBothSides) {
  ASSERT_TRUE(port->AttachFromCombo(1, board));
  EXPECT_EQ(board->LinkedPort, port);
  EXPECT_EQ(port->LinkedBlock, board);
  EXPECT_EQ(board->Node->imageIndex(), 2);
  EXPECT_EQ(port->Node->selectedIndex(), 2);
  EXPECT_FALSE(board->Link(ipPort));  // already linked: nothing changes
  EXPECT_EQ(board->LinkedPort, port);
  port->AttachFromCombo(0, nullptr);  // the "no board" entry
  EXPECT_EQ(board->LinkedPort, nullptr);
  EXPECT_EQ(port->LinkedBlock, nullptr);
  EXPECT_EQ(board->Node->imageIndex(), 0);
  EXPECT_EQ(port->Node->imageIndex(), 0);
}

// A refused attach must leave the port empty and the earlier link untouched, otherwise two ports
// would claim one board.
TEST_F(Items, AttachingToABoardLinkedElsewhereLeavesNoOneSidedLink) {
  TPort* other = makePort(4, QStringLiteral("КП"));
  ASSERT_TRUE(other->AttachFromCombo(1, board));
  EXPECT_FALSE(port->AttachFromCombo(1, board));
  EXPECT_EQ(port->LinkedBlock, nullptr);
  EXPECT_EQ(port->Node->imageIndex(), 0);
  EXPECT_EQ(board->LinkedPort, other);
}

TEST_F(Items, DestroyingALinkedBoardUnlinksItsPort) {
  port->AttachFromCombo(1, board);
  ctx.tree.deleteNode(board->Node);
  EXPECT_EQ(port->LinkedBlock, nullptr);
  EXPECT_EQ(port->Node->imageIndex(), 0);
}

TEST_F(Items, DestroyingALinkedPortUnlinksItsBoardAndParentImageFallsBack) {
  TreeNode* group = ctx.tree.addChild(rootNode);
  auto* groupItem = new TBlock(ctx, group);
  // Differs from the 2 that linked items show, so the group's image is seen to come from its own
  // ActiveImage while a nested board is linked.
  groupItem->ActiveImage = 9;
  TBlock* nested = makeBoard(group, 40, QStringLiteral("DI"));
  new TItem(ctx, ctx.tree.addChild(group));  // a list beside the boards
  ASSERT_TRUE(port->AttachFromCombo(1, nested));
  EXPECT_EQ(group->imageIndex(), 9);
  ctx.tree.deleteNode(port->Node);
  EXPECT_EQ(nested->LinkedPort, nullptr);
  EXPECT_EQ(nested->Node->imageIndex(), 0);
  EXPECT_EQ(group->imageIndex(), 0);
}

TEST_F(Items, GotoLinkPostsTheSelectionOfThePartnerOnlyWhenLinked) {
  QSignalSpy spy(&ctx.tree, &ConfigTree::selectNodeRequested);
  port->GotoLink();
  board->GotoLink();
  // Selection requests are posted, so without this the zero count would pass even if one were
  // still queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
  port->AttachFromCombo(1, board);
  port->GotoLink();
  board->GotoLink();
  QCoreApplication::processEvents();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).value<TreeNode*>(), board->Node);
  EXPECT_EQ(spy.at(1).at(0).value<TreeNode*>(), port->Node);
}

TEST_F(Items, FindBlockSkipsBoardsWithoutInterfaces) {
  // Matches the number searched for below, so only the missing interface mask can exclude the
  // processor.
  proc->Number = 1;
  EXPECT_EQ(port->FindBlock(33), board);
  EXPECT_EQ(port->FindBlock(1), nullptr);
  EXPECT_EQ(port->FindBlock(77), nullptr);
}

TEST_F(Items, FindBlockWorksWhenTheProcessorHasOnlyItsIpPort) {
  // Leaves ipPort as the processor's only child; the board hangs under the root, so the search
  // must reach beyond the port's siblings.
  ctx.tree.deleteNode(port->Node);
  EXPECT_EQ(ipPort->FindBlock(33), board);
}

TEST_F(Items, NamesAreCutToSixtyFourStoredCharacters) {
  port->setName(QString(80, QChar(0x0416)));
  EXPECT_EQ(port->Name.size(), 64);
}

#include "model/ident.h"

TEST(Ident, TwentyThreeBytesInTheControllersLayout) {
  ControllerIdent id;
  id.ModelName = QStringLiteral("ВЕЛТО-3307");
  id.Year = 2025;
  id.Minor = 5;
  id.Major = 2;
  id.Type = 18;
  uint8_t b[ControllerIdent::Size];
  id.ToBytes(b);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[1], 0xC2);  // В
  // Little-endian year: 2025 is 0x07E9, so byte 17 holds 0xE9 and byte 18 holds 0x07.
  EXPECT_EQ(b[17] | b[18] << 8, 2025);
  EXPECT_EQ(b[19], 0xFF);
  // From the top byte down: type 18 (0x12), major 2, minor 5, then 0xFF, which no field set here
  // supplies.
  EXPECT_EQ(id.Packed(), 0x120205FFu);
  EXPECT_EQ(ControllerIdent::FromBytes(b), id);
  id.SetPacked(0x150103FF);
  EXPECT_EQ(id.Type, 21);
  EXPECT_EQ(id.Major, 1);
  EXPECT_EQ(id.Minor, 3);
}
