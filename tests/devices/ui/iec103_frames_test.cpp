// The table editor, the IEC-103 device and port frames and the signal
// picker, on the offscreen platform, over the hand-written library fixture.
#include "devices/ui/device_frames.h"
#include "devices/ui/rtu103_frame.h"
#include "devices/ui/select_param103.h"
#include "devices/ui/table_frame.h"
#include "iec103_fixture.h"
#include "model/ui/editor_frame.h"
#include "platform/inifile.h"
#include "shell/ui/spin_helpers.h"
#include "shell/ui/treeframe_widget.h"
#include "support/frames_fixture.h"
#include "support/ui_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Tests the table editor alone, then inside the IEC-103 device frame, its signal picker and the
// port frame. The TableEditor tests send keys and menu entries to a two-column grid and compare
// its text. The frame tests open an item, edit its widgets and move the selection away with
// click(), which reads the widgets back into the item. That read-back can be stopped by the
// invalid-value dialog, and then the item stays selected and unchanged. Modal dialogs are answered
// by handlers set up before the call that opens them.
QString cells(TableGrid& t) {
  QStringList rows;
  // Rows count from 1 and column 0 holds the row number, so a row of two data columns gives three
  // fields: an empty second row reads "2,,".
  for (int r = 1; r <= t.RowCount(); ++r) {
    QStringList row;
    for (int c = 0; c <= t.ColumnCount(); ++c) row << t.Cell(c, r);
    rows << row.join(QLatin1Char(','));
  }
  return rows.join(QLatin1Char('|'));
}

// Takes the data cells without row numbers, hence the shift by one in both directions; Renumber()
// then fills column 0. {"1", "16"} as the first row reads back as "1,1,16".
void fill(TableGrid& t, const std::vector<QStringList>& rows) {
  t.SetRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < rows[size_t(r)].size(); ++c) t.SetText(c + 1, r + 1, rows[size_t(r)][c]);
  t.Renumber();
}

// Entries are found by object name, so a changed caption does not matter here but a renamed action
// gives null.
QAction* menuEntry(TTableFrame& f, const char* name) {
  return f.PopupMenu1->findChild<QAction*>(QString::fromLatin1(name));
}

// One table editor on its own, two byte columns as the device tables have.
class TableEditor : public ::testing::Test {
protected:
  // Column 1 takes 0..255 and column 2 takes 1..32. The tests count on these limits, both for the
  // keys refused while typing and for the range named in the dialog.
  TableEditor() {
    f.SetColumnCount(2);
    f.SetColumnTitles({QStringLiteral("ТИП ФУНКЦИИ"), QStringLiteral("НОМЕР ИНФОРМАЦИИ")});
    f.SetColumnWidths({130, 170});
    f.SetColumnTypes({ctByte, ctByte});
    f.SetColumnMins({0, 1});
    f.SetColumnMaxs({255, 32});
    f.Renumber();
    f.resize(500, 400);
    f.show();
    f.Grid->setFocus();
    files.ProgramFolder = dir.path() + QLatin1Char('/');
    // A fixed day makes the proposed file name predictable: _2024_05_17.txt.
    files.Today = [] { return QDate(2024, 5, 17); };
  }
  // Keys go to the open cell editor, else to the grid, whichever window is active.
  QWidget* focused() const {
    QWidget* editor = f.Grid->indexWidget(f.Grid->currentIndex());
    return editor && editor->isVisible() ? editor : f.Grid;
  }
  void keys(const QString& text) {
    // The target is looked up again for each character, because the first one may open a cell
    // editor that has to receive the rest.
    for (QChar c : text) QTest::keyClicks(focused(), QString(c));
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), k, m); }

  // The order of these members matters: boxes is built from recording, and f from boxes and files.
  // Members are destroyed in reverse order, so the frame goes before the objects it was given.
  QTemporaryDir dir;
  RecordingBoxes recording;
  Boxes boxes{&recording, QStringLiteral("Velto")};
  TableFiles files;
  TTableFrame f{nullptr, boxes, files};
};

}  // namespace

