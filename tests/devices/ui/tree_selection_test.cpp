// The tree's marked row is the node whose frame is open, on every path that
// changes the tree under the selection: clicks whose read-back adds or drops
// list nodes above the clicked row, a drag and the click after it, adding,
// duplicating and deleting devices, renumbering the port, New and Open. Del
// and the popup menu then name that node.
#include "devices/ui/device_frames.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/rtu_frame.h"
#include "model/ui/list_frames.h"
#include "modbus_fixture.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

namespace {

// Stands in for a drag's own event loop, which takes the button's release.
class ReleaseEater : public QObject {
protected:
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::MouseButtonRelease; }
};

class TreeSelection : public FramesOn<ModbusTest> {
protected:
  TreeSelection() : FramesOn(QSize(1200, 800)) {
    RegisterDeviceFrames(frames);
    RegisterListFrames(frames, services);
    RegisterShellFrames(frames, {frame, nullptr, {}, {}});
  }

  QModelIndex indexOf(TreeNode* n) { return ctx.tree.indexOf(n); }
  QPoint centre(TreeNode* n) { return widget.BlockTree->visualRect(indexOf(n)).center(); }
  void click(TreeNode* n) { QTest::mouseClick(widget.BlockTree->viewport(), Qt::LeftButton, {}, centre(n)); }
  // Presses on d, moves a little and then onto target as a hand does, and drops there.
  void drag(TreeNode* d, TreeNode* target) {
    QWidget* view = widget.BlockTree->viewport();
    const QPoint from = centre(d), to = centre(target);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(2, 0));
    QTest::mouseMove(view, to);
    // Without a platform drag the move returns at once: the drop is the tree's.
    frame.Drop(d, target);
    ReleaseEater eater;
    view->installEventFilter(&eater);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    view->removeEventFilter(&eater);
  }
  void setCell(int row, int column, const QString& text) {
    auto* f = dynamic_cast<TRTUFrame*>(widget.currentFrameWidget());
    ASSERT_NE(f, nullptr);
    f->TSGrid->item(row - 1, column - 1)->setText(text);
  }
  QAction* menuAction(const char* name) {
    QMenu* m = widget.popupMenu();
    return m ? m->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
  }

  // The node is the selected one, its item the current one with its frame
  // open, it alone is highlighted and current in the view, and Del asks for it.
  void expectMarked(TreeNode* n, const char* step) {
    SCOPED_TRACE(step);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(frame.SelectedNode, n);
    EXPECT_EQ(ctx.CurrentItem, n->data());
    if (TEditorFrame* f = widget.currentFrameWidget()) {
      EXPECT_EQ(f->item(), n->data());
    }
    EXPECT_EQ(ctx.tree.nodeOf(widget.BlockTree->currentIndex()), n);
    EXPECT_EQ(widget.BlockTree->selectionModel()->selectedIndexes(), QModelIndexList{indexOf(n)});
    if (QAction* del = menuAction("Delete")) {
      boxes.reset();
      boxes.answer(mrCancel);
      del->trigger();
      const char* what = n->level() == 2 ? "Удалить порт " : "Удалить блок ";
      EXPECT_EQ(boxes.questions(), QStringList{QString::fromUtf8(what) + n->text() + QStringLiteral(" ?")});
      EXPECT_EQ(frame.SelectedNode, n);
    }
  }

  ListFrameServices services{ctx, nullptr, {}, nullptr, {}, {}, {}, {}};
};

}  // namespace

TEST_F(TreeSelection, TheMarkedRowIsTheFramesNodeOnEveryPathThatChangesTheTree) {
  auto* port = addModbusPort<TPortMODBUS>(2);
  ASSERT_NE(port, nullptr);
  expectMarked(port->Node, "port added");
  const std::vector<TRTU*> added = addDevices(port, {{1, QString()}, {2, QString()}});
  ASSERT_EQ(added.size(), 2u);
  TreeNode* one = added[0]->Node;
  TreeNode* two = added[1]->Node;
  expectMarked(port->Node, "devices added");

  // Leaving a filled table adds the device's ТС list above the clicked row.
  click(one);
  expectMarked(one, "first device clicked");
  setCell(1, 1, QStringLiteral("1"));
  setCell(1, 2, QStringLiteral("00A0"));
  setCell(1, 3, QStringLiteral("2"));
  click(two);
  ASSERT_GT(one->count(), 0);
  expectMarked(two, "the next device clicked, a list added above it");
  // And emptied again, the list goes from above the clicked row.
  click(one);
  setCell(1, 3, QStringLiteral("0"));
  click(two);
  ASSERT_EQ(one->count(), 0) << children(one).join(' ').toStdString();
  expectMarked(two, "the next device clicked, a list dropped above it");

  drag(two, one);
  ASSERT_EQ(port->Node->child(1), two);
  expectMarked(two, "dropped");
  click(one);
  expectMarked(one, "the other device clicked after the drop");
  click(two);
  expectMarked(two, "and back");

  QAction* duplicate = menuAction("Dubble");
  ASSERT_NE(duplicate, nullptr);
  duplicate->trigger();
  ASSERT_EQ(port->Devices().size(), 3u);
  expectMarked(two, "duplicated");

  click(port->Node);
  port->SetPortNumber(5);
  expectMarked(port->Node, "renumbered");

  click(one);
  boxes.answer(mrOk);
  menuAction("Delete")->trigger();
  ASSERT_EQ(port->Devices().size(), 2u);
  expectMarked(port->Node, "a device deleted");
  menuAction("AddDevice0")->trigger();
  expectMarked(port->Node, "a device added from the menu");

  ASSERT_TRUE(saveAndLoad()) << boxes.errors().join('|').toStdString();
  expectMarked(root(), "opened");
  click(proc()->lastChild()->lastChild());
  expectMarked(proc()->lastChild()->lastChild(), "a device of the opened file clicked");
  frame.ResetTree();
  expectMarked(root(), "new");
}

// A cell the user leaves by clicking the tree is committed as the tree takes
// the focus, and the station's new list comes above the clicked row before
// the press is handled: the press still selects the node it was made on.
TEST_F(TreeSelection, AnEditorCommittedByTheClickDoesNotMoveTheClickToAnotherRow) {
  QApplication::setActiveWindow(&widget);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
  TPortKP* port = addPort(3);
  TKP* first = addStation(port);
  TKP* second = addStation(port, 2);
  click(first->Node);
  auto* f = dynamic_cast<TKPFrame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  f->CountGrid->setFocus();
  f->CountGrid->editItem(f->CountGrid->item(0, 1));
  auto* editor = f->CountGrid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("4"));
  ASSERT_EQ(first->Node->count(), 0);
  click(second->Node);
  ASSERT_GT(first->Node->count(), 0);
  expectMarked(second->Node, "the next station clicked, its list added by the commit");
}
