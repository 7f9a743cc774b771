/*
 * Provides two editor widgets for the settings of an IEC port: a table of message formats and a
 * column of base addresses with their hexadecimal values. The format table keeps its cells in one
 * list and lays the same widgets out either as a grid or, where the width is too small, as
 * captioned blocks; measure finds the sizes that decide between them. Changes by the user run
 * through rules that may lower the number of parameters per message, and the flag filling_
 * silences these rules while code sets the boxes. Both widgets are filled from, and read back
 * into, structures that the caller owns.
 */
#include "ports/ui/iec_widgets.h"

#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSpinBox>
#include <algorithm>

namespace {

// A cell of the table that holds a fixed caption, or nothing.
QLabel* panel(QWidget* parent, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Raised);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setMinimumHeight(22);
  return l;
}

}  // namespace

// --- format table -------------------------------------------------------------

TIecFormatTable::TIecFormatTable(IecPortKind kind, QWidget* parent)
    : QGroupBox(QStringLiteral("  Таблица задания форматов выдачи параметров  "), parent), kind_(kind) {
  setObjectName(QStringLiteral("FormatTable"));
  auto* grid = new QGridLayout(this);
  grid->setSpacing(2);
  // The group box reports the sizes of both arrangements itself.
  grid->setSizeConstraint(QLayout::SetNoConstraint);
  const char* const headers[] = {"Параметров в посылке",   "Спорадическая выдача",     "Циклическая выдача",
                                 "Общий опрос (ASDU 100)", "Опрос групп   (ASDU 100)", "Опрос счетчиков (ASDU 101)"};
  // Header and class cells carry no caption of their own. The class names must enter cells_ before
  // the settings, because the block arrangement walks the list in order and puts the name on top.
  for (int c = 0; c < 6; ++c) cells_.push_back({panel(this, QString::fromUtf8(headers[c])), 0, c + 1, nullptr});
  const char* const rows[] = {"ТС", "ТИ", "ТИИ", "МТС"};
  for (int r = 0; r < 4; ++r) cells_.push_back({panel(this, QString::fromUtf8(rows[r])), r + 1, 0, nullptr});

  // The caption is used only in the block arrangement. simplified() reduces the runs of spaces in
  // a header to single ones.
  auto caption = [&](int column) { return new QLabel(QString::fromUtf8(headers[column - 1]).simplified(), this); };
  auto combo = [&](IecCombo which, int row, int column) {
    auto* b = new QComboBox(this);
    b->setObjectName(IecComboName(which));
    // As wide as its longest entry: the text is never cut.
    b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const IecChoice& c : IecChoices(which, kind_)) b->addItem(c.Text, int(c.Value));
    boxes_[size_t(which)] = b;
    cells_.push_back({b, row, column, caption(column)});
    return b;
  };
  auto fixed = [&](int row, int column, const char* text = "") {
    const QString t = QString::fromUtf8(text);
    // An empty cell has no place in a block.
    cells_.push_back({panel(this, t), row, column, t.isEmpty() ? nullptr : caption(column)});
  };
  // Settings without a choice are fixed cells, so that the table has no holes. Within a row the
  // order of these calls is also the order of the lines in a block.
  combo(IecCombo::CountTS, 1, 1);
  fixed(1, 2, "ТС + время (30,31)");
  fixed(1, 3);
  combo(IecCombo::AskTS, 1, 4);
  fixed(1, 5, "Группа 1");
  fixed(1, 6);
  combo(IecCombo::CountTI, 2, 1);
  combo(IecCombo::RiseTI, 2, 2);
  combo(IecCombo::CycleTI, 2, 3);
  combo(IecCombo::AskTI, 2, 4);
  fixed(2, 5, "Группа 2");
  fixed(2, 6);
  combo(IecCombo::CountTII, 3, 1);
  fixed(3, 2);
  fixed(3, 3);
  combo(IecCombo::AskTII, 3, 4);
  fixed(3, 5, "Группа 3");
  fixed(3, 6, "Авто (36,37)");
  fixed(4, 1, "Авто");
  fixed(4, 2, "МТС + время (33)");
  for (int c = 3; c <= 6; ++c) fixed(4, c);
  // Puts the cells into the grid for the first time. The rules are connected only afterwards, so
  // filling the boxes above could not trigger them.
  measure();

  for (IecCombo c : {IecCombo::CountTI, IecCombo::RiseTI, IecCombo::CycleTI, IecCombo::AskTI})
    connect(box(c), &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) tiRule();
    });
  for (IecCombo c : {IecCombo::CountTS, IecCombo::AskTS})
    connect(box(c), &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) tsRule();
    });
}

