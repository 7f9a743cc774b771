// The editor frames of the processor, COM-port and discrete boards, in the tree widget.
#include "link/controller_link.h"
#include "model/ui/addr_picker.h"
#include "model/ui/editor_frame.h"
#include "shell/dido.h"
#include "shell/proc.h"
#include "shell/rs232.h"
#include "shell/ui/board_frames.h"
#include "shell/ui/proc_frame.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"
#include "shell_fixture.h"
#include "support/controller_sim.h"
#include "support/frames_fixture.h"
#include "support/sim_link.h"
#include "support/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <functional>

namespace {

// A port frame with nothing but the address edit.
class StubPortFrame : public TEditorFrame {
public:
  // Takes the item as its owner would pass it, and MakeAddrEdit ties the edit to the address
  // picker.
  StubPortFrame(QWidget* parent, TItem& item) : TEditorFrame(parent, QStringLiteral("TStubPortFrame"), 0, &item) {
    AddrEdit = new QLineEdit(this);
    AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
    MakeAddrEdit(*this, AddrEdit);
  }
  // Only the way from item to frame is overridden, so in the picker test a changed number comes
  // from the picker and not from a read-back written here.
  void showFrom(TItem& item) override { AddrEdit->setText(QString::number(item.Number)); }
  QLineEdit* AddrEdit;
};

// Shows the real editor frames beside the tree of the shell fixture. Tests set fields of an item,
// open its frame, act on the widgets and leave the node, which writes the frame back into the
// item. Leaving also ends the frame, so a pointer to it must not be used afterwards; every new
// look needs another open.
class BoardFrames : public FramesOn<ShellTest> {
protected:
  BoardFrames() : FramesOn(QSize(1100, 700)) {
    RegisterShellFrames(frames, {frame, &link, {}, {}});
    frames.add(QStringLiteral("TStubPortFrame"),
               [](QWidget* parent, TItem& item) -> TEditorFrame* { return new StubPortFrame(parent, item); });
  }

  TProc& processor() { return *static_cast<TProc*>(proc()->data()); }
  // Finds the COM board at a zero-based position in tree order. The counter advances only on COM
  // boards, because the right side of && runs only after the cast has succeeded. Returns null if
  // there are too few.
  TRS232* com(int i) {
    int seen = 0;
    for (int k = 1; k < root()->count(); ++k)
      if (auto* b = dynamic_cast<TRS232*>(root()->child(k)->data()); b && seen++ == i) return b;
    return nullptr;
  }
  // Leaving the node reads the frame back.
  void leave() { frame.SelectNode(root()); }
  QString cell(TProcFrame* f, int row, int column) {
    // A cell that was never filled has no item, and counts as empty text.
    QTableWidgetItem* c = f->TableTI->item(row, column);
    return c ? c->text() : QString();
  }
  void setCell(TProcFrame* f, int row, int column, const QString& text) {
    // The item must exist before its text can be set. Changing the text raises the table's change
    // signal, so the frame reacts as it does to a typed value.
    if (!f->TableTI->item(row, column)) f->TableTI->setItem(row, column, new QTableWidgetItem);
    f->TableTI->item(row, column)->setText(text);
  }

  // Reports into the same recorder as the tree, so link errors and questions can be checked
  // together with the others.
  ControllerLink link{ctx.boxes};
};

}  // namespace

// --- Processor -------------------------------------------------------------------------

