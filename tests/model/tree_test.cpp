/*
 * Exercises the configuration tree both through its nodes and as a Qt item model. Nodes are added,
 * moved and deleted, and the tests then compare order, levels, indexes and the signals sent. Items
 * hang on nodes and go with them, which the probe class makes visible by logging its destruction.
 */
#include "model/context.h"
#include "model/item.h"
#include "model/tree.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// An item that tells when it is freed.
class Probe : public TItem {
public:
  // The log is borrowed, so the vector must outlive the item.
  Probe(ModelContext& ctx, TreeNode* node, std::vector<QString>* log, QString name) : TItem(ctx, node), log_(log) {
    Name = std::move(name);
  }
  // Runs before the TItem part is destroyed, so Name can still be read.
  ~Probe() override { log_->push_back(Name); }

private:
  std::vector<QString>* log_;
};

}  // namespace

// Display order is depth first, each parent ahead of its children: root, a, a0, a1, b. Levels
// count from 0 at the root, and an index past the last node gives nullptr.
TEST(Tree, DisplayOrderIndexesAndLevels) {
  ConfigTree t;
  TreeNode* root = t.addTop();
  TreeNode* a = t.addChild(root);
  TreeNode* a1 = t.addChild(a);
  TreeNode* b = t.addChild(root);
  TreeNode* a0 = t.insertBefore(a1);
  EXPECT_EQ(t.nodeAt(0), root);
  EXPECT_EQ(t.nodeAt(1), a);
  EXPECT_EQ(t.nodeAt(2), a0);
  EXPECT_EQ(t.nodeAt(3), a1);
  EXPECT_EQ(t.nodeAt(4), b);
  EXPECT_EQ(t.nodeAt(5), nullptr);
  EXPECT_EQ(b->absoluteIndex(), 4);
  EXPECT_EQ(a1->level(), 2);
  EXPECT_EQ(a0->index(), 0);
  EXPECT_EQ(a1->prevSibling(), a0);
  EXPECT_EQ(t.nodeCount(), 5);
}

TEST(Tree, DeleteFreesTheNodeItemFirstThenDescendantsInOrder) {
  std::vector<QString> freed;  // outlives the context, whose items log into it
  ModelContext ctx;
  TreeNode* root = ctx.tree.addTop();
  TreeNode* port = ctx.tree.addChild(root);
  TreeNode* dev = ctx.tree.addChild(port);
  TreeNode* list = ctx.tree.addChild(dev);
  TreeNode* other = ctx.tree.addChild(root);
  // The node takes the item over, which is why nothing here deletes it. Deleting the node further
  // down frees it.
  new Probe(ctx, port, &freed, QStringLiteral("port"));
  new Probe(ctx, dev, &freed, QStringLiteral("device"));
  new Probe(ctx, list, &freed, QStringLiteral("list"));
  new Probe(ctx, other, &freed, QStringLiteral("other"));
  ctx.tree.deleteNode(port);
  EXPECT_EQ(freed, (std::vector<QString>{"port", "device", "list"}));
  EXPECT_EQ(root->count(), 1);
  EXPECT_EQ(root->child(0), other);
}

TEST(Tree, MoveKeepsSubtreeAndModelConsistent) {
  ConfigTree t;
  TreeNode* root = t.addTop();
  TreeNode* a = t.addChild(root);
  TreeNode* b = t.addChild(root);
  TreeNode* c = t.addChild(root);
  TreeNode* a1 = t.addChild(a);
  t.moveNode(c, root, 0);
  EXPECT_EQ(root->child(0), c);
  // The count still includes a itself, so 3 means the end: c, a, b becomes c, b, a.
  t.moveNode(a, root, root->count());
  EXPECT_EQ(root->lastChild(), a);
  EXPECT_EQ(a1->parent(), a);
  t.moveNode(b, a, 0);
  EXPECT_EQ(a->child(0), b);
  EXPECT_EQ(b->level(), 2);
  EXPECT_EQ(t.rowCount(t.indexOf(a)), 2);
  EXPECT_EQ(t.parent(t.indexOf(b)), t.indexOf(a));
}

// A posted selection waits for the event loop. Deleting b before then must withdraw its request,
// or the receiver would get a dangling pointer; the one for a still arrives.
TEST(Tree, PostedSelectionArrivesLaterAndNotForDeletedNodes) {
  ConfigTree t;
  TreeNode* root = t.addTop();
  TreeNode* a = t.addChild(root);
  TreeNode* b = t.addChild(root);
  QSignalSpy spy(&t, &ConfigTree::selectNodeRequested);
  t.PostSelectNode(a);
  t.PostSelectNode(b);
  t.deleteNode(b);
  EXPECT_EQ(spy.count(), 0);  // posted, not sent
  QCoreApplication::processEvents();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<TreeNode*>(), a);
}

TEST(Tree, CaptionAndImagesReachTheModel) {
  ConfigTree t;
  TreeNode* n = t.addTop();
  QSignalSpy spy(&t, &ConfigTree::dataChanged);
  n->setText(QStringLiteral("ВЕЛТО-3307"));
  n->setImages(3);
  EXPECT_EQ(t.data(t.indexOf(n), Qt::DisplayRole).toString(), QStringLiteral("ВЕЛТО-3307"));
  EXPECT_EQ(t.data(t.indexOf(n), ConfigTree::ImageIndexRole).toInt(), 3);
  EXPECT_EQ(t.data(t.indexOf(n), ConfigTree::SelectedIndexRole).toInt(), 3);
  // Two setter calls give three change signals in all.
  EXPECT_EQ(spy.count(), 3);
}

// Insertions, removals and moves shift siblings: every node still knows its row.
TEST(Tree, IndexesStayRightWhileSiblingsComeAndGo) {
  ConfigTree t;
  TreeNode* root = t.addTop();
  std::vector<TreeNode*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(t.addChild(root));
  // Compares the row each child reports with the place where it is actually found.
  auto check = [&] {
    for (int i = 0; i < root->count(); ++i) EXPECT_EQ(root->child(i)->index(), i) << i;
  };
  check();
  t.insertBefore(kids[0]);
  t.insertBefore(kids[0]);  // two ahead of everyone
  check();
  // Child 3 is kids[1] by now, because two nodes were put in front. Its pointer in kids dangles
  // afterwards and must not be used.
  t.deleteNode(root->child(3));
  t.deleteNode(root->child(0));
  check();
  t.moveNode(root->lastChild(), root, 0);
  t.moveNode(root->child(1), root, root->count());
  check();
}
