/*
 * Lets the user edit IEC message formats and base addresses and copies them to and from the plain
 * structures IecFormats and IecBaseAddresses. The format table keeps each stored byte as the data
 * of a combo entry; a change by the user runs a rule that may lower or correct the number of
 * parameters per message. The flag filling_ silences these rules while code sets the boxes. The
 * base-address editor shows its rows in one order and stores them in another, with IndexOfKind
 * joining the two, and its hexadecimal labels follow the spin boxes.
 */
#include "ports/ui/iec_widgets.h"

#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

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
  const char* const headers[] = {"Параметров в посылке",   "Спорадическая выдача",     "Циклическая выдача",
                                 "Общий опрос (ASDU 100)", "Опрос групп   (ASDU 100)", "Опрос счетчиков (ASDU 101)"};
  for (int c = 0; c < 6; ++c) {
    // Row 0 and column 0 belong to the captions, so header c stands in column c + 1 and the cells
    // below count from 1.
    grid->addWidget(panel(this, QString::fromUtf8(headers[c])), 0, c + 1);
  }
  const char* const rows[] = {"ТС", "ТИ", "ТИИ", "МТС"};
  for (int r = 0; r < 4; ++r) grid->addWidget(panel(this, QString::fromUtf8(rows[r])), r + 1, 0);

  // Creates one box, fills it with the choices for this kind of port and registers it in boxes_.
  // box(), value() and the rules read that array without a null test, so each IecCombo they use
  // must have been created here first.
  auto combo = [&](IecCombo which, int row, int column) {
    auto* b = new QComboBox(this);
    b->setObjectName(IecComboName(which));
    // Narrow columns: the list that opens shows the whole texts.
    b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b->setMinimumContentsLength(3);
    // The byte is kept as an int in the entry's data, which is what SelectComboValue searches for;
    // the text is for display only.
    for (const IecChoice& c : IecChoices(which, kind_)) b->addItem(c.Text, int(c.Value));
    boxes_[size_t(which)] = b;
    grid->addWidget(b, row, column);
    return b;
  };
  auto fixed = [&](int row, int column, const char* text = "") {
    grid->addWidget(panel(this, QString::fromUtf8(text)), row, column);
  };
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

  // Connected after the boxes are filled, because adding the first entry to an empty box already
  // changes its current index and would run a rule on a half-built table.
  for (IecCombo c : {IecCombo::CountTI, IecCombo::RiseTI, IecCombo::CycleTI, IecCombo::AskTI})
    connect(box(c), &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) tiRule();
    });
  for (IecCombo c : {IecCombo::CountTS, IecCombo::AskTS})
    connect(box(c), &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) tsRule();
    });
}

