/*
 * Shows a table model in a grid and turns keys, menu entries and file dialogs into calls on that
 * model. A key pressed in the grid reaches GridKeyDown through the frame's event filter; one
 * pressed in an open cell editor reaches EditorKey through the delegate, which may pass it on to
 * GridKeyDown. Typed text is in the model only after a commit, so reading a cell, changing rows
 * from the menu and file transfer call CommitEdit first. The frame counts rows from 1 while model
 * indexes count from 0, and Row() and moveTo() convert between them.
 */
#include "devices/ui/table_frame.h"

#include "model/boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

// --- TableFiles ------------------------------------------------------------------

QString TableFiles::FolderForUse() {
  // The default is stored as well as returned, so a later change of ProgramFolder has no effect.
  // "C:/App/" gives "C:/App/Data/".
  if (Folder.isEmpty()) Folder = ProgramFolder + QStringLiteral("Data") + QLatin1Char('/');
  return Folder;
}

QString TableFiles::ProposedName() const {
  const QDate today = Today ? Today() : QDate::currentDate();
  // The quoted parts are copied as they stand. MM must stay in capitals, because Qt reads mm as
  // minutes.
  return today.toString(QStringLiteral("'_'yyyy_MM_dd'.txt'"));
}

// On a save, Qt's dialog gets only the proposed path, so the caller must put the folder into it;
// on an open it gets only the folder. A dialog set in FileDialog receives both.
QString TableFiles::Run(QWidget* parent, bool save, const QString& proposed) {
  const QString folder = FolderForUse();
  QString path;
  if (FileDialog) {
    path = FileDialog(parent, save, folder, proposed);
  } else {
    const QString filter = QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)");
    path = save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить таблицу в текстовом файле"), proposed, filter)
                : QFileDialog::getOpenFileName(parent, QStringLiteral("Читать таблицу из текстового файла"), folder, filter);
  }
  // A cancelled dialog leaves the folder alone. Otherwise it is remembered before the file is read
  // or written, so even a failed transfer changes it. The slash is added because callers append a
  // file name directly: "D:/a/t.txt" gives "D:/a/".
  if (!path.isEmpty()) Folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
  return path;
}

// --- the grid's delegate -----------------------------------------------------------

namespace {

// Draws the fixed columns on the button face and passes the keys of its
// cell editor to the frame before the usual handling.
class TableDelegate : public QStyledItemDelegate {
public:
  TableDelegate(TTableFrame& frame) : QStyledItemDelegate(&frame), frame_(frame) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setMaxLength(TableGrid::MaxText);
    editor_ = w;
    return w;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // An editor that is destroyed after a newer one was opened must not clear the pointer to the
    // newer one.
    if (editor == editor_) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  // The open editor's text into the model.
  void commit() {
    // The view answers commitData by writing the editor's text to the model. The editor is not
    // closed by this, and with no editor open nothing happens.
    if (editor_) Q_EMIT commitData(editor_);
  }
  bool editing() const { return editor_ != nullptr; }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // This follows the base call, which fills the option from the model and could otherwise
    // replace the brush.
    if (frame_.table().IsFixed(index.column())) option->backgroundBrush = option->palette.button();
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* editor = qobject_cast<QWidget*>(object);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        frame_.EnterPressed();
        return handled;
      }
      // Returning true keeps the key from the line edit, so a refused character never appears in
      // the text.
      if (editor && frame_.EditorKey(editor, key->key(), key->text(), key->modifiers())) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  TTableFrame& frame_;
  // Mutable because the create and destroy overrides are const. QPointer also turns null by itself
  // if the editor is deleted in another way.
  mutable QPointer<QWidget> editor_;
};

// The cast is unchecked and relies on the view keeping the delegate that the frame's constructor
// gave it.
TableDelegate* delegateOf(QTableView* view) { return static_cast<TableDelegate*>(view->itemDelegate()); }

}  // namespace

// --- TTableFrame -------------------------------------------------------------------

