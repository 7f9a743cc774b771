#include "model/params.h"
#include "model/ui/editor_frame.h"
#include "model/ui/list_frames_old.h"
#include "shell/ui/controller_frame.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"
#include "shell_fixture.h"

#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

namespace {

class TreeWidgetTest : public ShellTest {
protected:
  TreeWidgetTest() {
    RegisterShellFrames(frames, {frame, nullptr, [this] { ++identified; }, {}});
    widget.resize(1000, 600);
    widget.show();
    // Announcing the root opens its frame, which is why tests may call controllerFrame() without
    // selecting anything first.
    frame.ItemTreeChange(root());
  }
  // Null when no frame is open or the open one is of another class, so callers assert on it before
  // use.
  TControllerFrame* controllerFrame() { return dynamic_cast<TControllerFrame*>(widget.currentFrameWidget()); }

  // Declared before the widget, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  FrameRegistry frames;
  TFrame1Widget widget{frame, frames};
  int identified = 0;
};

}  // namespace

TEST_F(TreeWidgetTest, TreeViewShowsTheModelAndFollowsTheSelection) {
  EXPECT_EQ(widget.BlockTree->model()->rowCount(), 1);
  EXPECT_EQ(widget.BlockTree->currentIndex(), ctx.tree.indexOf(root()));
  ASSERT_NE(controllerFrame(), nullptr);
  EXPECT_EQ(ctx.CurrentFrame, controllerFrame());
  frame.SelectNode(proc());
  ASSERT_NE(widget.currentFrameWidget(), nullptr);
  EXPECT_EQ(widget.currentFrameWidget()->frameClass(), QStringLiteral("TProcFrame"));
  ASSERT_NE(widget.popupMenu(), nullptr);
  QStringList visible;
  // Entries that don't apply to the node stay in the menu but are hidden, so only visible ones are
  // collected.
  for (QAction* a : widget.popupMenu()->actions())
    if (a->isVisible() && !a->isSeparator()) visible << a->text();
  EXPECT_TRUE(visible.contains(QStringLiteral("Добавить Порт связи с ПУ")));
  EXPECT_FALSE(visible.contains(QStringLiteral("Добавить Порт Телефон")));
  EXPECT_EQ(visible.last(), QStringLiteral("Отмена"));
}

TEST_F(TreeWidgetTest, AWideStoragePanelLeavesTheListRoomAndTheTreeGetsItsWidthBack) {
  for (int width : {1100, 800}) {
    SCOPED_TRACE(width);
    widget.resize(width, 600);
    widget.Splitter->setSizes({220, width - 340, 120});
    const QList<int> before = widget.Splitter->sizes();
    const int total = before[0] + before[1] + before[2];
    widget.setStoragePanelWide(true);
    const QList<int> wide = widget.Splitter->sizes();
    // 440 pixels where the window has them; never less than 340 for the list.
    EXPECT_EQ(wide[2], std::min(440, total - 490));
    EXPECT_GE(wide[1], 340);
    EXPECT_GE(wide[0], 150);
    widget.setStoragePanelWide(true);  // from one list to the next
    EXPECT_EQ(widget.Splitter->sizes(), wide);
    widget.setStoragePanelWide(false);
    EXPECT_EQ(widget.Splitter->sizes()[2], 120);
    EXPECT_EQ(widget.Splitter->sizes()[0], before[0]);
  }

  // A tree the user has moved meanwhile stays where the user put it.
  widget.setStoragePanelWide(true);
  QList<int> moved = widget.Splitter->sizes();
  moved[1] -= 10;
  moved[0] += 10;
  widget.Splitter->setSizes(moved);
  widget.setStoragePanelWide(false);
  EXPECT_EQ(widget.Splitter->sizes()[0], moved[0]);
}

