// The list frame on the offscreen platform: columns, clicks, the name edit,
// drag and drop, and the live view against the simulated controller.
#include "link/controller_link.h"
#include "link/live_link.h"
#include "list_fixture.h"
#include "support/controller_sim.h"
#include "support/sim_link.h"
#include "support/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// Reads the titles from the header's model, in column order.
QStringList headerTitles(QHeaderView* h) {
  QStringList out;
  for (int i = 0; i < h->count(); ++i) out << h->model()->headerData(i, Qt::Horizontal).toString();
  return out;
}

}  // namespace

TEST_F(ListUi, ColumnsByKindAndMode) {
  struct Case {
    TParams* list;
    QStringList titles;
    std::vector<int> widths;
    bool value;
  };
  // The reference list starts without rows, so it gets two before its frame is opened.
  fillRef(2);
  // The widths leave out the last column because its size depends on the header's width.
  const Case cases[] = {
      {ts, {" №", "Инверсия", "Тип", "Имя параметра"}, {49, 80, 44}, true},
      {ti, {" №", "Дорасчет", "Группа", "Имя параметра"}, {49, 90, 90}, true},
      {tu, {" №", "Блокировка", "Имя параметра"}, {49, 110}, false},
      {ref, {" №", "Адрес", "Имя параметра"}, {49, 90}, false},
  };
  for (const Case& c : cases) {
    // open() destroys the frame of the previous round, so f is good for this round only.
    TFrameParams* f = open(c.list);
    EXPECT_EQ(f->frameClass(), c.list->FrameClass);
    EXPECT_EQ(f->helpContext(), 38);
    QHeaderView* h = f->HeaderControl1;
    EXPECT_FALSE(h->isHidden());
    EXPECT_EQ(headerTitles(h), c.titles);
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(h->sectionSize(int(i)), c.widths[i]) << i;
    // The last column takes the rest of the header.
    const int last = h->count() - 1;
    EXPECT_EQ(h->sectionPosition(last) + h->sectionSize(last), h->width());
    EXPECT_EQ(f->ValueCheckBox->isVisible(), c.value);
    // The scroll range is the number of rows that do not fit, and 0 when all of them do.
    EXPECT_EQ(f->ListBox->verticalScrollBar()->maximum(),
              std::max(0, c.list->Count - f->ListBox->visibleRows()));
    // Showing again adds no columns.
    c.list->ShowFrame();
    EXPECT_EQ(h->count(), c.titles.size());
  }

  // A storage collection: no header, the name takes the row behind the number.
  TParams* coll = ctx.Storage->Collection(pkTS);
  // Built by hand because open() would make it the current frame and replace the one already held.
  TFrameParams sf(nullptr, coll->FrameClass, *coll, services);
  sf.resize(300, 300);
  sf.show();
  // ShowFrame works on the frame the list points to, so the pointer is set before the call.
  coll->ListFrame = &sf;
  coll->ShowFrame();
  EXPECT_TRUE(sf.HeaderControl1->isHidden());
  EXPECT_FALSE(sf.ValueCheckBox->isVisible());
  // The name starts at 49, right behind the number column, and runs to the right edge.
  EXPECT_EQ(sf.columnSpan(ListColumn::Name), std::make_pair(49, sf.ListBox->viewport()->width()));
  // The frame lives on the stack while the collection lives on, so the pointer is cleared before
  // the frame goes.
  coll->ListFrame = nullptr;
}