TEST_F(TableEditor, TypingIsFilteredAndMovingOnAddsRows) {
  EXPECT_EQ(f.table().Title(0), QStringLiteral("N"));
  EXPECT_EQ(f.table().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" ТИП ФУНКЦИИ"));
  EXPECT_EQ(f.Grid->columnWidth(2), 170);
  f.SetCurrent(1, 1);
  keys(QStringLiteral("255"));
  // Both keys are refused, with a beep each: another 5 would make 2555, above 255, and "a" is no
  // digit.
  keys(QStringLiteral("5a"));
  EXPECT_EQ(recording.beeps, 2);
  key(Qt::Key_Right);  // into column 2: the first column's text is taken
  EXPECT_EQ(f.table().Cell(1, 1), QStringLiteral("255"));
  // A word number of 0 may be typed (the minimum is checked at read-back), 33 may not.
  keys(QStringLiteral("033"));
  EXPECT_EQ(recording.beeps, 3);
  // Typing 033 left "03", since the last 3 would have made 33. Down in the last row takes this
  // text and appends row 2 with its number.
  key(Qt::Key_Down);
  EXPECT_EQ(f.table().Cell(2, 1), QStringLiteral("03"));
  EXPECT_EQ(f.table().RowCount(), 2);
  EXPECT_EQ(f.table().Cell(0, 2), QStringLiteral("2"));
  EXPECT_EQ(std::make_pair(f.Col(), f.Row()), std::make_pair(2, 2));
  keys(QStringLiteral("7"));
  key(Qt::Key_Right);  // the last column of the last row: a new row, its first cell
  EXPECT_EQ(f.table().RowCount(), 3);
  EXPECT_EQ(std::make_pair(f.Col(), f.Row()), std::make_pair(1, 3));
  EXPECT_EQ(f.table().Cell(2, 2), QStringLiteral("7"));
  // Deleting the only digit leaves an empty cell, and an empty row is not read.
  f.SetCurrent(2, 2);
  // F2 opens the editor on the existing text, so that Backspace removes its one digit.
  QTest::keyClick(f.Grid, Qt::Key_F2);
  key(Qt::Key_Backspace);
  key(Qt::Key_Up);
  EXPECT_EQ(f.table().Cell(2, 2), QString());
  // Row 2 has just been emptied and row 3 was never filled, so neither counts.
  EXPECT_EQ(f.table().FilledRows(), std::vector<int>{1});
}

TEST_F(TableEditor, MenuEntriesInsertCopyAndDeleteRowsAndEnterCopiesIntoTheSelection) {
  fill(f.table(), {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}});
  f.SetCurrent(2, 3);
  QItemSelectionModel* sel = f.Grid->selectionModel();
  // Model rows count from 0 and grid rows from 1: model rows 2 to 5 are rows 3 to 6. Enter copies
  // the current cell, the 3 in row 3, into the rest of the selection.
  sel->select(QItemSelection(f.table().index(2, 2), f.table().index(5, 2)), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(f.Grid, Qt::Key_Return);
  EXPECT_EQ(cells(f.table()), QStringLiteral("1,1,1|2,2,2|3,3,3|4,4,3|5,5,3|6,6,3"));

  f.SetCurrent(1, 2);
  // The empty row goes in at the current row, and the rows from there on move down and are
  // renumbered.
  menuEntry(f, "InsertEmpty")->trigger();
  EXPECT_EQ(cells(f.table()), QStringLiteral("1,1,1|2,,|3,2,2|4,3,3|5,4,3|6,5,3|7,6,3"));
  f.SetCurrent(1, 1);
  menuEntry(f, "InsertCopy")->trigger();
  EXPECT_EQ(cells(f.table()).left(12), QStringLiteral("1,1,1|2,1,1|"));
  // Two insertions have made eight rows of six. Deleting the last row empties it and keeps its
  // place, so the count stays 8; deleting row 2 below really takes the row out.
  f.SetCurrent(1, 8);
  menuEntry(f, "DeleteRow")->trigger();
  EXPECT_EQ(f.table().RowCount(), 8);
  EXPECT_TRUE(cells(f.table()).endsWith(QStringLiteral("|,,"))) << cells(f.table()).toStdString();
  f.SetCurrent(1, 2);
  menuEntry(f, "DeleteRow")->trigger();
  EXPECT_EQ(cells(f.table()).left(18), QStringLiteral("1,1,1|2,,|3,2,2|4,"));
}