TEST_F(TreeWidgetTest, AFrameLargerThanItsPanelScrollsInsteadOfBeingCut) {
  frame.SelectNode(proc());
  QWidget* f = widget.currentFrameWidget();
  ASSERT_NE(f, nullptr);
  widget.Splitter->setSizes({700, 150, 150});
  QCoreApplication::processEvents();
  EXPECT_GE(f->width(), f->minimumSizeHint().width());
  EXPECT_GT(widget.FrameArea->horizontalScrollBar()->maximum(), 0);
  // The frame that goes is taken out of the area, never deleted by it.
  QPointer<QWidget> old(f);
  frame.SelectNode(root());
  EXPECT_FALSE(old.isNull());  // freed later, once its handlers are done
  // Deferred deletes are not delivered by a plain processEvents() here, so they are sent
  // explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(widget.FrameArea->widget(), widget.currentFrameWidget());
}

TEST_F(TreeWidgetTest, ControllerFrameShowsTypeVersionAndPorts) {
  TControllerFrame* f = controllerFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("ВЕЛТО-3307"));
  EXPECT_EQ(f->VersionEditHi->value(), 2);
  EXPECT_EQ(f->VersionEditLow->value(), 5);
  EXPECT_EQ(f->StringGridPorts->rowCount(), 2);
  EXPECT_EQ(f->StringGridPorts->item(0, 0)->text(), QStringLiteral("2_Порт P123"));
}

TEST_F(TreeWidgetTest, TypeBoxAsksAndOnlyYesChangesTheModel) {
  TControllerFrame* f = controllerFrame();
  // The answer has to be queued before the index changes, since the change itself raises the
  // question.
  boxes.answer(mrCancel);
  f->TypeBox->setCurrentIndex(1);
  EXPECT_EQ(controller().ControllerType, 18);
  // The box falls back to the old entry, so choosing index 1 again below is a real change and asks
  // again.
  EXPECT_EQ(f->TypeBox->currentIndex(), 0);
  boxes.answer(mrOk);
  f->TypeBox->setCurrentIndex(1);
  EXPECT_EQ(controller().ControllerType, 21);
  EXPECT_EQ(ctx.Ident.Type, 21);
  // One question per attempt: putting the box back after the cancel asks nothing.
  EXPECT_EQ(boxes.questions().size(), 2);
}

TEST_F(TreeWidgetTest, IdentifyButtonAndVersionButton) {
  TControllerFrame* f = controllerFrame();
  f->CheckButton->click();
  EXPECT_EQ(identified, 1);
  f->VersionEditHi->setValue(1);
  f->VersionEditLow->setValue(0);
  f->SetVersionButton->click();
  EXPECT_EQ(ctx.Ident.Major, 1);
  EXPECT_TRUE(controller().AllowedPorts.test(119));
}

TEST_F(TreeWidgetTest, DoubleClickInThePortTableSelectsThePortAfterwards) {
  TControllerFrame* f = controllerFrame();
  TreeNode* alarm = proc()->child(1);
  Q_EMIT f->StringGridPorts->cellDoubleClicked(0, 0);
  // Still the root right after the signal. The selection waits for the event loop, so the frame is
  // not replaced while its own table is still emitting.
  EXPECT_EQ(frame.SelectedNode, root());
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.SelectedNode, alarm);
  EXPECT_EQ(widget.BlockTree->currentIndex(), ctx.tree.indexOf(alarm));
}

TEST_F(TreeWidgetTest, GatingActsOnComponentsByName) {
  // A bare frame under this class name, with a single child whose object name is all the gating
  // has to go by.
  frames.add(QStringLiteral("TProcFrame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* f = new TEditorFrame(parent, QStringLiteral("TProcFrame"), 17, &item);
    (new QWidget(f))->setObjectName(QStringLiteral("TableTI"));
    return f;
  });
  // Set before the selection, because selecting the node is what creates the frame.
  ctx.Ident.Major = 1;
  frame.SelectNode(proc());
  ASSERT_NE(widget.currentFrameWidget(), nullptr);
  // isHidden() speaks of the child itself, whereas isVisible() would also be false under a hidden
  // parent.
  EXPECT_TRUE(widget.currentFrameWidget()->component(QStringLiteral("TableTI"))->isHidden());
}