TEST_F(ListUi, ClicksOnTsColumns) {
  TFrameParams* f = open(ts);
  click(f, 2, ListColumn::Inversion);
  // A click switches the value between 0 and 4 and selects the row as well.
  EXPECT_EQ(ts->Items[2]->Inversion, 4);
  EXPECT_TRUE(ts->Items[2]->Selected);
  EXPECT_EQ(CellText(*ts, 2, ListColumn::Inversion), QStringLiteral("Вкл"));
  click(f, 2, ListColumn::Inversion);
  EXPECT_EQ(ts->Items[2]->Inversion, 0);

  // The type choice opens under the row and makes a pair.
  click(f, 4, ListColumn::Type);
  ASSERT_TRUE(f->SelectBoxTS->isVisible());
  EXPECT_EQ(f->SelectBoxTS->currentRow(), 0);
  // Row 4 starts at 4 * RowHeight, so a larger y puts the choice below the top of the pressed row.
  EXPECT_GT(f->SelectBoxTS->y(), 4 * TParamListBox::RowHeight);
  EXPECT_EQ(f->SelectBoxTS->item(1)->text(), QStringLiteral("Двухпозиционный  (3, 31)"));
  QTest::mouseClick(f->SelectBoxTS->viewport(), Qt::LeftButton, {},
                    f->SelectBoxTS->visualItemRect(f->SelectBoxTS->item(1)).center());
  EXPECT_FALSE(f->SelectBoxTS->isVisible());
  // Position 1 marks the first row of a pair and 2 its partner on the next row.
  EXPECT_EQ(ts->Items[4]->Position, 1);
  EXPECT_EQ(ts->Items[5]->Position, 2);
  // Calls the handlers directly instead of using the mouse. Going back to the first entry also
  // frees the partner row.
  f->rowPressed(4, ListColumn::Type, {});
  f->chooseType(0);
  EXPECT_EQ(ts->Items[5]->Position, 0);

  // No choice for the last row, nor while two-position ТС are not allowed.
  click(f, 7, ListColumn::Type);
  // A pair needs a following row, and row 7 is the last of eight.
  EXPECT_FALSE(f->SelectBoxTS->isVisible());
  ctx.TwoPosTSAllowed = false;
  click(f, 3, ListColumn::Type);
  EXPECT_FALSE(f->SelectBoxTS->isVisible());
  // The press still selects the row when no choice opens.
  EXPECT_TRUE(ts->Items[3]->Selected);
}

TEST_F(ListUi, NameColumnSelection) {
  TFrameParams* f = open(ts);
  click(f, 1, ListColumn::Name);
  click(f, 3, ListColumn::Name, Qt::ControlModifier);
  EXPECT_TRUE(ts->Items[1]->Selected && ts->Items[3]->Selected);
  click(f, 3, ListColumn::Name);  // a selected row keeps the selection
  EXPECT_TRUE(ts->Items[1]->Selected);
  click(f, 5, ListColumn::Name, Qt::ShiftModifier);
  // The range starts at row 1, the first selected row, and not at row 3, which was pressed last;
  // otherwise row 2 would stay unselected.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ts->Items[size_t(i)]->Selected, i >= 1 && i <= 5) << i;
  EXPECT_EQ(f->itemIndex(), 5);
  // Another button, or below the rows, clears the selection.
  QTest::mouseClick(f->ListBox->viewport(), Qt::RightButton, {}, cell(f, 2, ListColumn::Name));
  EXPECT_EQ(FirstSelected(*ts), -1);
  click(f, 2, ListColumn::Name);
  // Eight rows end at 8 * RowHeight, so 20 pixels further down there is no row.
  QTest::mouseClick(f->ListBox->viewport(), Qt::LeftButton, {}, QPoint(300, 8 * TParamListBox::RowHeight + 20));
  EXPECT_EQ(FirstSelected(*ts), -1);
}