// An added entry stays in the box, so a later call with the same value finds it and adds no
// duplicate. With entries for 1 and 2, the value 7 becomes a third entry "7" at index 2, and
// ComboValue then returns 7.
void SelectComboValue(QComboBox* box, int value) {
  int i = box->findData(value);
  if (i < 0) {
    box->addItem(QString::number(value), value);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

int ComboValue(const QComboBox* box) { return box->currentIndex() < 0 ? 0 : box->currentData().toInt(); }

void TIecFormatTable::selectValue(IecCombo combo, uint8_t value) { SelectComboValue(box(combo), value); }

uint8_t TIecFormatTable::value(IecCombo combo) const { return uint8_t(ComboValue(box(combo))); }

// Without the flag the first box to change would run tiRule or tsRule on a mix of new and old
// bytes, and the rule could alter a stored count. It also means that tiChanged is not emitted
// here; a caller that depends on the ТИ formats must update itself after this call.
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
}

// Only bytes that have a box are assigned. The others, such as the sporadic type of the ТС block,
// keep what the caller's structure held, so pass the stored formats and not a fresh structure.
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

// Gathers the four ТИ boxes into a temporary block and lets LimitTiPerMessage check the count
// against the chosen types. When it returns true, the count in the block goes back into the box.
void TIecFormatTable::tiRule() {
  IecFormatBlock ti;
  ti.PerMessage = value(IecCombo::CountTI);
  ti.SporadicType = value(IecCombo::RiseTI);
  ti.CyclicType = value(IecCombo::CycleTI);
  ti.InterrogationType = value(IecCombo::AskTI);
  if (iec::LimitTiPerMessage(ti)) {
    // Setting the count box would otherwise call tiRule again and emit tiChanged twice for one
    // change by the user.
    filling_ = true;
    selectValue(IecCombo::CountTI, ti.PerMessage);
    filling_ = false;
  }
  // Emitted last, and also when the count stayed as it was, so that listeners read boxes that
  // already obey the rule.
  Q_EMIT tiChanged();
}

// The ТС limit applies to the workstation only; for other kinds of port the chosen count stands.
// Unlike tiRule, this one emits no signal.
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

TIecBaseEdits::TIecBaseEdits(QWidget* parent, bool clampOnChange) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  int r = 0;
  for (const BaseRow& spec : kBaseRows) {
    // The row is stored at the word index of its kind while r counts the place on screen.
    // Reordering kBaseRows therefore moves rows in the window without changing which word an edit
    // stands for.
    Row& row = rows_[size_t(IecBaseAddresses::IndexOfKind(spec.kind))];
    const QString suffix = QString::fromLatin1(spec.suffix);
    row.caption = new QLabel(QStringLiteral("Базовый адрес ") + QString::fromUtf8(spec.label), this);
    row.caption->setObjectName(QStringLiteral("LabelBase") + suffix);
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
  grid->setColumnStretch(4, 1);
  // r is now one past the last row; this empty row takes the spare height and keeps the edits
  // together at the top.
  grid->setRowStretch(r, 1);
  // A click on the ТС label refreshes the labels too.
  rows_[0].hex->installEventFilter(this);
  refreshHex();
}

// Null for a kind without a base address, for which IndexOfKind gives a negative index. edit() and
// hexLabel() pass that null on to their callers.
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

// The edits are set in word order, the order of rows_. setValue sends no signal for an unchanged
// value, so the labels are refreshed once more at the end.
void TIecBaseEdits::showBases(const IecBaseAddresses& bases) {
  for (int i = 0; i < IecBaseAddresses::Count; ++i) rows_[size_t(i)].edit->setValue(bases.Words[size_t(i)]);
  refreshHex();
}

// The edits are limited to 0 to 65535, so the cast to 16 bits loses nothing.
void TIecBaseEdits::readBases(IecBaseAddresses& bases) const {
  for (int i = 0; i < IecBaseAddresses::Count; ++i) bases.Words[size_t(i)] = uint16_t(rows_[size_t(i)].edit->value());
}

void TIecBaseEdits::refreshHex() {
  // Padded with zeros to four digits: 1000 gives "03e8", shown as "03E8".
  for (const Row& r : rows_)
    if (r.hex && r.edit) r.hex->setText(QStringLiteral("%1").arg(r.edit->value(), 4, 16, QLatin1Char('0')).toUpper());
}

// A kind without a row is ignored, so callers need not test for it.
void TIecBaseEdits::setKindEnabled(int kind, bool enabled) {
  const Row* r = row(kind);
  if (!r) return;
  for (QWidget* w : {static_cast<QWidget*>(r->caption), static_cast<QWidget*>(r->edit), static_cast<QWidget*>(r->hex),
                     static_cast<QWidget*>(r->hexCaption)})
    w->setEnabled(enabled);
}

bool TIecBaseEdits::eventFilter(QObject* watched, QEvent* event) {
  // The click is only observed; the event still goes on to the base class and the label.
  if (watched == rows_[0].hex && event->type() == QEvent::MouseButtonPress) refreshHex();
  return QWidget::eventFilter(watched, event);
}