TEST_F(BoardFrames, ProcessorFrameShowsPlaceGroupsAndFlags) {
  processor().Place = QStringLiteral("Щит 1");
  // The flags are in the order read file, write file, read memory, write memory, as the check
  // boxes below show.
  processor().PasswordFlags = {1, 0, 0, 1};
  // Absolute and relative aperture, upper and lower threshold.
  processor().TiGroups.Append({0.5f, 12.25f, 1e7f, 0, QStringLiteral("Токи")});
  // The struct holds the upper threshold before the lower one, but the grid shows lower first:
  // 1234567, last in the struct, appears in column 3.
  processor().TiGroups.Append({0.1f, 0, 0, 1234567.f, QStringLiteral("U")});
  TProcFrame* f = open<TProcFrame>(&processor());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 17);
  EXPECT_EQ(f->PlaceEdit->text(), QStringLiteral("Щит 1"));
  // The grid has at least 8 rows, so two groups leave six to fill in. Beyond 8 it has one row per
  // group: twelve groups give 12 rows further down.
  EXPECT_EQ(f->TableTI->rowCount(), 8);
  EXPECT_EQ(f->TableTI->columnCount(), 5);
  // Columns: name, absolute, relative, lower, upper; every digit the value
  // needs, with a decimal comma; 0 empty.
  const QStringList row0 = {cell(f, 0, 0), cell(f, 0, 1), cell(f, 0, 2), cell(f, 0, 3), cell(f, 0, 4)};
  EXPECT_EQ(row0, (QStringList{"Токи", "0,5", "12,25", "", "1e+07"}));
  const QStringList row1 = {cell(f, 1, 0), cell(f, 1, 1), cell(f, 1, 2), cell(f, 1, 3), cell(f, 1, 4)};
  EXPECT_EQ(row1, (QStringList{"U", "0,1", "", "1234567", ""}));
  EXPECT_TRUE(f->CheckReadFile->isChecked());
  EXPECT_FALSE(f->CheckWriteFile->isChecked());
  EXPECT_FALSE(f->CheckReadMem->isChecked());
  EXPECT_TRUE(f->CheckWriteMem->isChecked());
  for (const char* head : {"Panel2", "Panel3", "Panel4", "Panel5", "Panel6"})
    ASSERT_NE(f->component<QLabel>(QString::fromLatin1(head)), nullptr) << head;
  EXPECT_EQ(f->component<QLabel>(QStringLiteral("Panel4"))->text(), QStringLiteral("Относительная апертура, %"));

  // The frame is closed before the item is changed directly; otherwise its read-back would
  // overwrite the added groups with the old grid.
  leave();
  for (int i = 0; i < 10; ++i) processor().TiGroups.Append({0, 0, 0, 0, QStringLiteral("G%1").arg(i)});
  f = open<TProcFrame>(&processor());
  EXPECT_EQ(f->TableTI->rowCount(), 12);
}

TEST_F(BoardFrames, ProcessorReadBackRebuildsTheTableFromTheGrid) {
  processor().TiGroups.Append({1, 2, 3, 4, QStringLiteral("A")});
  processor().TiGroups.Append({5, 6, 7, 8, QStringLiteral("B")});
  TProcFrame* f = open<TProcFrame>(&processor());
  // Six characters over the limit: the read-back cuts the text to 64 without an error.
  f->PlaceEdit->setText(QString(70, QChar(u'я')));
  setCell(f, 0, 0, QString());  // a row without a name goes, whatever its values
  // The first row after the two stored groups. Naming it creates a group, and with row 0 dropped
  // the table becomes B, C.
  setCell(f, 2, 0, QStringLiteral("C"));
  setCell(f, 2, 1, QStringLiteral("1.5"));   // either separator
  setCell(f, 2, 2, QStringLiteral("2,25"));
  setCell(f, 2, 4, QStringLiteral("1e3"));
  f->CheckReadMem->setChecked(true);
  f->CheckWriteFile->setChecked(false);
  leave();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  const TiGroupTable& t = processor().TiGroups;
  ASSERT_EQ(t.Count(), 2);
  EXPECT_EQ(t.At(0).Name, QStringLiteral("B"));
  EXPECT_EQ(t.At(0).LowerThreshold, 8.0f);  // column 3 is the lower threshold
  EXPECT_EQ(t.At(0).UpperThreshold, 7.0f);
  EXPECT_EQ(t.At(1).Name, QStringLiteral("C"));
  EXPECT_EQ(t.At(1).AbsAperture, 1.5f);
  EXPECT_EQ(t.At(1).RelAperture, 2.25f);
  EXPECT_EQ(t.At(1).LowerThreshold, 0.0f);
  EXPECT_EQ(t.At(1).UpperThreshold, 1000.0f);
  EXPECT_EQ(processor().Place, QString(64, QChar(u'я')));
  EXPECT_EQ(processor().PasswordFlags, (std::array<uint8_t, 4>{0, 0, 1, 0}));
}