TEST_F(TableEditor, TableFilesGoThroughTheDataFolderAndAFailedImportChangesNothing) {
  fill(f.table(), {{"1", "16"}, {"", "5"}, {"", ""}});
  std::vector<std::pair<QString, QString>> asked;
  QString answer = dir.filePath(QStringLiteral("Data/_2024_05_17.txt"));
  // Stands in for the file dialog and notes what it was asked. It reads answer by reference, so
  // the test picks the next file by assigning to it. A proposed name is expected when saving and
  // none when loading.
  files.FileDialog = [&](QWidget*, bool save, const QString& folder, const QString& proposed) {
    asked.push_back({folder, proposed});
    EXPECT_EQ(save, !proposed.isEmpty());
    return answer;
  };
  menuEntry(f, "SaveText")->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, dir.path() + QStringLiteral("/Data/"));
  EXPECT_EQ(asked[0].second, dir.path() + QStringLiteral("/Data/_2024_05_17.txt"));
  QFile saved(answer);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // A tab follows every cell, the last one included, and lines end in CR LF. Empty cells and the
  // empty row are written too, which lets the import put them back in place.
  EXPECT_EQ(saved.readAll(), QByteArray("1\t16\t\r\n\t5\t\r\n\t\t\r\n"));

  // An empty file is refused with a message and the table stays.
  answer = dir.filePath(QStringLiteral("empty.txt"));
  // The temporary QFile is closed at the end of this statement and leaves a file of zero bytes.
  QFile(answer).open(QIODevice::WriteOnly);
  const QString before = cells(f.table());
  menuEntry(f, "LoadText")->trigger();
  EXPECT_EQ(asked.back().first, dir.path() + QStringLiteral("/Data/"));  // the folder of the last file chosen
  EXPECT_EQ(cells(f.table()), before);
  ASSERT_EQ(recording.errors().size(), 1);
  EXPECT_TRUE(recording.errors()[0].contains(QStringLiteral("не содержит ни одной строки таблицы")));

  // The exported file comes back with its empty cells where they were.
  fill(f.table(), {{"9", "9"}});
  answer = dir.filePath(QStringLiteral("Data/_2024_05_17.txt"));
  menuEntry(f, "LoadText")->trigger();
  EXPECT_EQ(cells(f.table()), QStringLiteral("1,1,16|2,,5|3,,"));
  // A cancelled dialog changes nothing.
  answer.clear();
  menuEntry(f, "LoadText")->trigger();
  EXPECT_EQ(cells(f.table()), QStringLiteral("1,1,16|2,,5|3,,"));
}

TEST_F(TableEditor, TheInvalidValueDialogCancelsOrZeroes) {
  fill(f.table(), {{"1", "x"}, {"4", "0"}});
  f.SetCurrent(1, 1);
  // Starts at a value other than 0, so that the 0 stored by "Ignore" can be told from an untouched
  // variable.
  uint8_t v = 7;
  {
    // GetCell() waits inside the modal dialog, so the handler that closes it has to be set up
    // first. The 0 in row 2 is a number but lies below the column's minimum of 1.
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"), [](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Velto - Ошибка"));
      EXPECT_TRUE(box->text().contains(QStringLiteral("Допустимый диапазон значений: 1..32.")));
      box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(f.GetCell(2, 2, &v));
  }
  // Cancel leaves the text alone and moves the cursor to the cell in question, so the user can
  // correct it.
  EXPECT_EQ(std::make_pair(f.Col(), f.Row()), std::make_pair(2, 2));
  EXPECT_EQ(f.table().Cell(2, 2), QStringLiteral("0"));
  {
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"), [](QMessageBox* box) {
      EXPECT_TRUE(box->text().contains(QStringLiteral("которое невозможно преобразовать в число.")));
      box->button(QMessageBox::Ignore)->click();
    });
    EXPECT_TRUE(f.GetCell(2, 1, &v));
  }
  // Ignore makes the call succeed with 0, in the variable and in the cell, although 0 is below the
  // minimum.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(f.table().Cell(2, 1), QStringLiteral("0"));
  EXPECT_EQ(std::make_pair(f.Col(), f.Row()), std::make_pair(2, 1));
}

// --- the device and port frames --------------------------------------------------

namespace {

class Iec103Frames : public FramesOn<Iec103Test> {
protected:
  Iec103Frames() { RegisterDeviceFrames(frames); }
  // A click in the tree: the user moves the selection.
  void click(TItem* item) {
    // Goes through the view's selection model and not SelectNode(), so a refused move also has a
    // highlight to be put back.
    frame.selectionModel()->setCurrentIndex(ctx.tree.indexOf(item->Node), QItemSelectionModel::ClearAndSelect);
  }
  // The first call makes the port, unless the test has set one; later calls add to the same port,
  // so their devices can clash over an address.
  TRTU103* device(const QString& type, int address = 9) {
    port = port ? port : addPort103(3);
    return addDevices(port, {{address, type}}).back();
  }