// Rebuilds the grid from cells_ in the wanted form. Deleting a layout item does not delete its
// widget, so the same boxes move between the forms and keep their selection.
void TIecFormatTable::arrange(bool table) {
  table_ = table;
  auto* grid = static_cast<QGridLayout*>(layout());
  while (QLayoutItem* item = grid->takeAt(0)) delete item;
  // The block form stretches column 1; left in place, that would widen a single column of the
  // table.
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
  // A fixed setting wraps in a narrow column of the table, not beside its caption.
  for (const Cell& c : cells_)
    if (auto* l = qobject_cast<QLabel*>(c.widget); l && c.caption) l->setWordWrap(table);
  if (table) {
    for (const Cell& c : cells_) {
      grid->addWidget(c.widget, c.row, c.column);
      c.widget->show();
      if (c.caption) c.caption->hide();
    }
  } else {
    // Class by class: its name, then each of its settings with the setting's caption.
    int line = 0;
    for (int r = 1; r <= 4; ++r) {
      for (const Cell& c : cells_) {
        if (c.row != r) continue;
        if (c.column == 0) {
          grid->addWidget(c.widget, line++, 0, 1, 2);
          c.widget->show();
        } else if (c.caption) {
          grid->addWidget(c.caption, line, 0);
          grid->addWidget(c.widget, line++, 1, Qt::AlignLeft);
          c.caption->show();
          c.widget->show();
        } else {
          c.widget->hide();
        }
      }
    }
    // The column headers have no place here, as each setting shows the same text beside it.
    for (const Cell& c : cells_)
      if (c.row == 0) c.widget->hide();
    grid->setColumnStretch(1, 1);
  }
  grid->invalidate();
}

// Tries both arrangements to learn their minimum sizes, then returns to the one that was active.
// It must run again whenever an entry may have widened a box, or the switch would use an outdated
// width.
void TIecFormatTable::measure() {
  const bool was = table_;
  auto* grid = static_cast<QGridLayout*>(layout());
  arrange(false);
  blockSize_ = grid->totalMinimumSize();
  arrange(true);
  tableSize_ = grid->totalMinimumSize();
  // The group's title must fit too.
  const int caption = fontMetrics().size(Qt::TextShowMnemonic, title()).width() + 24;
  blockSize_.setWidth(std::max(blockSize_.width(), caption));
  tableSize_.setWidth(std::max(tableSize_.width(), caption));
  if (!was) arrange(false);
  updateGeometry();
}

// The width is that of the blocks even while the table is shown. With the table's width as
// minimum, a layout could not make the widget narrow enough to switch to blocks.
QSize TIecFormatTable::minimumSizeHint() const { return {blockSize_.width(), table_ ? tableSize_.height() : blockSize_.height()}; }

// Asks for the table's width in both forms, so that a parent with enough room brings the table
// back.
QSize TIecFormatTable::sizeHint() const { return table_ ? tableSize_ : QSize(tableSize_.width(), blockSize_.height()); }

// The threshold must stay the same as in resizeEvent, or the height would belong to the other
// arrangement.
int TIecFormatTable::heightForWidth(int width) const {
  return width >= tableSize_.width() ? tableSize_.height() : blockSize_.height();
}

void TIecFormatTable::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  const bool table = width() >= tableSize_.width();
  // Rearranging only on a real change keeps the resize that updateGeometry may cause from starting
  // the work again.
  if (table == table_) return;
  arrange(table);
  updateGeometry();
}