TEST_F(BoardFrames, StoredGroupValuesSurviveAViewAnEditOfAnotherCellAndASave) {
  // Compares equal to plain zero, so only the byte comparison and signbit can tell whether the
  // sign was kept.
  const float negativeZero = -0.0f;
  processor().TiGroups.Append({0.1f, 33.3f, 1234567.f, -5.f, QStringLiteral("A")});
  // 16777215 is 2^24 - 1, which a float still holds exactly but which takes eight digits to print.
  // Shorter formatting would change it on the way through the grid.
  processor().TiGroups.Append({16777215.f, 1e-7f, negativeZero, -1234567.f, QStringLiteral("B")});
  // A copy taken before any frame is opened, as the reference for the byte comparison.
  const TiGroupTable before = processor().TiGroups;
  TProcFrame* f = open<TProcFrame>(&processor());
  EXPECT_EQ(cell(f, 0, 3), QStringLiteral("-5"));
  EXPECT_EQ(cell(f, 1, 3), QStringLiteral("-1234567"));
  EXPECT_EQ(cell(f, 1, 1), QStringLiteral("16777215"));
  setCell(f, 0, 0, QStringLiteral("A2"));  // only the name changes
  leave();
  // A second round without edits, because a loss in conversion could also build up from one view
  // to the next.
  open<TProcFrame>(&processor());
  leave();
  ASSERT_EQ(processor().TiGroups.Count(), 2);
  EXPECT_EQ(processor().TiGroups.At(0).Name, QStringLiteral("A2"));
  // Undoes the one intended change, so the comparison that follows covers the values alone.
  processor().TiGroups.At(0).Name = QStringLiteral("A");
  // Byte for byte, the negative zero of a cell shown empty included.
  EXPECT_EQ(processor().TiGroups.ToBytes(), before.ToBytes());

  // A value the user types, with a sign and seven digits, is taken exactly.
  f = open<TProcFrame>(&processor());
  setCell(f, 0, 3, QStringLiteral("-7654321"));
  // An empty cell has two meanings: emptied by the user it stores 0, but if it was shown empty and
  // left alone it keeps the stored value, here the negative zero of the upper threshold.
  setCell(f, 1, 2, QString());  // emptied by the user: 0
  leave();
  EXPECT_EQ(processor().TiGroups.At(0).LowerThreshold, -7654321.f);
  EXPECT_EQ(processor().TiGroups.At(1).RelAperture, 0.f);
  EXPECT_TRUE(std::signbit(processor().TiGroups.At(1).UpperThreshold));  // not touched
}

TEST_F(BoardFrames, ACellWithoutANumberIsReportedAndKeepsItsValue) {
  processor().TiGroups.Append({0.5f, 2, 3, 4, QStringLiteral("A")});
  TProcFrame* f = open<TProcFrame>(&processor());
  // A separator alone is not a number, yet it can be left in a cell, so the read-back has to
  // handle it.
  setCell(f, 0, 1, QStringLiteral(","));
  setCell(f, 1, 0, QStringLiteral("New"));
  setCell(f, 1, 2, QStringLiteral("."));
  frame.ReadBackCurrent();  // as before a save: the frame stays open
  // Two cells are wrong, but the user gets a single box.
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("не число"))) << boxes.errors()[0].toStdString();
  EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Абсолютная апертура")));
  ASSERT_EQ(processor().TiGroups.Count(), 2);
  EXPECT_EQ(processor().TiGroups.At(0).AbsAperture, 0.5f);
  // The new group had no earlier value to fall back on, so it gets 0, while the first group keeps
  // its 0.5.
  EXPECT_EQ(processor().TiGroups.At(1).RelAperture, 0.0f);
  EXPECT_EQ(cell(f, 0, 1), QStringLiteral("0,5"));  // the grid shows what was kept
  boxes.reset();
  // The grid was reset to the kept values, so a second read-back finds nothing to report and a
  // save does not repeat the message.
  frame.ReadBackCurrent();
  EXPECT_TRUE(boxes.errors().isEmpty());
}