  TPort103* port = nullptr;
};

}  // namespace

TEST_F(Iec103Frames, TheDeviceFrameShowsTheTablesAndReadsThemBack) {
  TRTU103* d = device(QStringLiteral("REL1"));
  auto* f = open<TRTU103Frame>(d);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 27);
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("REL1"));
  EXPECT_EQ(f->TypeBox->count(), 4);
  EXPECT_EQ(f->AddrEdit->value(), 9);
  EXPECT_EQ(f->RepeatEdit->value(), 5);
  // The grid shows one blank row after the stored ones, ready for typing; it is not stored as long
  // as it stays empty.
  EXPECT_EQ(cells(f->TableTS()->table()), QStringLiteral("1,1,16|2,1,17|3,,"));
  EXPECT_EQ(cells(f->TableTI()->table()), QStringLiteral("1,4,144,1|2,4,144,2|3,,,"));
  EXPECT_EQ(f->TableTI()->table().Title(3), QStringLiteral(" Номер слова"));
  EXPECT_EQ(f->TableTS()->Col(), 2);
  // isVisibleTo() asks about the label's own state relative to the frame, whether or not the
  // window is on screen.
  EXPECT_FALSE(f->ErrorLabel->isVisibleTo(f));

  f->PlaceEdit->setText(QStringLiteral("Ф1"));
  f->TableTS()->table().SetText(1, 3, QStringLiteral("2"));
  f->TableTS()->table().SetText(2, 3, QStringLiteral("3"));
  // Rows with no text in any cell are not read, so clearing the cells empties the ТУ table, and
  // the read-back drops its tree node.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) f->TableTU()->table().SetText(c, r, QString());
  f->PageControl0->setCurrentIndex(2);
  click(port);
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{1, 16}, {1, 17}, {2, 3}}));
  EXPECT_TRUE(d->Tables.TU.empty());
  EXPECT_EQ(children(d->Node), (QStringList{"ТС", "ТИ"}));
  // The row {2, 3} added above has no catalogue name, so one is made from its function and number,
  // after the place entered as "Ф1".
  EXPECT_EQ(names(d->TSList).at(2), QStringLiteral("3_Порт.9_REL1.Ф1 Func2_Inf3"));
  // The tab shown last is the one the next device frame opens on.
  auto* g = open<TRTU103Frame>(d);
  EXPECT_EQ(g->PageControl0->currentIndex(), 2);
  // A second device at the same address is marked.
  TRTU103* twin = device(QStringLiteral("X"), 10);
  auto* h = open<TRTU103Frame>(twin);
  h->AddrEdit->setValue(9);
  EXPECT_TRUE(h->ErrorLabel->isVisibleTo(h));
  EXPECT_EQ(twin->Node->text(), QStringLiteral("9_X"));
}

TEST_F(Iec103Frames, ALookAtStoredRowsOutsideTheCellsRangesAsksNothingAndKeepsThem) {
  TRTU103* d = device(QStringLiteral("REL1"));
  // Leaves the device before its tables are replaced, so no read-back of an open frame undoes the
  // assignment.
  click(port);
  // As a file may hold them: a word number above 32, a function of 0.
  d->Tables.TI = {{4, 144, 200}, {0, 0, 0}};
  d->Tables.TS = {{0, 16}};
  auto* f = open<TRTU103Frame>(d);
  int asked = 0;
  for (TTableFrame* t : {f->TableTS(), f->TableTI(), f->TableTU()})
    t->table().InvalidCellPrompt = [&asked](const InvalidCell&) {
      ++asked;
      return CellAnswer::Cancel;
    };
  click(port);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ctx.CurrentItem, port);
  EXPECT_EQ(d->Tables.TI, (std::vector<Iec103Tables::Row3>{{4, 144, 200}, {0, 0, 0}}));
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{0, 16}}));

  // A row put above them moves them down; they still keep their values.
  f = open<TRTU103Frame>(d);
  TableGrid& ti = f->TableTI()->table();
  // The stored rows move from 1 and 2 to 2 and 3. Leave to keep values outside the ranges has to
  // move with them and not stay tied to the row numbers.
  ti.InsertRow(1);
  for (int c = 1; c <= 3; ++c) ti.SetText(c, 1, QStringLiteral("1"));
  click(port);
  EXPECT_EQ(d->Tables.TI, (std::vector<Iec103Tables::Row3>{{1, 1, 1}, {4, 144, 200}, {0, 0, 0}}));
}