TEST_F(ListUi, TheKeysWalkTheRowsUnderAOneLineHeader) {
  // The fixture gives rows 0 to 7; 52 more make the list longer than the view, so the keys have to
  // scroll. The rows are created before Count takes them in.
  for (int i = 8; i < 60; ++i) ts->CreateEmptyParam(i);
  ts->Count = 60;
  TFrameParams* f = open(ts);
  EXPECT_LT(f->HeaderControl1->height(), 2 * f->HeaderControl1->fontMetrics().height());
  auto selected = [&] {
    std::vector<int> rows;
    for (int i = 0; i < ts->Count; ++i)
      if (ts->Items[size_t(i)]->Selected) rows.push_back(i);
    return rows;
  };
  // The steps run on one frame and build on each other: Shift and Down turns {1} into {1, 2} with
  // row 2 marked, and the plain Up after it leaves just row 1.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int row;                   // the marked row afterwards
    std::vector<int> selection;
  } steps[] = {
      {Qt::Key_Down, {}, 0, {0}},  // nothing marked: the walk starts at the top
      {Qt::Key_Down, {}, 1, {1}},
      {Qt::Key_Down, Qt::ShiftModifier, 2, {1, 2}},
      {Qt::Key_Up, {}, 1, {1}},
      {Qt::Key_Up, {}, 0, {0}},
      {Qt::Key_Up, {}, 0, {0}},  // the first row stays
      {Qt::Key_End, {}, 59, {59}},
      {Qt::Key_Down, {}, 59, {59}},
      {Qt::Key_Home, {}, 0, {0}},
  };
  for (const Step& s : steps) {
    QTest::keyClick(f->ListBox, s.key, s.mods);
    EXPECT_EQ(f->itemIndex(), s.row) << s.key;
    EXPECT_EQ(selected(), s.selection) << s.key;
    // The marked row is in view.
    EXPECT_LE(f->ListBox->topRow(), s.row);
    // Together with the check above: topRow <= row < topRow + visibleRows.
    EXPECT_GT(f->ListBox->topRow() + f->ListBox->visibleRows(), s.row);
  }
  const int page = f->ListBox->visibleRows();
  QTest::keyClick(f->ListBox, Qt::Key_PageDown);
  // The last step left row 0 marked, so one page down lands on the row whose index is the page
  // size.
  EXPECT_EQ(f->itemIndex(), page);
  QTest::keyClick(f->ListBox, Qt::Key_PageUp);
  EXPECT_EQ(f->itemIndex(), 0);
}

TEST_F(ListUi, GroupChoiceAppliesToEverySelectedRow) {
  TFrameParams* f = open(ti);
  // The choice has an empty entry first and then the two groups of the fixture, so group i stands
  // at entry i + 1.
  ASSERT_EQ(f->SelectBoxTI->count(), 3);
  EXPECT_EQ(f->SelectBoxTI->item(0)->text(), QString());
  EXPECT_EQ(f->SelectBoxTI->item(2)->text(), QStringLiteral("Котлы"));
  click(f, 0, ListColumn::Name);
  click(f, 2, ListColumn::Name, Qt::ControlModifier);
  ti->Items[2]->TIGroupName = QStringLiteral("Котлы");
  // Row 2 is already selected, so pressing its group cell keeps row 0 in the selection too.
  click(f, 2, ListColumn::Group);
  ASSERT_TRUE(f->SelectBoxTI->isVisible());
  EXPECT_EQ(f->SelectBoxTI->currentRow(), 2);  // opens on the row's group
  f->chooseGroup(1);
  EXPECT_EQ(ti->Items[0]->TIGroupName, QStringLiteral("Насосы"));
  EXPECT_EQ(ti->Items[2]->TIGroupName, QStringLiteral("Насосы"));
  // Row 1 was not selected and keeps its empty group.
  EXPECT_EQ(ti->Items[1]->TIGroupName, QString());
  click(f, 1, ListColumn::Group);
  f->chooseGroup(0);  // the empty entry clears
  EXPECT_EQ(ti->Items[1]->TIGroupName, QString());
  EXPECT_FALSE(f->SelectBoxTI->isVisible());
}

TEST_F(ListUi, CalcColumnOpensTheTiEditorAndGoesToTheGroups) {
  TFrameParams* f = open(ti);
  // Set up before the click, because the click does not return until the dialog has closed.
  auto shown = whenShown<TEditorTI>([](TEditorTI* d) {
    // The number is typed with a decimal comma and read as 2.5.
    d->GainEdit->setText(QStringLiteral("2,5"));
    d->BitBtn2->click();
  });
  click(f, 1, ListColumn::Calc);
  EXPECT_EQ(ti->Items[1]->Gain, 2.5f);
  EXPECT_EQ(ti->Items[1]->RefCount, 1u);  // the editor's hold is given back
  EXPECT_TRUE(selectedNodes.empty());

  shown = whenShown<TEditorTI>([](TEditorTI* d) { d->GoGroupButton->click(); });
  click(f, 0, ListColumn::Calc);
  // The button leads to exactly one request to select a node, recorded by the fixture's service
  // callback.
  ASSERT_EQ(selectedNodes.size(), 1u);
  EXPECT_EQ(selectedNodes[0], top.procNode);
}