TEST_F(BoardFrames, KeyFilterOfTheValueColumns) {
  // The text is the cell's content before the key and the position is the cursor's. The name
  // column takes everything. In a value column "1,2" refuses a second separator of either kind, a
  // minus goes in only at the start and only once, and nothing may be put in front of it.
  // Backspace passes, while a digit from another script does not.
  struct Case {
    int column;
    QString text;
    int position;
    QChar key;
    bool passes;
  } cases[] = {
      {0, "", 0, QChar(u'x'), true},      {0, "1,", 2, QChar(u','), true},   {1, "", 0, QChar(u'7'), true},
      {1, "12", 2, QChar(u','), true},    {2, "12", 2, QChar(u'.'), true},   {3, "1,2", 3, QChar(u','), false},
      {3, "1.2", 3, QChar(u','), false},  {4, "1,2", 1, QChar(u'.'), false}, {1, "", 0, QChar(u'-'), true},
      {1, "12", 0, QChar(u'-'), true},    {1, "12", 1, QChar(u'-'), false},  {1, "-12", 0, QChar(u'-'), false},
      {1, "-12", 0, QChar(u'3'), false},  {1, "-12", 0, QChar(u','), false}, {1, "-12", 1, QChar(u','), true},
      {1, "", 0, QChar(u'e'), false},     {1, "1", 1, QChar(u'\b'), true},   {1, "", 0, QChar(0x0661), false},
      {4, "", 0, QChar(0x16), false},  // Ctrl+V
  };
  for (const Case& c : cases)
    EXPECT_EQ(TProcFrame::TableTIKeyPress(c.column, c.text, c.position, c.key), c.passes)
        << c.column << " '" << c.text.toStdString() << "' " << c.position << " " << int(c.key.unicode());

  // The filter sits on the grid's cell editor.
  TProcFrame* f = open<TProcFrame>(&processor());
  f->TableTI->setCurrentCell(0, 1);
  // The editor widget exists only while a cell is being edited, and editing needs an item, so an
  // empty one is created first where the cell has none.
  f->TableTI->editItem(f->TableTI->item(0, 1) ? f->TableTI->item(0, 1) : (setCell(f, 0, 1, {}), f->TableTI->item(0, 1)));
  auto* editor = f->TableTI->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Traced key by key: "-" and "1" pass, "a" and the second "-" are refused, "," and "5" pass, the
  // next "," and "." are refused as second separators, and "9" passes.
  QTest::keyClicks(editor, QStringLiteral("-1a-,5,.9"));
  EXPECT_EQ(editor->text(), QStringLiteral("-1,59"));
  // Without a name the row would be dropped on leaving, and its value with it.
  setCell(f, 0, 0, QStringLiteral("G"));
  leave();  // the open editor's text counts
  ASSERT_EQ(processor().TiGroups.Count(), 1);
  EXPECT_EQ(processor().TiGroups.At(0).AbsAperture, -1.59f);
}

TEST_F(BoardFrames, TheGridGrowsAndRefusesA101stGroup) {
  // One short of the limit, so the last permitted group and the first refused one can both be
  // tried by typing.
  for (int i = 0; i < 99; ++i) processor().TiGroups.Append({0, 0, 0, 0, QStringLiteral("G%1").arg(i)});
  TProcFrame* f = open<TProcFrame>(&processor());
  ASSERT_EQ(f->TableTI->rowCount(), 99);
  setCell(f, 98, 0, QStringLiteral("Last"));  // a name in the last row opens another
  ASSERT_EQ(f->TableTI->rowCount(), 100);
  // Row 99 is the 100th group and is still accepted. It opens row 100 as usual, but that row can
  // no longer be used.
  setCell(f, 99, 0, QStringLiteral("G100"));
  ASSERT_EQ(f->TableTI->rowCount(), 101);
  EXPECT_TRUE(boxes.errors().isEmpty());
  setCell(f, 100, 0, QStringLiteral("G101"));
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_EQ(boxes.errors()[0], QStringLiteral("В таблице не более 100 групп ТИ: группа не добавлена."));
  // The refused name is taken out of the cell, so the grid does not show a group that would not be
  // stored.
  EXPECT_EQ(cell(f, 100, 0), QString());
  leave();
  ASSERT_EQ(processor().TiGroups.Count(), 100);
  EXPECT_EQ(processor().TiGroups.At(99).Name, QStringLiteral("G100"));
}