TEST_F(Iec103Frames, ACancelledInvalidCellKeepsTheDeviceSelectedAndUnchanged) {
  TRTU103* d = device(QStringLiteral("REL1"));
  auto* f = open<TRTU103Frame>(d);
  TableGrid& ts = f->TableTS()->table();
  ts.SetText(1, 3, QStringLiteral("5"));  // and no information number
  // This edit is valid by itself, yet it must not be stored while the missing number in row 3 is
  // unanswered: a cancelled read-back changes nothing in the device.
  ts.SetText(1, 1, QStringLiteral("7"));
  {
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"), [](QMessageBox* box) {
      EXPECT_TRUE(box->text().contains(QStringLiteral("(строка 3, колонка 2)")));
      box->button(QMessageBox::Cancel)->click();
    });
    click(port);
  }
  EXPECT_EQ(ctx.CurrentItem, d);
  EXPECT_EQ(widget.currentFrameWidget(), f);
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{1, 16}, {1, 17}}));
  EXPECT_EQ(std::make_pair(f->TableTS()->Col(), f->TableTS()->Row()), std::make_pair(2, 3));
  // The tree's highlight may be put back later through the event loop, so the test waits for it.
  QTRY_COMPARE(frame.selectionModel()->currentIndex(), ctx.tree.indexOf(d->Node));
  EXPECT_FALSE(ctx.ReadBackCancelled);
  // A read-back whose caller goes on leaves nothing behind for the next operation.
  {
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"),
                                        [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    // Called directly, with no selection change that would make use of the cancel. The flag must
    // still be down afterwards, or the next operation would take itself for cancelled.
    frame.ReadBackCurrent();
  }
  EXPECT_FALSE(ctx.ReadBackCancelled);

  // A save stops there too, silently; with "Ignore" it saves the cell as 0.
  {
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"),
                                        [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    // Building the image reads the open frame back first. The user has already answered the
    // dialog, so the failure brings no error box of its own.
    EXPECT_FALSE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  }
  EXPECT_TRUE(boxes.errors().isEmpty());
  {
    auto shown = whenShown<QMessageBox>(QStringLiteral("InvalidCellDlg"),
                                        [](QMessageBox* box) { box->button(QMessageBox::Ignore)->click(); });
    EXPECT_TRUE(BuildImage(ctx, configRoot, QStringLiteral("test.cfg")));
  }
  // The 7 typed earlier was still in the grid and is stored now, together with the 0 put in for
  // the missing number.
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{7, 16}, {1, 17}, {5, 0}}));
}

TEST_F(Iec103Frames, TheTypeBoxAppliesALibraryTypeOnceTheDeviceWasReadBack) {
  TRTU103* d = device(QStringLiteral("Своя"));
  // The flag decides what a choice in the type box does: while it is set, the choice waits for the
  // read-back, which takes the name alone and clears the flag.
  EXPECT_TRUE(d->ApplyPending);
  auto* f = open<TRTU103Frame>(d);
  EXPECT_EQ(f->TypeBox->currentIndex(), -1);
  // Still pending: the choice is taken as the type at the read-back, without tables.
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("REL1")));
  f->TypeBoxChange();
  EXPECT_EQ(d->Name, QStringLiteral("Своя"));
  click(port);
  EXPECT_EQ(d->Name, QStringLiteral("REL1"));
  EXPECT_TRUE(d->Tables.TS.empty());
  EXPECT_FALSE(d->ApplyPending);

  // Read back once: a choice applies the library's tables at once.
  f = open<TRTU103Frame>(d);
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("Сириус-3")));
  f->TypeBoxChange();
  EXPECT_EQ(d->Name, QStringLiteral("Сириус-3"));
  EXPECT_EQ(d->Node->text(), QStringLiteral("9_Сириус-3"));
  // The whole type is taken over at once: name, tree node, tables, grid and the signal name from
  // the library.
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{2, 30}}));
  EXPECT_EQ(cells(f->TableTS()->table()), QStringLiteral("1,2,30|2,,"));
  EXPECT_EQ(defNames(d->TSList), QStringList{"3_Порт.9_Сириус-3.Неисправность"});
}