TEST_F(ListUi, BlockingColumnOpensTheTuEditor) {
  TFrameParams* f = open(tu);
  auto shown = whenShown<TEditorTU>([](TEditorTU* d) {
    d->ComboBox2->setCurrentIndex(3);  // the third ТС of the storage
    d->BitBtn2->click();
  });
  click(f, 0, ListColumn::Blocking);
  EXPECT_EQ(tu->Items[0]->BlockOff, ts->Items[2]);
  // One hold belongs to the signal's own list, the second to the blocking of the ТУ row.
  EXPECT_EQ(ts->Items[2]->RefCount, 2u);
  // The text goes into the right half of the cell; the left half stays blank because just BlockOff
  // is set.
  EXPECT_EQ(CellText(*tu, 0, ListColumn::Blocking), QStringLiteral("     | ТУ_О"));
}

TEST_F(ListUi, NameEditCommitsMovesAndStaysOpenWhenEmpty) {
  TFrameParams* f = open(ts);
  QTest::mouseDClick(f->ListBox->viewport(), Qt::LeftButton, {}, cell(f, 2, ListColumn::Name));
  ASSERT_TRUE(f->NameEdit->isVisible());
  // The stored name is 1_Плата.Пр3. The edit shows just the part behind the prefix, and the commit
  // puts the prefix back.
  EXPECT_EQ(f->NameEdit->text(), QStringLiteral("Пр3"));
  EXPECT_EQ(f->NameEdit->x(), f->columnSpan(ListColumn::Name).first + 4);
  f->NameEdit->setText(QStringLiteral("Насос"));
  QTest::keyClick(f->NameEdit, Qt::Key_Return);
  EXPECT_FALSE(f->NameEdit->isVisible());
  EXPECT_EQ(ts->Items[2]->Name, QStringLiteral("1_Плата.Насос"));

  // The same name on the row below, then Up commits and edits the row above.
  f->CurrentRow = 3;
  // Starts the edit on CurrentRow without a double click, so the row is set first.
  f->BeginEditName();
  f->NameEdit->setText(QStringLiteral("Насос"));
  QTest::keyClick(f->NameEdit, Qt::Key_Up);
  // Row 2 already has this name, so the new one gets a suffix to stay unique.
  EXPECT_EQ(ts->Items[3]->Name, QStringLiteral("1_Плата.Насос_повтор1"));
  EXPECT_EQ(f->CurrentRow, 2);
  EXPECT_TRUE(f->NameEdit->isVisible());
  EXPECT_EQ(f->NameEdit->text(), QStringLiteral("Насос"));

  f->NameEdit->clear();
  QTest::keyClick(f->NameEdit, Qt::Key_Return);
  EXPECT_TRUE(f->NameEdit->isVisible());  // nothing taken, still open
  EXPECT_EQ(ts->Items[2]->Name, QStringLiteral("1_Плата.Насос"));
  f->NameEdit->setText(QStringLiteral("Насос"));
  QTest::keyClick(f->NameEdit, Qt::Key_Down);  // unchanged: closes, then the next row
  EXPECT_EQ(f->CurrentRow, 3);
  // The suffix belongs to the stored name and is shown for editing like the rest of it.
  EXPECT_EQ(f->NameEdit->text(), QStringLiteral("Насос_повтор1"));

  // Only own lists and unlocked rows are renamed.
  f->EndEditName();
  ts->Items[6]->Locked = true;
  // The handler is called directly, so it is the handler itself that has to refuse the locked row.
  f->rowDoubleClicked(6, ListColumn::Name);
  EXPECT_FALSE(f->NameEdit->isVisible());
  fillRef(2);
  TFrameParams* r = open(ref);
  r->rowDoubleClicked(0, ListColumn::Name);
  EXPECT_FALSE(r->NameEdit->isVisible());
}