TTableFrame::TTableFrame(QWidget* parent, Boxes& boxes, TableFiles& files)
    : QWidget(parent), boxes_(boxes), files_(files) {
  setObjectName(QStringLiteral("TableFrame"));
  table_.boxes = &boxes_;
  table_.InvalidCellPrompt = [this](const InvalidCell& c) { return askInvalid(c); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setModel(&table_);
  // The view does not take ownership of a delegate; the frame, as its QObject parent, deletes it.
  Grid->setItemDelegate(new TableDelegate(*this));
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setDefaultSectionSize(36);
  Grid->horizontalHeader()->setSectionsClickable(false);
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  Grid->setWordWrap(false);
  QFont f = Grid->font();
  f.setPointSize(10);
  Grid->setFont(f);
  Grid->installEventFilter(this);
  layout->addWidget(Grid);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto entry = [this](const char* name, const char* caption, void (TTableFrame::*slot)()) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
  };
  entry("InsertEmpty", "Вставить  пустую строку", &TTableFrame::InsertRow);
  entry("InsertCopy", "Вставить копию строки", &TTableFrame::InsertCopy);
  PopupMenu1->addSeparator();
  entry("DeleteRow", "Удалить строку", &TTableFrame::DeleteRow);
  PopupMenu1->addSeparator();
  entry("LoadText", "Читать таблицу из текстового файла", &TTableFrame::LoadFromText);
  entry("SaveText", "Сохранить таблицу в текстовом файле", &TTableFrame::SaveToText);
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position relative to its viewport, so the viewport has to map it to
  // the screen.
  connect(Grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(Grid->viewport()->mapToGlobal(pos)); });

  // The cell a read-back reports is where the user goes back to editing.
  connect(&table_, &TableGrid::cellFocusRequested, this, [this](int col, int row) {
    moveTo(col, row);
    Grid->setFocus(Qt::OtherFocusReason);
  });
  // The cell the selection started from is the one Enter copies.
  connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList cells = Grid->selectionModel()->selectedIndexes();
    // Only a selection of one cell moves the anchor. Clicking row 2 and extending to row 5 keeps
    // it in row 2. Being a persistent index, it follows its cell when rows are inserted or
    // removed.
    if (cells.size() == 1) anchor_ = cells.first();
  });
}

void TTableFrame::SetColumnCount(int n) {
  table_.SetColumnCount(n);
  Grid->setColumnWidth(0, 36);
}

void TTableFrame::SetColumnTitles(const QStringList& titles) { table_.SetColumnTitles(titles); }

void TTableFrame::SetColumnWidths(const std::vector<int>& widths) {
  table_.SetColumnWidths(widths);
  // Column 0 keeps the width given in SetColumnCount. The others are read back from the table, so
  // the argument is never indexed here, whatever its length.
  for (int c = 1; c <= table_.ColumnCount(); ++c) Grid->setColumnWidth(c, table_.ColumnWidth(c));
}

void TTableFrame::CommitEdit() { delegateOf(Grid)->commit(); }

bool TTableFrame::GetCell(int col, int row, void* data) {
  // Without this the caller would get the value from before the edit.
  CommitEdit();
  return table_.GetCell(col, row, data);
}

int TTableFrame::Col() const {
  const QModelIndex i = Grid->currentIndex();
  // Without a current cell, Col() and Row() both answer 1, so callers always have a position to
  // work with.
  return i.isValid() ? i.column() : 1;
}

int TTableFrame::Row() const {
  const QModelIndex i = Grid->currentIndex();
  return i.isValid() ? i.row() + 1 : 1;
}

void TTableFrame::SetCurrent(int col, int row) { moveTo(col, row); }

void TTableFrame::moveTo(int col, int row) {
  // Out-of-range positions are pulled to the nearest cell: with 5 rows, row 9 becomes row 5, model
  // row 4. The table must have at least one row, since std::clamp needs its lower bound not to
  // exceed the upper.
  const QModelIndex i = table_.index(std::clamp(row, 1, table_.RowCount()) - 1, std::clamp(col, 0, table_.ColumnCount()));
  Grid->setCurrentIndex(i);
  Grid->scrollTo(i);
}

CellAnswer TTableFrame::askInvalid(const InvalidCell& cell) {
  QMessageBox box(QMessageBox::Critical, boxes_.appTitle() + QStringLiteral(" - Ошибка"),
                  QString(cell.Message()).replace(QChar(13), QChar(10)), QMessageBox::Cancel | QMessageBox::Ignore,
                  this);
  box.setObjectName(QStringLiteral("InvalidCellDlg"));
  // The text names the buttons as they read.
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
  box.button(QMessageBox::Ignore)->setText(QStringLiteral("Ignore"));
  box.setDefaultButton(QMessageBox::Cancel);
  // The beep comes first because exec() blocks until the dialog is closed.
  boxes_.Beep();
  // Esc or closing the window counts as Cancel, so an invalid value is ignored only by an explicit
  // choice.
  return box.exec() == QMessageBox::Ignore ? CellAnswer::Ignore : CellAnswer::Cancel;
}

void TTableFrame::InsertRow() {
  CommitEdit();
  // The position is read before the insert because the view's current index can shift along with
  // the rows. A refused insert leaves the cursor where it is.
  const int col = Col(), row = Row();
  if (table_.InsertRow(row)) moveTo(col, row);
}

void TTableFrame::InsertCopy() {
  CommitEdit();
  const int col = Col(), row = Row();
  if (table_.InsertCopy(row)) moveTo(col, row);
}

void TTableFrame::DeleteRow() {
  CommitEdit();
  const int col = Col(), row = Row();
  table_.DeleteRow(row);
  // Deleting the last row leaves its number out of range: if row 5 of 5 goes and 4 remain, the
  // cursor lands in row 4.
  moveTo(col, std::min(row, table_.RowCount()));
}

void TTableFrame::SaveToText() {
  CommitEdit();
  // The folder is created before the dialog opens, so that the dialog can start in it.
  const QString folder = files_.FolderForUse();
  // A failure (the folder exists, no right to make it) shows when the file is written.
  QDir().mkpath(folder);
  const QString path = files_.Run(this, true, folder + files_.ProposedName());
  if (path.isEmpty()) return;
  QString error;
  if (!table_.SaveToFile(path, &error)) boxes_.ShowError(error);
}