TEST_F(Iec103Frames, SavingAndDeletingTypesFromTheFrame) {
  TRTU103* d = device(QStringLiteral("REL1"));
  auto* f = open<TRTU103Frame>(d);
  // The raw bytes are kept to show that neither the refused names nor the cancelled overwrite
  // touch the files.
  const QByteArray rel1 = libraryFile(QStringLiteral("REL1.ini"));
  const QByteArray pair = libraryFile(QStringLiteral("pair.ini"));
  struct Refused {
    const char* name;
    const char* error;  // the start of the message
  };
  // The refusals differ: a type in a file shared with another type, two names that would not do as
  // file names, and the name of a file that exists without being a type of its own.
  const Refused refused[] = {
      {"Сириус-2", "Файл  pair.ini  содержит описание нескольких устройств. В записи отказано. Задайте другое имя."},
      {"a/b", "Имя \"a/b\" нельзя дать типу устройства"},
      {"..", "Имя \"..\" нельзя дать типу устройства"},
      {"pair", "Файл  pair.ini  уже есть в библиотеке, новый тип его не заменит."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    // Drops the messages of the previous name, so the count of one below belongs to this name.
    boxes.reset();
    boxes.type(QString::fromUtf8(r.name));
    f->SaveButtonClick();
    ASSERT_EQ(boxes.errors().size(), 1);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QString::fromUtf8(r.error))) << boxes.errors()[0].toStdString();
  }
  // An existing type of its own file is rewritten only after "Да".
  boxes.reset();
  // The answers are queued before the click: first the name, then the reply to the overwrite
  // question.
  boxes.type(QStringLiteral("REL1"));
  boxes.answer(mrCancel);
  f->SaveButtonClick();
  EXPECT_EQ(boxes.questions(), QStringList{QStringLiteral("Блок уже существует.\rПереписать настройку?")});
  EXPECT_EQ(libraryFile(QStringLiteral("REL1.ini")), rel1);
  EXPECT_EQ(libraryFile(QStringLiteral("pair.ini")), pair);
  EXPECT_EQ(library().FileCount(), 3);

  // A new type from the device's grids, with REL1's catalogues.
  f->TableTS()->table().SetText(1, 2, QStringLiteral("0"));
  boxes.reset();
  boxes.type(QStringLiteral("Новый"));
  f->SaveButtonClick();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(d->Name, QStringLiteral("Новый"));
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("Новый"));
  EXPECT_EQ(d->Tables.TS, (std::vector<Iec103Tables::Row2>{{1, 16}}));
  EXPECT_EQ(cells(f->TableTS()->table()), QStringLiteral("1,1,16|2,,"));
  // The name comes from REL1's catalogue, carried over into the new type; otherwise it would be
  // one made from function and number.
  EXPECT_EQ(defNames(d->TSList), QStringList{"3_Порт.9_Новый.Пуск защиты"});
  IniFile written(libraryPath(QStringLiteral("Новый.ini")));
  ASSERT_TRUE(written.load());
  EXPECT_EQ(written.keys(QStringLiteral("Устройства")), QStringList{"Новый"});
  EXPECT_EQ(written.keys(QStringLiteral("Таблица ТС")), QStringList{"ТС_1"});
  // The name is cut as the code page stores it: a look-alike letter the code
  // page lacks does not pass for the type just saved.
  boxes.reset();
  boxes.type(QStringLiteral("Н\u1C82вый"));
  f->SaveButtonClick();
  // The name is refused before the question about overwriting comes up.
  EXPECT_TRUE(boxes.questions().isEmpty());
  ASSERT_EQ(boxes.errors().size(), 1);
  EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Имя \"Н?вый\" нельзя дать типу устройства")))
      << boxes.errors()[0].toStdString();
  EXPECT_EQ(d->Name, QStringLiteral("Новый"));

  // Deleting one of two types of a file keeps the file; the last one takes it.
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("Сириус-2")));
  boxes.answer(mrOk);
  f->DeleteButtonClick();
  EXPECT_EQ(boxes.questions().last(), QStringLiteral("Удалить устройство Сириус-2 из списка ?"));
  EXPECT_EQ(f->TypeBox->currentIndex(), -1);
  EXPECT_EQ(f->TypeBox->findText(QStringLiteral("Сириус-2")), -1);
  IniFile left(libraryPath(QStringLiteral("pair.ini")));
  ASSERT_TRUE(left.load());
  EXPECT_EQ(left.keys(QStringLiteral("Устройства")), QStringList{"Сириус-3"});
  f->TypeBox->setCurrentIndex(f->TypeBox->findText(QStringLiteral("Сириус-3")));
  boxes.answer(mrOk);
  f->DeleteButtonClick();
  EXPECT_FALSE(QFile::exists(libraryPath(QStringLiteral("pair.ini"))));
  // The device keeps its type; an empty box leaves it at the read-back.
  click(port);
  EXPECT_EQ(d->Name, QStringLiteral("Новый"));
}