TEST_F(ListUi, DropMovesRowsOfTheReferenceListOrInsertsFromTheStorage) {
  // Reference row i now holds the same object as ts->Items[i], so the checks can compare pointers
  // and a Selected flag is shared by both lists.
  fillRef(8);
  TFrameParams* f = open(ref);
  TParams* coll = ctx.Storage->Collection(pkTS);
  TFrameParams sf(nullptr, coll->FrameClass, *coll, services);
  coll->ListFrame = &sf;

  // Drags start from a selected reference row, and from the storage while it may add.
  EXPECT_FALSE(f->canStartDrag(1));
  ref->Items[1]->Selected = true;
  EXPECT_TRUE(f->canStartDrag(1));
  ctx.Storage->ActivePage = 0;
  // The frame shows the ТС collection, which may be dragged from while page 0 is active and not
  // while page 1 is.
  EXPECT_TRUE(sf.canStartDrag(0));
  ctx.Storage->ActivePage = 1;
  EXPECT_FALSE(sf.canStartDrag(0));
  ctx.Storage->ActivePage = 0;

  // Rows 1, 5 and 6 are selected. Dropped at row 0 they keep their order, and the list becomes 1,
  // 5, 6, 0, 2, 3, 4, 7.
  ref->Items[5]->Selected = ref->Items[6]->Selected = true;
  ASSERT_TRUE(f->acceptsDrop(f));
  f->dropFrom(f, 0);
  EXPECT_EQ(ref->Items[0], ts->Items[1]);
  EXPECT_EQ(ref->Items[1], ts->Items[5]);
  EXPECT_EQ(ref->Items[2], ts->Items[6]);
  EXPECT_EQ(ref->Items[3], ts->Items[0]);
  EXPECT_EQ(f->itemIndex(), 1);

  // From the storage: the selected ТС not yet held go in at the row.
  ClearSelection(*coll);
  ts->Items[7]->Selected = false;
  // Shortens the list by hand: the last two rows give back their holds and are set to null, so no
  // row beyond Count keeps a released signal.
  ref->Count = 6;
  TParam::Release(ref->Items[6]);
  TParam::Release(ref->Items[7]);
  ref->Items[6] = ref->Items[7] = nullptr;  // ТС 4 and 7 are free now
  coll->Items[7]->Selected = true;
  coll->Items[0]->Selected = true;  // held already
  ASSERT_TRUE(f->acceptsDrop(&sf));
  f->dropFrom(&sf, 2);
  // Two signals are selected, but number 0 is already in the list, so the count goes from 6 to 7
  // and not to 8.
  EXPECT_EQ(ref->Count, 7);
  EXPECT_EQ(ref->Items[2], ts->Items[7]);
  // One hold is the own list's, the other was taken by the drop.
  EXPECT_EQ(ts->Items[7]->RefCount, 2u);

  // Only the current frame takes a drop; an own list takes none.
  EXPECT_FALSE(sf.acceptsDrop(f));
  ctx.CurrentFrame = nullptr;
  EXPECT_FALSE(f->acceptsDrop(f));
  // dropFrom checks for itself as well: called without a current frame it changes nothing.
  f->dropFrom(&sf, 0);
  EXPECT_EQ(ref->Count, 7);
  ctx.CurrentFrame = f;
  // Opening the own list destroys the reference frame, so f must not be used from here on.
  TFrameParams* own = open(ts);
  EXPECT_FALSE(own->acceptsDrop(own));
  EXPECT_FALSE(own->acceptsDrop(&sf));
  coll->ListFrame = nullptr;
}

TEST_F(ListUi, StorageFrameShadesSignalsTheCurrentListCanStillTake) {
  // The reference list holds the signals 0, 1 and 2, so signal 3 is the first one it can still
  // take.
  fillRef(3);
  TParams* coll = ctx.Storage->Collection(pkTS);
  TFrameParams sf(nullptr, coll->FrameClass, *coll, services);
  coll->ListFrame = &sf;
  open(ref);
  ASSERT_TRUE(sf.shadesFree());
  EXPECT_TRUE(sf.heldByCurrent(ts->Items[2]->Name));
  EXPECT_FALSE(sf.heldByCurrent(ts->Items[3]->Name));
  open(ts);
  // An own list takes no signals from the storage, so there is nothing to shade.
  EXPECT_FALSE(sf.shadesFree());
  coll->ListFrame = nullptr;
}

TEST_F(ListUi, PaintsEveryKindWithoutTrouble) {
  // A gain, a pair and a row flag are set so that the painting also runs over cells that differ
  // from the defaults.
  ti->Items[0]->Gain = 1.5f;
  ts->Items[0]->Position = 1;
  ts->Items[1]->Position = 2;
  fillRef(3);
  ref->RowFlags[0] = 1;
  for (TParams* l : {ts, ti, tu, ref}) {
    TFrameParams* f = open(l);
    const QImage img = f->grab().toImage();
    EXPECT_FALSE(img.isNull());
    // The number column is silver.
    EXPECT_EQ(QColor(img.pixel(40, f->ListBox->y() + 8)), QColor(192, 192, 192));
  }
}

