// The port address picker on the offscreen platform.
#include "model/context.h"
#include "model/item.h"
#include "model/tree.h"
#include "model/ui/addr_picker.h"
#include "model/ui/editor_frame.h"
#include "support/recording_boxes.h"
#include "support/ui_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns the first visible form among the top-level widgets, or null when none is open. The
// visibility test matters because a closed form may still exist as a hidden widget.
TAddrEditForm* openPicker() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TAddrEditForm*>(w); f && f->isVisible()) return f;
  return nullptr;
}


// A parent with three ports numbered 2, 4 and 4 (the last two share a number).
class Picker : public ::testing::Test {
protected:
  // Builds the model first, then the host window. The edit starts with "2", the number of
  // ports[0], and the host is shown because the popup's place is worked out from the edit's
  // position on the screen.
  Picker() {
    parentNode = ctx.tree.addTop();
    new TBlock(ctx, parentNode);
    for (int n : {2, 4, 4}) {
      auto* p = new TPort(ctx, ctx.tree.addChild(parentNode));
      p->Number = uint8_t(n);
      ports.push_back(p);
    }
    ctx.CurrentItem = ports[0];
    host.resize(300, 200);
    auto* layout = new QVBoxLayout(&host);
    edit = new QLineEdit(QStringLiteral("2"), &host);
    layout->addWidget(edit);
    layout->addStretch();
    host.show();
  }

  RecordingBoxes boxes;
  // Takes the address of boxes, so boxes has to stay declared before it; the reverse order of
  // destruction then ends the context first.
  ModelContext ctx{&boxes};
  TreeNode* parentNode = nullptr;
  // Plain pointers for reaching the ports by index; the fixture deletes none of them.
  std::vector<TPort*> ports;
  QWidget host;
  QLineEdit* edit = nullptr;
};

// The position is relative to the parent, so for a button it is counted from the form's corner.
QPoint topLeft(const QWidget* w) { return w->geometry().topLeft(); }

}  // namespace

TEST_F(Picker, GeometryOfRowsOfFour) {
  // Numbers 2 to 8 make seven buttons, a row of four and a row of three. The width is 4 * 24 + 2 =
  // 98 and the height 2 * 24 + 2 = 50, with one pixel of border on each side.
  TAddrEditForm seven(2, 8, {}, 2);
  EXPECT_EQ(seven.size(), QSize(98, 50));
  ASSERT_EQ(seven.Buttons().size(), 7u);
  // Button i sits at x = 1 + 24 * (i % 4), y = 1 + 24 * (i / 4); button 6 gives 49 and 25.
  const std::vector<QPoint> expected = {{1, 1}, {25, 1}, {49, 1}, {73, 1}, {1, 25}, {25, 25}, {49, 25}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(topLeft(seven.Buttons()[i]), expected[i]) << i;
    EXPECT_EQ(seven.Buttons()[i]->size(), QSize(24, 24));
    EXPECT_EQ(seven.Buttons()[i]->Caption(), QString::number(int(i) + 2));
  }
  TAddrEditForm four(2, 5, {}, 2);
  EXPECT_EQ(four.size(), QSize(98, 26));
  EXPECT_EQ(four.Buttons().size(), 4u);
  // The edit is as wide as four buttons without the border: 4 * 24 = 96.
  EXPECT_EQ(TAddrEditForm::EditWidth(), 96);
}

TEST_F(Picker, ColoursAndTheUsedSetOfThePortsSiblings) {
  // The maximum ends the form built from a port at 5, which leaves the buttons 2, 3, 4 and 5.
  ctx.PortNumberMax = 5;
  ASSERT_EQ(TAddrEditForm::UsedNumbers(*ports[1]), (std::bitset<256>().set(2).set(4)));
  TAddrEditForm form(*ports[1]);  // own 4, used 2 and 4 (the other port with 4)
  ASSERT_EQ(form.Buttons().size(), 4u);
  const QColor navy(0, 0, 128);
  EXPECT_EQ(TAddrEditForm::Navy(), navy);
  // A flat button marks a used number. Its text is black, while a free number is raised and navy.
  EXPECT_TRUE(form.Button(2)->Flat());
  EXPECT_EQ(form.Button(2)->TextColor(), QColor(Qt::black));
  EXPECT_FALSE(form.Button(3)->Flat());
  EXPECT_EQ(form.Button(3)->TextColor(), navy);
  EXPECT_TRUE(form.Button(4)->Flat());  // shared with a sibling, and the own address: white wins
  EXPECT_EQ(form.Button(4)->TextColor(), QColor(Qt::white));
  EXPECT_TRUE(form.Button(3)->font().bold());

  // Hovering colours the button under the mouse bright blue, never a black one.
  form.show();
  QTest::mouseMove(form.Button(3));
  EXPECT_EQ(form.Button(3)->TextColor(), QColor(0, 0, 255));
  QTest::mouseMove(form.Button(5));
  // Moving on to another button gives the previous one its resting colour back.
  EXPECT_EQ(form.Button(3)->TextColor(), navy);
  EXPECT_EQ(form.Button(5)->TextColor(), QColor(0, 0, 255));
  QTest::mouseMove(form.Button(4));
  EXPECT_EQ(form.Button(4)->TextColor(), QColor(0, 0, 255));
  QTest::mouseMove(form.Button(2));
  EXPECT_EQ(form.Button(2)->TextColor(), QColor(Qt::black));
  // Button 4 returns to white, not to navy or black, so the resting colour follows from the
  // button's own state.
  EXPECT_EQ(form.Button(4)->TextColor(), QColor(Qt::white));
}

