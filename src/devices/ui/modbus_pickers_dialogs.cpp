/*
 * Shows register grids in table widgets and runs two dialogs, one for picking registers from a
 * catalogue and one for ticking log events. Each dialog owns a picker that holds the real state,
 * while the widgets only display it. A button or a click changes the picker first, and showGrid or
 * showTicks then brings the widgets into line. The free functions style a table, fit its width and
 * copy cells between it and a RegisterGrid, whose row 0 and column 0 hold the headings.
 */
#include "devices/ui/modbus_pickers_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Catalogue lines: grey while the grid reads them, red when their name would
// be too long, white on navy while selected.
class CatalogueDelegate : public QStyledItemDelegate {
public:
  // Keeps a reference, not a copy, so each repaint shows the picker's current state. It has to
  // refer to the dialog's own member, which lives on after the constructor's parameter is gone.
  CatalogueDelegate(const RegisterPicker& picker, QObject* parent) : QStyledItemDelegate(parent), picker_(picker) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // The list uses one painter for all its rows, so the pen and font set here are put back at the
    // end.
    painter->save();
    painter->fillRect(option.rect, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    QColor text = selected ? QColor(Qt::white) : picker_.Covered(index.row()) ? QColor(Qt::gray) : QColor(Qt::black);
    // Comes last and so overrides the other colours: a line whose name is too long stays red even
    // when selected, then on navy.
    if (picker_.TooLong(index.row())) text = Qt::red;
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    painter->restore();
  }

private:
  const RegisterPicker& picker_;
};

}  // namespace

// Gives the table its fonts, size and row count. The columns argument counts data columns only,
// without the heading column of a RegisterGrid.
void StyleRegisterGrid(QTableWidget* table, int columns) {
  QFont data = table->font();
  data.setPointSize(10);
  data.setBold(true);
  table->setFont(data);
  QFont fixed = data;
  fixed.setPointSize(8);
  fixed.setBold(false);
  // The headers get their smaller font before the height is worked out below, since their size
  // hint depends on it.
  table->horizontalHeader()->setFont(fixed);
  table->verticalHeader()->setFont(fixed);
  table->setStyleSheet(QStringLiteral("QTableWidget { background: white; } "
                                      "QTableWidget::item { padding-left: 4px; padding-top: 3px; }"));
  table->setColumnCount(columns);
  table->setRowCount(TRTU::Rows);
  // The 22 pixels return in the fixed height below and in the delete buttons of TSelectParam; the
  // three have to change together.
  table->verticalHeader()->setDefaultSectionSize(22);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + TRTU::Rows * 22 + 2 * table->frameWidth() + 2);
}

// Adds up the row header, the frame and, for each column, the wider of its title and six digits
// plus 8 pixels. If the digits take 50, a title of 40 gives a column 50 and a title of 70 gives
// 70. The headings must be set beforehand, or their widths are not counted.
void FitRegisterGridWidth(QTableWidget* table) {
  int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() + 2;
  // Room for five-digit numbers beside the headers' own width.
  const int digits = table->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8;
  for (int c = 0; c < table->columnCount(); ++c)
    width += std::max(table->horizontalHeader()->sectionSizeHint(c), digits);
  table->setFixedWidth(width);
}

// Row 0 and column 0 of the grid become the table's headers, so every index shifts by one: grid
// cell (1, 1) is table item (0, 0), and grid cell (3, 2) is item (2, 1).
void ShowRegisterGrid(QTableWidget* table, const RegisterGrid& grid) {
  QStringList headers, titles;
  for (int c = 1; c < grid.ColumnCount(); ++c) headers << grid.Cell(0, c);
  for (int r = 1; r < RegisterGrid::RowCount; ++r) titles << grid.Cell(r, 0);
  // The size is set before the labels and items, which need existing rows and columns to go into.
  table->setColumnCount(grid.ColumnCount() - 1);
  table->setRowCount(RegisterGrid::RowCount - 1);
  table->setHorizontalHeaderLabels(headers);
  table->setVerticalHeaderLabels(titles);
  for (int r = 1; r < RegisterGrid::RowCount; ++r)
    for (int c = 1; c < grid.ColumnCount(); ++c) {
      QTableWidgetItem* cell = table->item(r - 1, c - 1);
      // Existing items are reused, so showing a grid again only changes texts. A new item passes
      // to the table, which deletes it.
      if (!cell) table->setItem(r - 1, c - 1, cell = new QTableWidgetItem);
      cell->setText(grid.Cell(r, c));
    }
}