// --- live values ------------------------------------------------------------------

namespace {

class LiveUi : public ListUi {
protected:
  void SetUp() override {
    ASSERT_TRUE(ConnectLinkToSim(link, sim));
    services.link = &live;
    for (int i = 0; i < 3; ++i) sim.values[uint16_t(0x4000 + i)] = std::bit_cast<uint32_t>(float(i) + 0.5f);
  }
  void TearDown() override { frame.reset(); }
  // The addresses of the value requests the controller saw.
  std::vector<int> reads() const {
    std::vector<int> out;
    for (const QByteArray& f : sim.frames)
      if (f.size() >= 4 && uint8_t(f[1]) == 0xA1) out.push_back(uint8_t(f[2]) | uint8_t(f[3]) << 8);
    return out;
  }

  ControllerSim sim;
  ControllerLink link{ctx.boxes};
  ControllerLiveLink live{link};
};

}  // namespace

TEST_F(LiveUi, ReadsTheRowsInOrderAndClosesTheLinkWhenUnchecked) {
  TFrameParams* f = open(ti);
  f->ValueCheckBox->setChecked(true);
  ASSERT_TRUE(link.IsOpen());
  EXPECT_TRUE(controllerBusy);
  EXPECT_TRUE(f->ValueCheckBox->font().bold());
  // Three rows and a fourth request show that the reading starts over at the first row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads().size() >= 4; }, 10000));
  const std::vector<int> seen = reads();
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), (std::vector<int>{0x4000, 0x4001, 0x4002, 0x4000}));
  EXPECT_EQ(ti->Items[2]->FloatValue(), 2.5f);
  EXPECT_EQ(f->ValueCheckBox->palette().color(QPalette::WindowText), QColor(0, 128, 0));

  f->ValueCheckBox->setChecked(false);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(controllerBusy);
  EXPECT_FALSE(f->ValueCheckBox->font().bold());
  // The count is taken after the box is cleared; a quarter of a second without growth shows that
  // the reading has stopped.
  const size_t n = reads().size();
  QTest::qWait(250);
  EXPECT_EQ(reads().size(), n);
  EXPECT_TRUE(driver.errors().isEmpty());
}

TEST_F(LiveUi, AFailedRowIsRetriedAndShownRed) {
  TFrameParams* f = open(ti);
  // The controller still records the requests but does not answer, so the reads time out.
  sim.faults.silent = true;
  f->ValueCheckBox->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.frames.size() >= 4; }, 10000));
  EXPECT_EQ(reads(), std::vector<int>(reads().size(), 0x4000));  // the same row again and again
  EXPECT_EQ(f->ValueCheckBox->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // Failed reads show in the colour of the check box and open no error box.
  EXPECT_TRUE(driver.errors().isEmpty());
}

TEST_F(LiveUi, DestroyingTheFrameClosesTheLink) {
  open(ti)->ValueCheckBox->setChecked(true);
  ASSERT_TRUE(link.IsOpen());
  // The box is still checked here, so the frame's destructor has to close the link and give back
  // the busy flag.
  frame.reset();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(controllerBusy);
}

TEST_F(LiveUi, AFailedOpenIsReportedOnceAndUnchecksTheBox) {
  // With an all-zero address the link cannot be opened, so checking the box fails at once.
  link.Settings().DestIP = {0, 0, 0, 0};
  TFrameParams* f = open(ti);
  f->ValueCheckBox->setChecked(true);
  EXPECT_FALSE(f->ValueCheckBox->isChecked());
  ASSERT_EQ(driver.errors().size(), 1);
  EXPECT_TRUE(driver.errors()[0].startsWith(QStringLiteral("Ошибка при инициализации порта")));
  // The wait would let a reading timer that was still running report a second error.
  QTest::qWait(250);
  EXPECT_EQ(driver.errors().size(), 1);
  EXPECT_TRUE(sim.frames.isEmpty());
  EXPECT_FALSE(controllerBusy);
}