TEST_F(BoardFrames, FirmwareOneHidesTheTableButKeepsIt) {
  // Set before the frame is opened, so the frame is built under the rules for firmware 1.
  ctx.Ident.Major = 1;
  processor().TiGroups.Append({1, 0, 0, 0, QStringLiteral("A")});
  TProcFrame* f = open<TProcFrame>(&processor());
  for (const char* name : {"Label3", "TableTI", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6"})
    EXPECT_TRUE(f->component<QWidget>(QString::fromLatin1(name))->isHidden()) << name;
  EXPECT_FALSE(f->ProgButton->isHidden());
  // What is left stays together at the top instead of spreading over the frame.
  QCoreApplication::processEvents();
  // The check box's parent is the group around the four password boxes. Its distance from the
  // button is measured in button heights, so the check does not depend on the font size.
  auto* passwords = f->CheckReadFile->parentWidget();
  EXPECT_LT(passwords->y() - f->ProgButton->geometry().bottom(), 3 * f->ProgButton->height());
  leave();
  // The read-back must not take a hidden table for an emptied one, or opening the frame on old
  // firmware would delete the groups.
  ASSERT_EQ(processor().TiGroups.Count(), 1);
  EXPECT_EQ(processor().TiGroups.At(0).Name, QStringLiteral("A"));
}

TEST_F(BoardFrames, TheColumnHeadsFollowTheGridAndShowTheirWholeText) {
  TProcFrame* f = open<TProcFrame>(&processor());
  // One wide and one narrow size, since the heads are separate labels and have to follow the
  // columns whenever the grid is laid out again.
  for (int width : {1100, 700}) {
    widget.resize(width, 700);
    QCoreApplication::processEvents();
    for (int c = 0; c < TProcFrame::Columns; ++c) {
      // The labels are named from Panel2 for column 0 to Panel6 for column 4, hence the offset of
      // 2.
      auto* head = f->component<QLabel>(QStringLiteral("Panel%1").arg(c + 2));
      SCOPED_TRACE(head->text().toStdString());
      EXPECT_EQ(head->width(), f->TableTI->columnWidth(c));
      // Every word fits the width, and the wrapped text the height.
      for (const QString& word : head->text().split(QLatin1Char(' ')))
        EXPECT_LE(head->fontMetrics().horizontalAdvance(word) + 2 * head->frameWidth(), head->width());
      EXPECT_LE(head->heightForWidth(head->width()), head->height());
    }
  }
  // The name column takes the room the value columns leave.
  int values = 0;
  for (int c = 1; c < TProcFrame::Columns; ++c) values += f->TableTI->columnWidth(c);
  // The name column never gets narrower than 100 pixels, even if the value columns then no longer
  // fit in the view.
  EXPECT_EQ(f->TableTI->columnWidth(0), std::max(100, f->TableTI->viewport()->width() - values));
}

TEST_F(BoardFrames, ProgramModeAsksThenOpensSendsAndCloses) {
  ControllerSim sim;
  ASSERT_TRUE(ConnectLinkToSim(link, sim, 2000));
  TProcFrame* f = open<TProcFrame>(&processor());

  boxes.answer(mrCancel);
  f->ProgButton->click();
  ASSERT_EQ(boxes.questions().size(), 1);
  EXPECT_TRUE(boxes.questions()[0].startsWith(QStringLiteral("Этот режим предназначен только")));
  EXPECT_TRUE(boxes.questions()[0].contains(QStringLiteral("\r\nДля записи конфигурации он не требуется. \r\n")));
  // Gives a command sent in spite of the refusal time to arrive, so the zero below means
  // something.
  QTest::qWait(20);
  EXPECT_EQ(sim.programModes, 0);

  boxes.answer(mrOk);
  f->ProgButton->click();
  // The command travels over UDP, so the count is polled until it arrives and not read just once.
  QTRY_COMPARE(sim.programModes, 1);
  // The link is opened for this one command and must not stay open after it.
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(boxes.errors().isEmpty());
}

TEST_F(BoardFrames, ProgramModeReportsALinkThatDoesNotOpen) {
  link.Settings().LinkMode = 1;
  link.Settings().DestIP = {0, 0, 0, 0};
  // A fixed list of own addresses makes the outcome independent of the machine's network cards.
  link.SetAddressSource([] { return QList<IPv4>{{127, 0, 0, 1}}; });
  TProcFrame* f = open<TProcFrame>(&processor());
  boxes.answer(mrOk);
  f->ProgButton->click();
  EXPECT_EQ(boxes.errors(),
            QStringList{QStringLiteral("Ошибка при инициализации порта\r\nНе задан IP адрес RTU (0.0.0.0).")});
  boxes.reset();
  // The same failure again, now with reporting switched off: the click must stay silent.
  link.ReportLinkErrors = false;
  boxes.answer(mrOk);
  f->ProgButton->click();
  EXPECT_TRUE(boxes.errors().isEmpty());
}

// --- COM-port board --------------------------------------------------------------------------

TEST_F(BoardFrames, ComFrameShowsTheBoardAndProposesTimingOnlyOnAChange) {
  TRS232& b = *com(0);
  // Values that no proposal in this test produces, so a proposal made merely by showing the frame
  // would be noticed.
  b.GapTime = 50;
  b.StartTime = 40;
  b.Parity = 2;
  TRS232Frame* f = open<TRS232Frame>(&b);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 4);
  EXPECT_EQ(f->AddrEdit->text(), QStringLiteral("0.1"));
  EXPECT_TRUE(f->AddrEdit->isReadOnly());
  EXPECT_FALSE(f->InterfaceBox->isEnabled());  // the tree's rule
  EXPECT_EQ(f->InterfaceBox->currentText(), QStringLiteral("RS-485"));
  EXPECT_EQ(f->SpeedBox->count(), 9);
  EXPECT_EQ(f->SpeedBox->currentText(), QStringLiteral("9600"));
  EXPECT_EQ(f->ParityBox->currentText(), QStringLiteral("ЧЁТ"));
  EXPECT_EQ(f->StopBitsBox->currentText(), QStringLiteral("2"));
  EXPECT_EQ(f->GapTimeEdit->value(), 50);  // no proposal when shown
  EXPECT_EQ(f->StartTimeEdit->value(), 40);
  for (QWidget* w : std::initializer_list<QWidget*>{f->StartTimeEdit, f->StopTimeEdit, f->PortTcpEdit,
                                                    f->StartTimeLabel, f->PortTcpLabel})
    EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(f->UsedLabel->text(), QStringLiteral("Нет"));

  // The user's changes: 1200 bit/s with parity and two stop bits proposes 20 and 30.
  f->ParityBox->setCurrentIndex(0);  // 9600 bit/s, 11 bits: the minimums
  EXPECT_EQ(f->StartTimeEdit->value(), 3);
  EXPECT_EQ(f->GapTimeEdit->value(), 3);
  // The numbers fit two character times for the start and three for the gap, with the fraction
  // dropped. Without parity a character has 11 bits, 9.17 ms at 1200 bit/s, which gives 18.3 and
  // 27.5, so 18 and 27.
  f->SpeedBox->setCurrentIndex(f->SpeedBox->findText(QStringLiteral("1200")));
  EXPECT_EQ(f->StartTimeEdit->value(), 18);
  EXPECT_EQ(f->GapTimeEdit->value(), 27);
  // Parity makes it 12 bits, exactly 10 ms a character, hence 20 and 30.
  f->ParityBox->setCurrentIndex(1);
  EXPECT_EQ(f->StartTimeEdit->value(), 20);
  EXPECT_EQ(f->GapTimeEdit->value(), 30);
  // Set after the speed and parity, since a change of either may rewrite the proposed times.
  f->PortTcpEdit->setValue(4001);
  f->StopTimeEdit->setValue(7);
  leave();
  EXPECT_EQ(b.Baud, 1200u);
  EXPECT_EQ(b.Parity, 1);
  // What is stored is the position in the list, not the count: the box shows "2" for the stored 1.
  // Parity is kept in the same way.
  EXPECT_EQ(b.StopBits, 1);
  EXPECT_EQ(b.StartTime, 20);
  EXPECT_EQ(b.GapTime, 30);
  EXPECT_EQ(b.StopTime, 7);
  EXPECT_EQ(b.TcpPort, 4001);
  EXPECT_EQ(b.Interface, 1);
}

TEST_F(BoardFrames, AStoredSpeedOutsideTheListIsShownAndKept) {
  TRS232& b = *com(1);
  // Not one of the nine listed speeds, so the frame adds it as a tenth entry. Without that the box
  // would have nothing to select, and leaving would replace the stored speed.
  b.Baud = 14400;
  TRS232Frame* f = open<TRS232Frame>(&b);
  EXPECT_EQ(f->SpeedBox->currentText(), QStringLiteral("14400"));
  EXPECT_EQ(f->SpeedBox->count(), 10);
  EXPECT_EQ(f->GapTimeEdit->value(), 3);
  leave();
  EXPECT_EQ(b.Baud, 14400u);
}

TEST_F(BoardFrames, Rs232BoardDisablesTheRs485Controls) {
  // On type 21 the first COM board is RS-232, so the frame is opened only after the type has
  // changed.
  setType(21);
  TRS232Frame* f = open<TRS232Frame>(com(0));
  EXPECT_EQ(f->InterfaceBox->currentText(), QStringLiteral("RS-232"));
  for (QWidget* w : std::initializer_list<QWidget*>{f->StartTimeEdit, f->StopTimeEdit, f->PortTcpEdit,
                                                    f->StartTimeLabel, f->StopTimeLabel, f->PortTcpLabel})
    EXPECT_FALSE(w->isEnabled());
  // The gap time applies to both interfaces and is the one timing edit that stays usable here.
  EXPECT_TRUE(f->GapTimeEdit->isEnabled());
  EXPECT_EQ(com(0)->Node->text(), QStringLiteral("COM_0.1 RS232"));
}

TEST_F(BoardFrames, UsedLabelAndTheSetUpButtonFollowTheLinkedPort) {
  StubPort* port = addPort(102, 3);
  TRS232Frame* f = open<TRS232Frame>(com(2));
  f->SpeedButton1->click();  // nothing linked: nothing happens
  // A jump to a port is posted and not made at once, so the events have to run before "nothing
  // happened" can be trusted.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.SelectedNode, com(2)->Node);
  leave();
  // Linked while the frame is closed; the frame opened next reads the port's caption for its
  // label.
  ASSERT_TRUE(port->AttachFromCombo(1, com(2)));
  f = open<TRS232Frame>(com(2));
  EXPECT_EQ(f->UsedLabel->text(), QStringLiteral("3_Порт P102"));
  f->SpeedButton1->click();
  EXPECT_EQ(frame.SelectedNode, com(2)->Node);  // after the click has been handled
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.SelectedNode, port->Node);
}

