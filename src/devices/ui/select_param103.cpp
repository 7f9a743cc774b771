/*
 * Runs a two-pane dialog that moves signal lines from a catalogue list into a private copy of the
 * caller's table. SetTable fills the copy and LoadParamList the list, in either order, because a
 * line's colour is worked out only when it is painted. SaveButtonClick appends the selected lines
 * to the copy. SetTable and SaveButtonClick both end in refresh, which rebuilds the key set that
 * LineDelegate looks up while drawing. The caller's own table is never written here.
 */
#include "devices/ui/select_param103.h"

#include "devices/iec103_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Catalogue lines: grey when the table holds the key, white on navy when selected.
class LineDelegate : public QStyledItemDelegate {
public:
  LineDelegate(const TSelectParamIEC103& dialog, QObject* parent) : QStyledItemDelegate(parent), dialog_(dialog) {}
  // Draws the whole line itself without the base class, so the order of the tests settles the
  // look: selection is tested first, and a line that is both taken and selected comes out white on
  // navy, not grey. The painter is shared between the items, hence the save and restore.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString line = index.data().toString();
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    p->setPen(selected ? QColor(Qt::white)
                       : dialog_.TakenKeys().contains(iec103::LineKey(line)) ? QColor(128, 128, 128) : QColor(Qt::black));
    p->setFont(option.font);
    p->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, line);
    p->restore();
  }
  // The height is fixed at 16 pixels, while the width still comes from the base class, so long
  // lines keep their full width for scrolling.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
  }

private:
  const TSelectParamIEC103& dialog_;
};

// Titles and numbers in 8 points on the button face, values in bold 8 points on white.
class CellDelegate : public QStyledItemDelegate {
public:
  CellDelegate(const TableGrid& table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}

protected:
  // The base call has to come first: it fills the option from the model and would overwrite a font
  // or brush set before it.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->font.setPointSize(8);
    const bool fixed = table_.IsFixed(index.column());
    option->font.setBold(!fixed);
    option->backgroundBrush = fixed ? option->palette.button() : QBrush(Qt::white);
    option->palette.setColor(QPalette::Text, Qt::black);
  }

private:
  const TableGrid& table_;
};

}  // namespace

TSelectParamIEC103::TSelectParamIEC103(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectParamIEC103"));
  setMinimumSize(600, 400);
  resize(726, 421);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  Label3 = new QLabel(QStringLiteral("Список доступных параметров"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new LineDelegate(*this, ListBox1));
  left->addWidget(Label3);
  left->addWidget(ListBox1, 1);
  auto* right = new QVBoxLayout;
  Label2 = new QLabel(QStringLiteral("Таблица читаемых параметров"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Grid = new QTableView(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  // The view and its delegate both refer to the member itself, so a new table is copied into
  // table_ in place.
  Grid->setModel(&table_);
  Grid->setItemDelegate(new CellDelegate(table_, Grid));
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(21);
  right->addWidget(Label2);
  right->addWidget(Grid, 1);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  layout->addLayout(columns, 1);

  SaveButton = new QPushButton(QStringLiteral("Добавить параметры в таблицу"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  // Keeps this button from becoming the default one when it has the focus, so Enter stays with
  // "Принять".
  SaveButton->setAutoDefault(false);
  Label1 = new QLabel(QStringLiteral("Выделите нужные параметры в списке и нажмите кнопку Добавить параметры в таблицу"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  BitBtn2 = new QPushButton(QStringLiteral("Принять"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setDefault(true);
  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveButton);
  buttons->addWidget(Label1, 1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);

  connect(SaveButton, &QPushButton::clicked, this, &TSelectParamIEC103::SaveButtonClick);
  // Accepting only closes the dialog; the result stays in table_, where the caller fetches it
  // through table().
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  // The marks follow the selection.
  connect(ListBox1, &QListWidget::itemSelectionChanged, ListBox1->viewport(), qOverload<>(&QWidget::update));
}

void TSelectParamIEC103::SetTable(const TableGrid& source, const QTableView& view) {
  table_.CopyFrom(source);
  table_.boxes = source.boxes;
  // Takes 30 pixels off each width but keeps at least 16: a column of 80 becomes 50, one of 40
  // would come to 10 and gets 16.
  for (int c = 0; c <= table_.ColumnCount(); ++c) Grid->setColumnWidth(c, std::max(16, view.columnWidth(c) - 30));
  refresh();
}

// Replaces the whole list, and the selection goes with it. The taken keys depend on the table
// alone, so they need no rebuild here.
void TSelectParamIEC103::LoadParamList(const QString& fileName, const QString& section) {
  ListBox1->clear();
  ListBox1->addItems(iec103::CatalogueLines(fileName, section));
}

// Walks the rows by index because selectedItems() promises no list order. Grey lines can be
// selected too and are passed on like the others; with nothing selected an empty list is passed.
void TSelectParamIEC103::SaveButtonClick() {
  QStringList lines;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) lines << ListBox1->item(i)->text();
  iec103::AppendCatalogueLines(table_, lines);
  refresh();
}

// Has to follow every change of table_, since taken_ is a cache of its keys. A change made from
// outside through table() does not show in the list until the next call.
void TSelectParamIEC103::refresh() {
  taken_ = iec103::TableRowKeys(table_);
  ListBox1->viewport()->update();
}