TEST_F(LiveUi, DoesNotStartWhileATransferRuns) {
  // Set before the box is checked, as if another user had the controller. The frame must neither
  // start nor clear a flag it did not set.
  controllerBusy = true;
  TFrameParams* f = open(ti);
  f->ValueCheckBox->setChecked(true);
  EXPECT_FALSE(f->ValueCheckBox->isChecked());
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(driver.errors().size(), 1);
  EXPECT_TRUE(controllerBusy);  // still the transfer's
}

TEST_F(LiveUi, RowsOutsideTheStorageAreNotRead) {
  // Opened first because open() rebuilds the storage; the index is changed after that.
  TFrameParams* f = open(ti);
  // Row 1's signal has no storage position (as behind a full collection): it is not read.
  ti->StorageIndex[1] = -1;
  f->ValueCheckBox->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads().size() >= 3; }, 10000));
  const std::vector<int> seen = reads();
  // 0x4001 is left out, and the round goes on with row 2 and then row 0.
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{0x4000, 0x4002, 0x4000}));
}

TEST_F(LiveUi, ASelectionChangeDuringAReadLeavesNothingDangling) {
  // The delay is well below the reply timeout of 1000 ms, so the read neither fails nor ends
  // before the timer below acts.
  sim.faults.delayMs = 200;
  link.Settings().UdpReplyTimeout = 1000;
  // A plain pointer and not the fixture's frame member, because deleteLater frees the object and a
  // second owner would free it again.
  auto* f = new TFrameParams(nullptr, ti->FrameClass, *ti, services);
  ctx.CurrentItem = ti;
  ctx.CurrentFrame = f;
  ctx.Storage->Rebuild();
  QPointer<TFrameParams> guard(f);
  f->ValueCheckBox->setChecked(true);
  // While the first reply is awaited (the controller has the request and
  // answers 200 ms later), the tree lets go of the frame the way a selection
  // change does.
  QTimer letGo;
  letGo.setInterval(1);
  QObject::connect(&letGo, &QTimer::timeout, [&] {
    if (sim.frames.isEmpty()) return;
    // Stopped first, so the frame is let go just once.
    letGo.stop();
    EXPECT_TRUE(controllerBusy);
    ctx.CurrentFrame = nullptr;
    ctx.CurrentItem = nullptr;
    f->detach();
    f->hide();
    f->deleteLater();
  });
  letGo.start();
  // The guard turns null when the frame is really deleted; the link and the busy flag must have
  // been given back by then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 10000));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(controllerBusy);
}

TEST_F(ListUi, AnEditorOpenWhileTheListGoesAwayTouchesNothingFreed) {
  auto* f = new TFrameParams(nullptr, ti->FrameClass, *ti, services);
  ctx.CurrentItem = ti;
  ctx.CurrentFrame = f;
  ctx.Storage->Rebuild();
  QPointer<TFrameParams> guard(f);
  // Kept to look at the signal after its list has dropped it; that works while the editor holds
  // it.
  TParam* edited = ti->Items[2];
  auto shown = whenShown<TEditorTI>([&](TEditorTI* d) {
    // The tree lets go of the frame and the list drops the edited row while the dialog is up.
    ctx.CurrentFrame = nullptr;
    ctx.CurrentItem = nullptr;
    f->detach();
    f->deleteLater();
    // Runs pending deletions at once, while rowPressed is still on the stack. The frame has to
    // survive this, which the guard shows after the call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cuts the list to row 0, so the list gives up its hold on the edited row 2.
    ti->SetCount(1, QStringLiteral("1_Плата"));
    EXPECT_EQ(edited->RefCount, 1u);  // only the editor holds it now
    d->GainEdit->setText(QStringLiteral("3"));
    d->BitBtn2->click();
  });
  // Called directly; it returns after the dialog has closed, by which time the frame is detached
  // and the list shortened.
  f->rowPressed(2, ListColumn::Calc, {});
  EXPECT_FALSE(guard.isNull());  // held back while its handler ran
  ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 10000));
  // Rebuilding after the cut shows that the storage can be filled again without the dropped rows.
  ctx.Storage->Rebuild();
  EXPECT_EQ(ti->Count, 1);
}