void TTableFrame::LoadFromText() {
  CommitEdit();
  const QString path = files_.Run(this, false, QString());
  if (path.isEmpty()) return;
  QString error;
  if (!table_.LoadFromFile(path, &error)) boxes_.ShowError(error);
  // The cursor goes to the first data cell after a failed load as well.
  moveTo(1, 1);
}

void TTableFrame::EnterPressed() {
  const QModelIndexList cells = Grid->selectionModel()->selectedIndexes();
  // A single cell has nothing to be copied into, so Enter changes no values then.
  if (cells.size() < 2) return;
  // The bounds start inverted so that the selected cells pull them into place. Cells in rows 2 to
  // 4 and columns 1 to 3 give top 2, bottom 4, left 1, right 3.
  int top = table_.RowCount(), bottom = 1, left = table_.ColumnCount(), right = 1;
  for (const QModelIndex& i : cells) {
    top = std::min(top, i.row() + 1);
    bottom = std::max(bottom, i.row() + 1);
    left = std::min(left, i.column());
    right = std::max(right, i.column());
  }
  // The anchor counts only while it still exists and lies inside the selection; otherwise the
  // current row is the source.
  const int source = anchor_.isValid() && cells.contains(QModelIndex(anchor_)) ? anchor_.row() + 1 : Row();
  table_.CopyRowInto(source, top, left, bottom, right);
}

bool TTableFrame::GridKeyDown(int key, Qt::KeyboardModifiers) {
  // What is typed goes into the table before rows change under it.
  if (key == Qt::Key_Down || key == Qt::Key_Right || key == Qt::Key_Tab) CommitEdit();
  switch (key) {
    // In the last row a new one is appended first, and false then lets the view step down into it.
    // The key is consumed only when the append fails.
    case Qt::Key_Down:
      // The grid moves into the new row itself.
      return Row() >= table_.RowCount() && !table_.AppendRow();
    case Qt::Key_Right:
      // Inside a row the view moves the cursor itself; from the last column Right acts like Tab.
      if (Col() < table_.ColumnCount()) return false;
      [[fallthrough]];
    case Qt::Key_Tab: {
      int col = Col(), row = Row();
      // When there is no next cell the cursor stays, but the key is still consumed, so Tab does
      // not take the focus out of the grid.
      if (table_.NextCell(col, row)) moveTo(col, row);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EnterPressed();
      return true;
    default:
      return false;
  }
}

bool TTableFrame::EditorKey(QWidget* editor, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit) return false;
  const int col = Col();
  // With a selection the caret may stand at either end of it, so the start is taken from the
  // selection and the caret is passed on separately.
  const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int selLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
  const int caret = edit->cursorPosition();
  const bool text6 = table_.ColumnType(col) == ctText;
  // True means that the text the key would produce fails the column's check. The key is then
  // swallowed before the editor changes. Text columns skip this test.
  auto refuse = [this](const QString& result, int c) { return !table_.CheckEditText(c, result); };
  switch (key) {
    case Qt::Key_Right:
      // Right leaves the cell only from the end of the text with nothing selected; elsewhere it
      // moves the caret as usual.
      if (selLength > 0 || caret < edit->text().size()) return false;
      CommitEdit();
      if (col < table_.ColumnCount()) {
        moveTo(col + 1, Row());
        return true;
      }
      return GridKeyDown(Qt::Key_Right, modifiers);
    case Qt::Key_Left:
      // Column 1 is the leftmost stop, so Left never enters the number column.
      if (selLength > 0 || caret > 0 || col <= 1) return false;
      CommitEdit();
      moveTo(col - 1, Row());
      return true;
    case Qt::Key_Tab:
      CommitEdit();
      return GridKeyDown(Qt::Key_Tab, modifiers);
    case Qt::Key_Delete:
      return !text6 && refuse(TableGrid::TextAfterDelete(edit->text(), selStart, selLength, caret), col);
    case Qt::Key_Backspace:
      // Backspace goes through the same function as typed characters, as character code 8.
      return !text6 && refuse(TableGrid::TextAfterKey(edit->text(), selStart, selLength, caret, QChar(8)), col);
    default:
      break;
  }
  // Keys without text, and Ctrl or Alt combinations, are left to the editor and its shortcuts.
  if (text.isEmpty() || modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QChar c = text.front();
  if (c.unicode() < 32 || c.unicode() == 127) return false;  // Esc and the like keep their meaning
  if (!table_.KeyAllowed(col, c)) {
    boxes_.Beep();
    return true;
  }
  // A character allowed in the column can still make the whole text invalid; it is then dropped
  // without a beep.
  return !text6 && refuse(TableGrid::TextAfterKey(edit->text(), selStart, selLength, caret, c), col);
}

bool TTableFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Grid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Consuming the key here also keeps the view from starting an edit with it.
    if (GridKeyDown(key->key(), key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, event);
}