// Firmware 1.x shows ТС, ТИ, ТР and ТУ lists in the older frames; ТИИ and МТС keep theirs.
TEST_F(TreeWidgetTest, FirmwareOneShowsTheOlderListFrames) {
  RegisterListFrames(frames, ListFrameServices{ctx, nullptr, {}, nullptr, {}, {}, {}, {}});
  std::vector<TreeNode*> lists;
  for (int kind = pkTS; kind <= pkMTS; ++kind) {
    lists.push_back(ctx.tree.addChild(proc()->firstChild()));
    TParams::Create(kind, ctx, lists.back())->SetCount(3, QStringLiteral("x"));
  }
  // Both passes use the same nodes, so the frame class has to be chosen anew at each selection.
  for (int major : {1, 2}) {
    ctx.Ident.Major = uint8_t(major);
    for (int kind = pkTS; kind <= pkMTS; ++kind) {
      // Kinds count from 1 and the vector from 0.
      frame.SelectNode(lists[size_t(kind - 1)]);
      TEditorFrame* f = widget.currentFrameWidget();
      ASSERT_NE(f, nullptr);
      // Under major 1, pkTS gets the class name with "old" appended while pkTII keeps the plain
      // one; under major 2 no kind gets the suffix.
      const bool older = major == 1 && kind != pkTII && kind != pkMTS;
      EXPECT_EQ(f->frameClass(), QString::fromLatin1(ParamKindOf(kind)->FrameClass) + (older ? "old" : ""));
      EXPECT_EQ(dynamic_cast<TFrameParamsOld*>(f) != nullptr, older) << major << "." << kind;
      EXPECT_EQ(ctx.CurrentFrame, static_cast<IEditorFrame*>(f));
    }
  }
}

// A signal list may take the tree's width for the storage panel; the next
// node that is no list gives it back.
TEST_F(TreeWidgetTest, ASmallerWindowTakesItsRoomFromTheTreeFirst) {
  widget.resize(1280, 900);
  QCoreApplication::processEvents();
  const QList<int> wide = widget.Splitter->sizes();
  ASSERT_GT(wide.value(0), 185);
  widget.resize(800, 600);
  QCoreApplication::processEvents();
  // The tree goes back to the width it has at the first start; the frame keeps the rest.
  const QList<int> small = widget.Splitter->sizes();
  EXPECT_EQ(small.value(0), 185);
  EXPECT_EQ(small.value(2), wide.value(2));
  EXPECT_GE(small.value(1), 800 - 185 - 120 - 2 * widget.Splitter->handleWidth());
}

TEST_F(TreeWidgetTest, TreeGetsItsWidthBackAfterAListView) {
  widget.resize(800, 600);
  QCoreApplication::processEvents();
  // The user made the tree wider than it starts.
  QList<int> sizes = widget.Splitter->sizes();
  sizes[1] -= 230 - sizes[0];
  sizes[0] = 230;
  widget.Splitter->setSizes(sizes);
  TreeNode* listNode = ctx.tree.addChild(proc()->firstChild());
  (new TItem(ctx, listNode))->ListKind = 1;
  const int tree = widget.Splitter->sizes().value(0);
  ASSERT_GE(tree, 200);

  frame.SelectNode(listNode);
  const QList<int> wide = widget.Splitter->sizes();
  EXPECT_GE(wide.value(2), std::min(440, wide.value(0) + wide.value(1) + wide.value(2) - 490));
  EXPECT_LT(wide.value(0), tree);  // too narrow for all three
  frame.SelectNode(proc());
  EXPECT_EQ(widget.Splitter->sizes().value(0), tree);
  EXPECT_LE(widget.Splitter->sizes().value(2), 120);

  // A width the user drags the tree to is the one it gets back.
  QSplitterHandle* handle = widget.Splitter->handle(1);  // between the tree and the frame
  const QPoint grip(handle->width() / 2, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip - QPoint(40, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(40, 0));
  const int dragged = widget.Splitter->sizes().value(0);
  ASSERT_EQ(dragged, tree - 40);
  frame.SelectNode(listNode);
  frame.SelectNode(root());
  EXPECT_EQ(widget.Splitter->sizes().value(0), dragged);
}