TEST_F(Iec103Frames, TheSignalPickerAppendsCatalogueLinesToACopyOfTheTable) {
  TRTU103* d = device(QStringLiteral("REL1"));
  auto* f = open<TRTU103Frame>(d);
  {
    auto shown = whenShown<TSelectParamIEC103>([](TSelectParamIEC103* p) {
      EXPECT_EQ(p->windowTitle(), QStringLiteral("Список ТС"));
      ASSERT_EQ(p->ListBox1->count(), 1);
      // A catalogue line has the key, function and information number, before the equals sign and
      // the signal's name after it.
      EXPECT_EQ(p->ListBox1->item(0)->text(), QStringLiteral("1 16=Пуск защиты"));
      EXPECT_TRUE(p->TakenKeys().contains(QStringLiteral("1 16")));
      EXPECT_EQ(p->Grid->columnWidth(1), 100);
      p->ListBox1->item(0)->setSelected(true);
      p->SaveButton->click();
      // The line stays selected, so a second click appends it again. A key already taken is no
      // obstacle: rows 3 and 4 both become 1, 16, and a new blank row follows.
      p->SaveButton->click();
      EXPECT_EQ(cells(p->table()), QStringLiteral("1,1,16|2,1,17|3,1,16|4,1,16|5,,"));
      // This button closes the picker without taking its table over, so the frame still shows the
      // two rows it had; BitBtn2, used below, takes the table over.
      p->BitBtn1->click();
    });
    f->SelectButtons[TRTU103Frame::tTS]->click();
  }
  EXPECT_EQ(cells(f->TableTS()->table()), QStringLiteral("1,1,16|2,1,17|3,,"));
  {
    auto shown = whenShown<TSelectParamIEC103>([](TSelectParamIEC103* p) {
      EXPECT_EQ(p->windowTitle(), QStringLiteral("Список ТИ"));
      p->ListBox1->item(0)->setSelected(true);
      p->SaveButton->click();
      p->BitBtn2->click();
    });
    f->SelectButtons[TRTU103Frame::tTI]->click();
  }
  // The accepted row is in the device at once, before the selection leaves it.
  EXPECT_EQ(d->Tables.TI, (std::vector<Iec103Tables::Row3>{{4, 144, 1}, {4, 144, 2}, {4, 144, 1}}));

  // A full table takes no line past its last row.
  d->Tables.TS.assign(255, {3, 3});
  d->Rebuild();
  // The tables were changed behind the open frame, so it is shown again to load them. With 255
  // rows there is no room for the blank row.
  d->ShowFrame();
  EXPECT_EQ(f->TableTS()->table().RowCount(), 255);
  {
    auto shown = whenShown<TSelectParamIEC103>([](TSelectParamIEC103* p) {
      p->ListBox1->item(0)->setSelected(true);
      p->SaveButton->click();
      EXPECT_EQ(p->table().RowCount(), 255);
      p->BitBtn2->click();
    });
    f->SelectButtons[TRTU103Frame::tTS]->click();
  }
  // One message from the picker; Down in the last row below adds the second. Either way the table
  // keeps its 255 rows.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Таблица не может содержать больше 255 строк.")});
  EXPECT_EQ(d->Tables.TS.size(), 255u);
  // Nor does the grid: Down in its last row is refused.
  f->TableTS()->SetCurrent(1, 255);
  f->TableTS()->Grid->setFocus();
  QTest::keyClick(f->TableTS()->Grid, Qt::Key_Down);
  EXPECT_EQ(f->TableTS()->table().RowCount(), 255);
  EXPECT_EQ(boxes.errors().size(), 2);

  // Without a library type the buttons do nothing.
  TRTU103* plain = device(QStringLiteral("X"), 20);
  auto* g = open<TRTU103Frame>(plain);
  g->SelectButtons[TRTU103Frame::tTS]->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Iec103Frames, ThePortFrameEditsItsTimesInMinutes) {
  port = addPort103(3);
  // 1440 minutes, one day, is 86400000 ms, and the frame shows it as 1440.
  port->TimeSyncPeriod = 1440u * 60000u;
  port->ShowFrame();
  auto* f = dynamic_cast<TPort103Frame*>(widget.currentFrameWidget());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->helpContext(), 26);
  EXPECT_EQ(f->PortNameLabel->text(), QStringLiteral("Порт опроса устройств по протоколу MЭК 870-5-103"));
  EXPECT_EQ(f->SpinEditWait->value(), 300);
  EXPECT_EQ(f->SpinEditTimeSet->value(), 1440);
  // The reply time is stored as shown, 700 for 700, while the two periods are multiplied by 60000.
  f->SpinEditWait->setValue(700);
  f->SpinEditTimeOBD->setValue(60000);
  click(root()->firstChild()->data());
  EXPECT_EQ(port->ReplyTime, 700);
  EXPECT_EQ(port->TimeSyncPeriod, 86400000u);
  // 60000 minutes are 3600000000 ms: above the signed 32-bit maximum of 2147483647 but within the
  // unsigned one, so the multiplication has to be unsigned.
  EXPECT_EQ(port->GeneralPollPeriod, 3600000000u);

  // Periods of no whole minutes outlive a mere view of the frame.
  port->TimeSyncPeriod = 90000;
  port->GeneralPollPeriod = 150000;
  f = open<TPort103Frame>(port);
  ASSERT_NE(f, nullptr);
  // Shown in whole minutes, rounded down: 90000 ms is 1.5 and reads 1, 150000 ms is 2.5 and reads
  // 2. The untouched edits must not write 60000 and 120000 back.
  EXPECT_EQ(f->SpinEditTimeSet->value(), 1);
  EXPECT_EQ(f->SpinEditTimeOBD->value(), 2);
  click(root()->firstChild()->data());
  EXPECT_EQ(port->TimeSyncPeriod, 90000u);
  EXPECT_EQ(port->GeneralPollPeriod, 150000u);
}