// A value outside the offered choices is added as a plain number and selected: 77 becomes an entry
// "77" with data 77. Showing a record and reading it back therefore keeps its value. The added
// entry stays in the box.
void SelectComboValue(QComboBox* box, int value) {
  int i = box->findData(value);
  if (i < 0) {
    box->addItem(QString::number(value), value);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

// Gives 0 when nothing is selected.
int ComboValue(const QComboBox* box) { return box->currentIndex() < 0 ? 0 : box->currentData().toInt(); }

void TIecFormatTable::selectValue(IecCombo combo, uint8_t value) { SelectComboValue(box(combo), value); }

uint8_t TIecFormatTable::value(IecCombo combo) const { return uint8_t(ComboValue(box(combo))); }

// The rules stay off until all boxes are set. Otherwise a new count could be judged against the
// types of the previous record and be lowered. For the same reason tiChanged is not emitted here,
// and a stored count is shown as it is.
void TIecFormatTable::showFormats(const IecFormats& f) {
  filling_ = true;
  selectValue(IecCombo::CountTS, f.TsFormat.PerMessage);
  selectValue(IecCombo::AskTS, f.TsFormat.InterrogationType);
  selectValue(IecCombo::CountTI, f.TiFormat.PerMessage);
  selectValue(IecCombo::RiseTI, f.TiFormat.SporadicType);
  selectValue(IecCombo::CycleTI, f.TiFormat.CyclicType);
  selectValue(IecCombo::AskTI, f.TiFormat.InterrogationType);
  selectValue(IecCombo::CountTII, f.TiiFormat.PerMessage);
  selectValue(IecCombo::AskTII, f.TiiFormat.InterrogationType);
  filling_ = false;
  // An entry of a stored byte may widen its box.
  measure();
  arrange(width() >= tableSize_.width());
}

// Writes just the eight fields that have a box; the others in f keep what they held.
void TIecFormatTable::readFormats(IecFormats& f) const {
  f.TsFormat.PerMessage = value(IecCombo::CountTS);
  f.TsFormat.InterrogationType = value(IecCombo::AskTS);
  f.TiFormat.PerMessage = value(IecCombo::CountTI);
  f.TiFormat.SporadicType = value(IecCombo::RiseTI);
  f.TiFormat.CyclicType = value(IecCombo::CycleTI);
  f.TiFormat.InterrogationType = value(IecCombo::AskTI);
  f.TiiFormat.PerMessage = value(IecCombo::CountTII);
  f.TiiFormat.InterrogationType = value(IecCombo::AskTII);
}

// Judges the four ТИ boxes together, since a change of type can make the present count too large.
// The count is put back under filling_, so that setting it does not call this rule again.
void TIecFormatTable::tiRule() {
  IecFormatBlock ti;
  ti.PerMessage = value(IecCombo::CountTI);
  ti.SporadicType = value(IecCombo::RiseTI);
  ti.CyclicType = value(IecCombo::CycleTI);
  ti.InterrogationType = value(IecCombo::AskTI);
  if (iec::LimitTiPerMessage(ti)) {
    filling_ = true;
    selectValue(IecCombo::CountTI, ti.PerMessage);
    filling_ = false;
  }
  // Emitted after the limit is applied, also when nothing was lowered, so receivers read the final
  // values.
  Q_EMIT tiChanged();
}

// The ТС count is limited for the workstation only; for other kinds each combination stays as
// chosen. Unlike tiRule, it emits no signal.
void TIecFormatTable::tsRule() {
  if (kind_ != IecPortKind::Workstation) return;
  IecFormatBlock ts;
  ts.PerMessage = value(IecCombo::CountTS);
  ts.InterrogationType = value(IecCombo::AskTS);
  if (!iec::LimitTsPerMessage(ts)) return;
  filling_ = true;
  selectValue(IecCombo::CountTS, ts.PerMessage);
  filling_ = false;
}

// --- base addresses -----------------------------------------------------------

namespace {

struct BaseRow {
  uint8_t kind;
  const char* suffix;  // of the component names
  const char* label;   // UTF-8
  int tag;             // the edit's Tag
};
// Rows top to bottom, as the editors show them.
const BaseRow kBaseRows[] = {
    {pkTS, "TS", "ТС", 1}, {pkTI, "TI", "ТИ", 2},    {pkTU, "TU", "ТУ", 3},
    {pkTR, "TR", "ТР", 4}, {pkTII, "TII", "ТИИ", 5}, {pkMTS, "MTS", "МТС", 6},
};

}  // namespace

// Rows appear in the order of kBaseRows but are stored by IndexOfKind, the order of
// IecBaseAddresses::Words. showBases and readBases depend on that to copy by plain index.
TIecBaseEdits::TIecBaseEdits(QWidget* parent, bool clampOnChange) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  int r = 0;
  for (const BaseRow& spec : kBaseRows) {
    Row& row = rows_[size_t(IecBaseAddresses::IndexOfKind(spec.kind))];
    const QString suffix = QString::fromLatin1(spec.suffix);
    row.caption = new QLabel(QStringLiteral("Базовый адрес ") + QString::fromUtf8(spec.label), this);
    row.caption->setObjectName(QStringLiteral("LabelBase") + suffix);
    // The range is that of a 16-bit word, so the cast in readBases loses nothing.
    TSpinEdit* spinEdit = MakeSpinEdit(this, QStringLiteral("SpinEdit") + suffix, 0, 65535);
    spinEdit->SetClampTyped(clampOnChange);
    row.edit = spinEdit;
    row.edit->setProperty("Tag", spec.tag);
    row.hex = new QLabel(this);
    row.hex->setObjectName(QStringLiteral("Hex") + suffix + QStringLiteral("Label"));
    row.hexCaption = new QLabel(QStringLiteral("Hex"), this);
    row.hexCaption->setObjectName(QStringLiteral("HexCaption") + suffix);
    grid->addWidget(row.caption, r, 0);
    grid->addWidget(row.edit, r, 1);
    grid->addWidget(row.hex, r, 2);
    grid->addWidget(row.hexCaption, r, 3);
    QSpinBox* edit = row.edit;
    connect(edit, &QSpinBox::textChanged, this, [this] { refreshHex(); });
    ++r;
  }
  // The empty fifth column and the row below the last take the spare room and keep the fields
  // together at the top left.
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(r, 1);
  // A click on the ТС label refreshes the labels too.
  rows_[0].hex->installEventFilter(this);
  refreshHex();
}

// Null for a kind without a base address; edit and hexLabel pass that null on to their callers.
const TIecBaseEdits::Row* TIecBaseEdits::row(int kind) const {
  const int i = IecBaseAddresses::IndexOfKind(kind);
  return i < 0 ? nullptr : &rows_[size_t(i)];
}

QSpinBox* TIecBaseEdits::edit(int kind) const {
  const Row* r = row(kind);
  return r ? r->edit : nullptr;
}

QLabel* TIecBaseEdits::hexLabel(int kind) const {
  const Row* r = row(kind);
  return r ? r->hex : nullptr;
}

void TIecBaseEdits::showBases(const IecBaseAddresses& bases) {
  for (int i = 0; i < IecBaseAddresses::Count; ++i) rows_[size_t(i)].edit->setValue(bases.Words[size_t(i)]);
  refreshHex();
}

void TIecBaseEdits::readBases(IecBaseAddresses& bases) const {
  for (int i = 0; i < IecBaseAddresses::Count; ++i) bases.Words[size_t(i)] = uint16_t(rows_[size_t(i)].edit->value());
}

// Four digits at least, padded with zeros and in capitals: 1000 gives 03E8 and 255 gives 00FF.
void TIecBaseEdits::refreshHex() {
  for (const Row& r : rows_)
    if (r.hex && r.edit) r.hex->setText(QStringLiteral("%1").arg(r.edit->value(), 4, 16, QLatin1Char('0')).toUpper());
}

// Affects the look and input of one row only: readBases still reads a disabled edit. An unknown
// kind changes nothing.
void TIecBaseEdits::setKindEnabled(int kind, bool enabled) {
  const Row* r = row(kind);
  if (!r) return;
  for (QWidget* w : {static_cast<QWidget*>(r->caption), static_cast<QWidget*>(r->edit), static_cast<QWidget*>(r->hex),
                     static_cast<QWidget*>(r->hexCaption)})
    w->setEnabled(enabled);
}

// The click is not consumed; it goes on to the base class after the refresh.
bool TIecBaseEdits::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rows_[0].hex && event->type() == QEvent::MouseButtonPress) refreshHex();
  return QWidget::eventFilter(watched, event);
}