// --- Discrete boards -------------------------------------------------------------------------

TEST_F(BoardFrames, DebounceIsChosenFromTheListAndAnOddOneIsKept) {
  // This is the shell's own board and not the stub, because the fixture registers stubs only for
  // tags that are still free.
  auto* di = dynamic_cast<TDI*>(root()->child(1)->data());
  di->Setting = 400;
  TFrameDI* f = open<TFrameDI>(di);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->NameLabel->text(), QStringLiteral("Узел ввода сигнализации"));
  EXPECT_EQ(f->TimeBox->count(), 4);
  EXPECT_EQ(f->TimeBox->currentText(), QStringLiteral("400"));
  // The entry at index 3 is the last of the four, 1200.
  f->TimeBox->setCurrentIndex(3);
  leave();
  EXPECT_EQ(di->Setting, 1200);

  // Not in the list of four. It has to be shown as it is, or opening and leaving the frame would
  // change the setting.
  di->Setting = 250;
  f = open<TFrameDI>(di);
  EXPECT_EQ(f->TimeBox->currentText(), QStringLiteral("250"));
  leave();
  EXPECT_EQ(di->Setting, 250);
}

TEST_F(BoardFrames, OutputTimeInStepsOf100) {
  auto* dout = dynamic_cast<TDO*>(root()->child(2)->data());
  TFrameDO* f = open<TFrameDO>(dout);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 7);
  EXPECT_EQ(f->TimeTUEdit->value(), 2000);
  EXPECT_EQ(f->TimeTUEdit->minimum(), 100);
  EXPECT_EQ(f->TimeTUEdit->maximum(), 60000);
  // Three steps of 100 on top of 2000 give 2300.
  f->TimeTUEdit->stepBy(3);
  leave();
  EXPECT_EQ(dout->Setting, 2300);
}