TEST_F(Iec103Frames, TheFirstTypeOfAFreshInstallMakesTheFolderAndARefusedOneChangesNothing) {
  // A fresh install: a file stands where the folder would be made.
  const QString folder = dir.path() + QStringLiteral("/IEC_103");
  // A file can take the folder's path only after the folder and its contents are gone.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile f(folder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TRTU103* d = device(QString());
  auto* f = open<TRTU103Frame>(d);
  f->TableTS()->table().SetText(1, 1, QStringLiteral("1"));
  f->TableTS()->table().SetText(2, 1, QStringLiteral("16"));
  // Noted before the save, to show that a refused save does not rename the device.
  const QString name = d->Name;
  boxes.type(QStringLiteral("Защита"));
  f->SaveButtonClick();
  EXPECT_EQ(boxes.errors(),
            QStringList{QStringLiteral("Папка \"%1\" не создана: на её месте файл. Тип устройства не записан.").arg(folder)});
  EXPECT_EQ(d->Name, name);
  EXPECT_EQ(f->TypeBox->count(), 0);
  EXPECT_EQ(f->TypeBox->currentText(), QString());

  // With the path free again, the same save in the same open frame succeeds and makes the folder
  // on the way.
  ASSERT_TRUE(QFile::remove(folder));
  boxes.reset();
  boxes.type(QStringLiteral("Защита"));
  f->SaveButtonClick();
  EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
  EXPECT_EQ(d->Name, QStringLiteral("Защита"));
  EXPECT_EQ(f->TypeBox->currentText(), QStringLiteral("Защита"));
  IniFile written(libraryPath(QStringLiteral("Защита.ini")));
  ASSERT_TRUE(written.load());
  // A stored row is one string, function and information number with a space between them, under a
  // key numbered from 1.
  EXPECT_EQ(written.readString(QStringLiteral("Таблица ТС"), QStringLiteral("ТС_1")), QStringLiteral("1 16"));
}