TEST_F(Picker, AClickChoosesAUsedAddressToo) {
  // Starts with a value so that the empty result checked below can only come from the inner call.
  std::optional<int> second = 0;
  QPoint at;
  // The action is set up before the call because ShowAddrPicker returns only once the popup has
  // gone.
  auto picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm* f) {
    at = f->pos();
    second = ShowAddrPicker(*ports[0], edit);  // a second picker does not open
    QTest::mouseClick(f->Button(4), Qt::LeftButton);
  });
  EXPECT_EQ(ShowAddrPicker(*ports[0], edit), 4);
  EXPECT_EQ(edit->text(), QStringLiteral("4"));
  EXPECT_EQ(second, std::nullopt);
  // The form opens with its top left corner at the bottom left corner of the edit, in screen
  // coordinates.
  EXPECT_EQ(at, edit->mapToGlobal(QPoint(0, edit->height())));
  EXPECT_EQ(openPicker(), nullptr);
}

TEST_F(Picker, ClosingWithoutAChoiceKeepsTheEdit) {
  auto picked = whenPopupShown<TAddrEditForm>([](TAddrEditForm* f) { f->close(); });
  EXPECT_EQ(ShowAddrPicker(*ports[0], edit), std::nullopt);
  EXPECT_EQ(edit->text(), QStringLiteral("2"));
}

TEST_F(Picker, AnOutsideClickClosesAndGoesNoFurther) {
  int pressed = 0;
  class Target : public QWidget {
  public:
    explicit Target(int& n) : n_(n) {}
    void mousePressEvent(QMouseEvent*) override { ++n_; }
    int& n_;
  } target(pressed);
  target.setGeometry(600, 400, 100, 100);
  target.show();
  // The click below is sent to the native window, so that window has to be on the screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  auto picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm*) {
    // Sending the click to the window takes it through Qt's popup handling. A click sent straight
    // to the widget would skip that and reach mousePressEvent.
    QTest::mouseClick(target.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
  });
  EXPECT_EQ(ShowAddrPicker(*ports[0], edit), std::nullopt);
  EXPECT_EQ(openPicker(), nullptr);
  EXPECT_EQ(pressed, 0);
}

TEST_F(Picker, ANumberIsOnlyWrittenWhileTheFrameStillEditsThePort) {
  TEditorFrame frame(&host, QStringLiteral("TTestFrame"), 0, ports[0]);
  int after = 0;
  auto picked = whenPopupShown<TAddrEditForm>([](TAddrEditForm* f) { QTest::mouseClick(f->Button(7), Qt::LeftButton); });
  // The callback adds instead of assigning: one call after the number is written gives 7, a second
  // call would give 14 and a call before the write 2.
  EXPECT_TRUE(PickPortNumber(frame, edit, [&](TItem& item) { after += item.Number; }));
  EXPECT_EQ(ports[0]->Number, 7);
  EXPECT_EQ(after, 7);
  EXPECT_EQ(parentNode->child(0)->text(), QStringLiteral("7_Порт "));

  // The tree lets go of the frame while the picker waits: nothing is written.
  picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm* f) {
    // The click on 3 still ends the picker, but a detached frame has no port to write to, so the
    // result is false and the number stays 7.
    frame.detach();
    QTest::mouseClick(f->Button(3), Qt::LeftButton);
  });
  EXPECT_FALSE(PickPortNumber(frame, edit));
  EXPECT_EQ(ports[0]->Number, 7);

  // The frame itself is freed meanwhile.
  auto* doomed = new TEditorFrame(&host, QStringLiteral("TTestFrame"), 0, ports[1]);
  auto* doomedEdit = new QLineEdit(doomed);
  doomed->show();
  picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm*) { delete doomed; });
  EXPECT_FALSE(PickPortNumber(*doomed, doomedEdit));
  EXPECT_EQ(ports[1]->Number, 4);
}

TEST_F(Picker, PressingTheAddressEditOpensThePicker) {
  TEditorFrame frame(&host, QStringLiteral("TTestFrame"), 0, ports[0]);
  auto* addr = new QLineEdit(QStringLiteral("2"), &frame);
  // Makes the edit read-only, sets it to the width of a button row and lets a press open the
  // picker.
  MakeAddrEdit(frame, addr);
  frame.show();
  EXPECT_TRUE(addr->isReadOnly());
  EXPECT_EQ(addr->width(), 96);
  bool opened = false;
  auto picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm* f) {
    opened = true;
    QTest::mouseClick(f->Button(8), Qt::LeftButton);
  });
  QTest::mousePress(addr, Qt::LeftButton);
  QTest::mouseRelease(addr, Qt::LeftButton);
  // The waiting macros run the event loop, so the check holds whether the picker opens within the
  // press or after it.
  QTRY_VERIFY(opened);
  QTRY_COMPARE(ports[0]->Number, 8);
  EXPECT_EQ(addr->text(), QStringLiteral("8"));
}