TEST_F(BoardFrames, AStoredValueOutsideASpinRangeIsKeptUntilTheUserChangesIt) {
  auto* dout = dynamic_cast<TDO*>(root()->child(2)->data());
  TRS232& b = *com(0);
  struct Case {
    const char* what;
    // Returns a reference, so the loop can set, read and compare any of the fields in the same
    // way, whatever object holds it.
    std::function<uint16_t&()> field;
    std::function<QSpinBox*()> edit;
    uint16_t stored;
    int step;           // what the user then does
    uint16_t changed;   // and what that stores: a value in the edit's range
  };
  uint16_t gap = 0, start = 0, stop = 0;
  const Case cases[] = {
      {"gap time 1", [&]() -> uint16_t& { return gap; }, [&] { return open<TRS232Frame>(&b)->GapTimeEdit; }, 1, 1, 2},
      {"gap time 0", [&]() -> uint16_t& { return gap; }, [&] { return open<TRS232Frame>(&b)->GapTimeEdit; }, 0, 1, 2},
      {"start time 150", [&]() -> uint16_t& { return start; }, [&] { return open<TRS232Frame>(&b)->StartTimeEdit; },
       150, -1, 99},
      {"stop time 255", [&]() -> uint16_t& { return stop; }, [&] { return open<TRS232Frame>(&b)->StopTimeEdit; }, 255,
       -1, 99},
      {"output time 50", [&]() -> uint16_t& { return dout->Setting; },
       [&] { return open<TFrameDO>(dout)->TimeTUEdit; }, 50, 1, 150},
      {"output time 65000", [&]() -> uint16_t& { return dout->Setting; },
       [&] { return open<TFrameDO>(dout)->TimeTUEdit; }, 65000, -1, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.field() = c.stored;
    b.GapTime = uint8_t(gap);
    b.StartTime = uint8_t(start);
    b.StopTime = uint8_t(stop);
    QSpinBox* edit = c.edit();
    ASSERT_NE(edit, nullptr);
    // The edit has to show the stored value although it lies outside its normal range. A plain
    // spin box would clamp it, and leaving would then store the clamped value.
    EXPECT_EQ(edit->value(), c.stored);
    EXPECT_EQ(edit->text(), QString::number(c.stored));
    leave();
    gap = b.GapTime;
    start = b.StartTime;
    stop = b.StopTime;
    EXPECT_EQ(c.field(), c.stored);  // a mere view keeps it

    // Opened anew, since the first edit went with its frame. The step starts from the stored value
    // and the result is then brought into range: 50 + 100 = 150 fits, 65000 - 100 = 64900 becomes
    // 60000, 150 - 1 = 149 becomes 99, and 0 + 1 = 1 becomes 2.
    c.edit()->stepBy(c.step);
    leave();
    gap = b.GapTime;
    start = b.StartTime;
    stop = b.StopTime;
    EXPECT_EQ(c.field(), c.changed);
    // Replaces the tested value, so it is not carried into the board for the following case.
    c.field() = 3;
  }
}

// --- The address picker in a port frame ----------------------------------------------------------

TEST_F(BoardFrames, ASelectionChangeWhileThePickerWaitsWritesIntoNoFrame) {
  StubPort* a = addPort(102, 3);
  StubPort* b = addPort(112, 4);
  // Both ports get the stub frame, so the frame that follows a change of selection also has an
  // address edit that could be written to by mistake.
  a->FrameClass = b->FrameClass = QStringLiteral("TStubPortFrame");
  auto* f = open<StubPortFrame>(a);
  ASSERT_NE(f, nullptr);
  // Turns null when the frame is destroyed, which lets the test wait for that without touching a
  // dead object.
  QPointer<StubPortFrame> old(f);
  bool clicked = false;
  // The picker runs while the mouse press below is being handled, so the steps are handed over in
  // advance and carried out once it appears.
  auto picked = whenPopupShown<TAddrEditForm>([&](TAddrEditForm* picker) {
    EXPECT_TRUE(picker->Button(4)->Flat());  // b's number
    frame.SelectNode(b->Node);               // the selection moves on meanwhile
    // 7 is free on both ports, so a choice delivered to the wrong frame would change a number that
    // is checked below.
    QTest::mouseClick(picker->Button(7), Qt::LeftButton);
    clicked = true;
  });
  QTest::mousePress(f->AddrEdit, Qt::LeftButton);
  QTRY_VERIFY(clicked);
  // The old frame may be destroyed later than the change of selection, so this waits for it before
  // the ports are checked.
  QTRY_VERIFY(old.isNull());
  EXPECT_EQ(a->Number, 3);
  EXPECT_EQ(b->Number, 4);
  EXPECT_EQ(a->Node->text(), QStringLiteral("3_Порт P102"));

  // On the frame that stays, the chosen number is the port's.
  auto* fb = dynamic_cast<StubPortFrame*>(widget.currentFrameWidget());
  ASSERT_NE(fb, nullptr);
  // 3 is the first port's number. The picker still accepts it, so duplicates are possible at this
  // point, and the check when saving is what stops them.
  picked = whenPopupShown<TAddrEditForm>([](TAddrEditForm* f) { QTest::mouseClick(f->Button(3), Qt::LeftButton); });
  QTest::mousePress(fb->AddrEdit, Qt::LeftButton);
  // The choice arrives after the popup has been handled, so the number is polled. The caption and
  // the edit must then follow it.
  QTRY_COMPARE(b->Number, 3);
  EXPECT_EQ(b->Node->text(), QStringLiteral("3_Порт P112"));
  EXPECT_EQ(fb->AddrEdit->text(), QStringLiteral("3"));
}