// The reverse of ShowRegisterGrid, with the same shift by one. The kind fixes the number of
// columns, so it should be the kind the table was filled from. A cell without an item is read as
// empty text.
RegisterGrid ReadRegisterGrid(const QTableWidget* table, int kind) {
  RegisterGrid g(kind);
  for (int r = 1; r < RegisterGrid::RowCount; ++r)
    for (int c = 1; c < g.ColumnCount(); ++c) {
      const QTableWidgetItem* cell = table->item(r - 1, c - 1);
      g.SetCell(r, c, cell ? cell->text() : QString());
    }
  return g;
}

// --- TSelectParam ----------------------------------------------------------------

TSelectParam::TSelectParam(const QString& caption, RegisterPicker picker, QWidget* parent)
    : QDialog(parent), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("SelectParam"));
  setWindowTitle(caption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Список доступных параметров"), this));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Given the member picker_, not the parameter, which has already been moved from.
  ListBox1->setItemDelegate(new CatalogueDelegate(picker_, ListBox1));
  ListBox1->addItems(picker_.Lines());
  ListBox1->setMinimumWidth(320);
  // Mouse events of a list arrive at its viewport, so a filter on the list itself would not see
  // the clicks.
  ListBox1->viewport()->installEventFilter(this);
  left->addWidget(ListBox1, 1);
  auto* hint = new QLabel(QStringLiteral("Удерживая клавишу Shift выделите нужный диапазон адресов параметров в "
                                         "списке и нажмите кнопку Добавить параметры в таблицу"),
                          this);
  hint->setWordWrap(true);
  left->addWidget(hint);
  columns->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Таблица читаемых параметров"), this));
  auto* gridRow = new QHBoxLayout;
  Grid = new QTableWidget(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  StyleRegisterGrid(Grid, picker_.Grid().ColumnCount() - 1);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridRow->addWidget(Grid, 1);
  // One delete button beside each grid row.
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(0);
  // Skips the header and the frame edge so that the first button stands beside the first data row;
  // with no spacing and 22-pixel buttons the others keep step with the rows.
  buttons->addSpacing(Grid->horizontalHeader()->sizeHint().height() + Grid->frameWidth());
  for (int r = 0; r < TRTU::Rows; ++r) {
    auto* b = new QPushButton(QStringLiteral("X"), this);
    b->setObjectName(r == 0 ? QStringLiteral("DeleteRowButton1") : QStringLiteral("SpeedButton%1").arg(r + 1));
    b->setToolTip(QStringLiteral("Удалить строку %1").arg(r + 1));
    b->setFixedSize(22, 22);
    // The picker counts data rows from 1, as row 0 holds the headings: the first button, r = 0,
    // deletes row 1. The row is captured by value because the loop variable is gone when the
    // button is clicked.
    connect(b, &QPushButton::clicked, this, [this, r] { DeleteRowButtonClick(r + 1); });
    buttons->addWidget(b);
    DeleteRowButtons[size_t(r)] = b;
  }
  buttons->addStretch();
  gridRow->addLayout(buttons);
  right->addLayout(gridRow);
  SaveButton = new QPushButton(QStringLiteral("Добавить параметры в таблицу"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  right->addWidget(SaveButton);
  right->addStretch();
  columns->addLayout(right);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  BitBtn2 = new QPushButton(QStringLiteral("Принять"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  bottom->addWidget(BitBtn2);
  bottom->addWidget(BitBtn1);
  layout->addLayout(bottom);
  connect(SaveButton, &QPushButton::clicked, this, &TSelectParam::SaveButtonClick);
  // Both buttons only set the dialog's result. Added and deleted rows are already in picker_ by
  // then, so the result tells whether they are to be used.
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  // The first filling waits until the list and the grid both exist, as showGrid uses the two of
  // them.
  showGrid();
  resize(760, 480);
}

// Gives one flag for each catalogue line, indexed by list row. With five lines and the second and
// third selected it is false, true, true, false, false.
std::vector<bool> TSelectParam::selection() const {
  std::vector<bool> out(size_t(ListBox1->count()), false);
  for (int i = 0; i < ListBox1->count(); ++i) out[size_t(i)] = ListBox1->item(i)->isSelected();
  return out;
}

void TSelectParam::showGrid() {
  ShowRegisterGrid(Grid, picker_.Grid());
  // The list items themselves do not change when a row is added or deleted, so nothing else would
  // repaint them. The delegate needs the repaint to show anew which lines the grid covers.
  ListBox1->viewport()->update();
}

// Hands the selected run to the picker and shows whatever grid results; the selection itself is
// left in place.
void TSelectParam::SaveButtonClick() {
  picker_.AddRun(selection());
  showGrid();
}

// The row counts from 1, as the picker expects, not from 0 as in the table.
void TSelectParam::DeleteRowButtonClick(int row) {
  picker_.DeleteRow(row);
  showGrid();
}

// Watches the clicks without consuming them: the event still goes on to the list through the base
// class.
bool TSelectParam::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1->viewport() &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease && (mouse->modifiers() & Qt::ControlModifier)) {
      // The selection stays one run: a Ctrl click keeps its line only beside a selected one.
      const int row = ListBox1->indexAt(mouse->position().toPoint()).row();
      if (row >= 0 && ListBox1->item(row)->isSelected() && !RegisterPicker::KeepsCtrlClick(selection(), row))
        ListBox1->item(row)->setSelected(false);
    }
    // A changed selection alters the colours of lines, so the whole list is repainted on press and
    // release alike.
    ListBox1->viewport()->update();
  }
  return QDialog::eventFilter(watched, event);
}

// --- TSelectLogParam -------------------------------------------------------------

TSelectLogParam::TSelectLogParam(EventPicker picker, QWidget* parent) : QDialog(parent), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("SelectLogParam"));
  setWindowTitle(QStringLiteral("Выбор событий журнала"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const QString& line : picker_.Lines()) {
    auto* item = new QListWidgetItem(line, ListBox1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
  layout->addWidget(ListBox1, 1);
  auto* buttons = new QHBoxLayout;
  SetButton = new QPushButton(QStringLiteral("Выбрать"), this);
  SetButton->setObjectName(QStringLiteral("SetButton"));
  ClearButton = new QPushButton(QStringLiteral("Стереть"), this);
  ClearButton->setObjectName(QStringLiteral("ClearButton"));
  BitBtn2 = new QPushButton(QStringLiteral("Принять"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {SetButton, ClearButton}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {BitBtn2, BitBtn1}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // These two act on the selected lines, while a click on a check box changes one line through
  // itemChanged below.
  connect(SetButton, &QPushButton::clicked, this, [this] { TickSelected(true); });
  connect(ClearButton, &QPushButton::clicked, this, [this] { TickSelected(false); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // A single tick by the user goes to the picker as a list of one row. While showTicks sets the
    // boxes the flag stops this, as those states come from the picker already.
    if (!showing_) picker_.Tick({ListBox1->row(item)}, item->checkState() == Qt::Checked);
  });
  // Sets the first check states, without which the items would draw no boxes.
  showTicks();
  resize(420, 480);
}

// Copies the picker's state into all the boxes. Each changed box emits itemChanged, so the flag is
// up for the whole loop.
void TSelectLogParam::showTicks() {
  showing_ = true;
  for (int i = 0; i < ListBox1->count(); ++i)
    ListBox1->item(i)->setCheckState(picker_.Ticked(i) ? Qt::Checked : Qt::Unchecked);
  showing_ = false;
}

// Gathers the selected rows and passes them to the picker in one call: with rows 2 and 4 selected
// it ticks {2, 4}. The boxes are then set from the picker rather than directly, so they show what
// it holds. With nothing selected the list of rows is empty.
void TSelectLogParam::TickSelected(bool on) {
  std::vector<int> rows;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) rows.push_back(i);
  picker_.Tick(rows, on);
  // The selection is dropped once used, so the next press of either button does not act on the
  // same lines again.
  ListBox1->clearSelection();
  showTicks();
}
