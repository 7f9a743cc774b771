#include "ports/ui/port_alarm_frame.h"

#include "model/context.h"
#include "model/params.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Ten digits are enough for 4294967295, the largest number ReadLastKey can return in its uint32_t.
constexpr int MaxKeyDigits = 10;

// Key cells take digits only, at most ten of them.
class KeyCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (edit) {
      edit->setMaxLength(MaxKeyDigits);
      // The pattern accepts no digits at all, so a cell can be cleared. The validator belongs to
      // the edit and is deleted with it.
      edit->setValidator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(MaxKeyDigits)), edit));
    }
    return edit;
  }
};

// "CheckBox", the input as one upper-case hexadecimal digit, the row digit.
QString boxName(int input, int row) {
  // Input 10 in row 1 gives "CheckBoxA1". CheckBox10Click takes the name apart by position, so the
  // two must change together.
  return QStringLiteral("CheckBox%1%2").arg(QString::number(input, 16).toUpper()).arg(row);
}

}  // namespace

TPortAlarmFrame::TPortAlarmFrame(QWidget* parent, TPortAlarm& port, ControllerLink* link)
    : TEditorFrame(parent, QStringLiteral("TPortAlarmFrame"), 28, &port), link_(link) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Порт контроля доступа"), this));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Адрес порта"), this));
  AddrEdit = new QLineEdit(QStringLiteral("1"), this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  AddrEdit->setReadOnly(true);
  AddrEdit->setEnabled(false);
  AddrEdit->setMaximumWidth(4 * 24);
  top->addWidget(AddrEdit);
  top->addSpacing(24);
  top->addWidget(new QLabel(QStringLiteral("Время выдачи тревоги, с"), this));
  TimeTUEdit = MakeSpinEdit(this, "TimeTUEdit", TPortAlarm::MinAlarmTime, TPortAlarm::MaxAlarmTime, 100);
  top->addWidget(TimeTUEdit);
  top->addStretch();
  layout->addLayout(top);

  auto* activation = new QGroupBox(QStringLiteral(" Активация тревоги "), this);
  auto* grid = new QGridLayout(activation);
  grid->addWidget(new QLabel(QStringLiteral("Номер входа"), activation), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Разомкнут"), activation), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Замкнут"), activation), 2, 0);
  for (int i = 1; i <= TPortAlarm::InputCount; ++i) {
    auto* number = new QLabel(QString::number(i), activation);
    number->setAlignment(Qt::AlignCenter);
    grid->addWidget(number, 0, i);
    for (int r = 0; r < 2; ++r) {
      auto* box = new QCheckBox(activation);
      box->setObjectName(boxName(i, r));
      // Disabled until showFrom finds that the input has a signal.
      box->setEnabled(false);
      // The index in boxes_ is the bit number in AlarmActivation; readInto builds the mask from
      // that alone.
      boxes_[size_t(TPortAlarm::ActivationBit(i, r))] = box;
      grid->addWidget(box, r + 1, i, Qt::AlignCenter);
      // clicked is sent for the user's action but not for setChecked, so neither showFrom nor
      // clearing the opposite box calls the handler.
      connect(box, &QCheckBox::clicked, this, [this, box] { CheckBox10Click(box); });
    }
  }
  layout->addWidget(activation);

  RadioButton2 = new QRadioButton(QStringLiteral("Бесконтактные ключи"), this);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setChecked(true);
  layout->addWidget(RadioButton2);

  auto* keys = new QHBoxLayout;
  StringGrid1 = new QTableWidget(4, 2, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setHorizontalHeaderLabels({QString(), QStringLiteral("Номер ключа")});
  StringGrid1->verticalHeader()->hide();
  StringGrid1->horizontalHeader()->setStretchLastSection(true);
  StringGrid1->setColumnWidth(0, 40);
  StringGrid1->setItemDelegateForColumn(1, new KeyCellDelegate(StringGrid1));
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->installEventFilter(this);
  setRowCount(4);
  keys->addWidget(StringGrid1, 1);
  auto* side = new QVBoxLayout;
  SpeedButton1 = new QPushButton(QStringLiteral("Получить ключ"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  GetKeyLabel = new QLabel(this);
  GetKeyLabel->setObjectName(QStringLiteral("GetKeyLabel"));
  side->addWidget(SpeedButton1);
  side->addWidget(GetKeyLabel);
  side->addStretch();
  keys->addLayout(side);
  layout->addLayout(keys, 1);

  connect(SpeedButton1, &QPushButton::clicked, this, &TPortAlarmFrame::SpeedButton1Click);
}

// Inputs count from 1 and rows from 0; outside these ranges the result is null.
QCheckBox* TPortAlarmFrame::ActivationBox(int input, int row) const {
  if (input < 1 || input > TPortAlarm::InputCount || row < 0 || row > 1) return nullptr;
  return boxes_[size_t(TPortAlarm::ActivationBit(input, row))];
}

void TPortAlarmFrame::setRowCount(int rows) {
  // At least one row stays, so the table has a last row to write to, and there are never more rows
  // than the port can hold keys.
  rows = std::clamp(rows, 1, int(TPortAlarm::MaxKeys));
  const int old = StringGrid1->rowCount();
  StringGrid1->setRowCount(rows);
  // Only rows added by this call get new cells; the earlier ones keep their text. Going from 4 to
  // 5 rows fills index 4, numbered "5".
  for (int r = old; r < rows; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    // Enabled only: the row number can be neither selected nor edited.
    number->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(r, 0, number);
    StringGrid1->setItem(r, 1, new QTableWidgetItem);
  }
}

// A row without a cell item reads as empty, the same as a blank cell.
QString TPortAlarmFrame::keyCell(int row) const {
  const QTableWidgetItem* cell = StringGrid1->item(row, 1);
  return cell ? cell->text().trimmed() : QString();
}

void TPortAlarmFrame::setKeyCell(int row, const QString& text) {
  if (QTableWidgetItem* cell = StringGrid1->item(row, 1))
    cell->setText(text);
  else
    StringGrid1->setItem(row, 1, new QTableWidgetItem(text));
}

void TPortAlarmFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortAlarm*>(&item);
  if (!p) return;
  TimeTUEdit->ShowStored(p->AlarmTime);
  for (int i = 1; i <= TPortAlarm::InputCount; ++i)
    for (int r = 0; r < 2; ++r) ActivationBox(i, r)->setChecked(p->Activated(i, r));
  RadioButton2->setChecked(true);
  // Limited to the size of the key table, so that a larger stored count cannot lead the loop below
  // past Keys.
  const int keys = std::min<int>(p->KeyCount, TPortAlarm::MaxKeys);
  // Dropping all rows first makes setRowCount create every cell anew; otherwise keys of the item
  // shown before could remain.
  StringGrid1->setRowCount(0);
  // One blank row follows the keys: 3 keys give 4 rows. With MaxKeys keys the clamp leaves no
  // blank row.
  setRowCount(keys + 1);
  for (int r = 0; r < keys; ++r) setKeyCell(r, QString::number(p->Keys[size_t(r)]));
  for (int i = 1; i <= TPortAlarm::InputCount; ++i) {
    // An input without a signal has its boxes disabled, though they still show the stored state.
    const bool named = p->InputHasSignal(i);
    ActivationBox(i, 0)->setEnabled(named);
    ActivationBox(i, 1)->setEnabled(named);
  }
}

void TPortAlarmFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortAlarm*>(&item);
  if (!p) return;
  // A cell still being edited counts with what it holds.
  StringGrid1->setCurrentIndex(QModelIndex());
  p->AlarmTime = uint16_t(TimeTUEdit->value());
  // Bits no box shows keep what the file holds.
  uint32_t bits = p->AlarmActivation;
  for (int b = 0; b < int(boxes_.size()) && b < 32; ++b) {
    bits &= ~(1u << b);
    if (boxes_[size_t(b)]->isChecked()) bits |= 1u << b;
  }
  p->AlarmActivation = bits;
  int count = 0;
  for (int r = 0; r < StringGrid1->rowCount() && count < TPortAlarm::MaxKeys; ++r) {
    bool ok = false;
    const qlonglong key = keyCell(r).toLongLong(&ok);
    if (ok) p->Keys[size_t(count++)] = key;
  }
  p->KeyCount = uint8_t(count);
}

// Checking one box clears the other of the same input. Unchecking does nothing more, so both may
// be off.
void TPortAlarmFrame::CheckBox10Click(QCheckBox* box) {
  if (!box || !box->isChecked()) return;
  const QString name = box->objectName();
  // "CheckBox" takes positions 0 to 7, the input digit is at 8 and the row digit at 9, so a usable
  // name has at least ten characters.
  if (name.size() < 10) return;
  bool ok = false;
  const int input = name.mid(8, 1).toInt(&ok, 16);
  const int row = name.mid(9, 1).toInt();
  if (!ok) return;
  if (QCheckBox* other = ActivationBox(input, 1 - row); other && other->isChecked()) other->setChecked(false);
}

// Adds a row only when the current cell is in the last one and the table is not full; true means
// that a row was added. The current cell does not move, so callers that want growth must first
// make the last row current.
bool TPortAlarmFrame::StringGrid1KeyDown() {
  if (StringGrid1->currentRow() != StringGrid1->rowCount() - 1) return false;
  if (StringGrid1->rowCount() >= TPortAlarm::MaxKeys) return false;
  setRowCount(StringGrid1->rowCount() + 1);
  return true;
}

bool TPortAlarmFrame::eventFilter(QObject* watched, QEvent* event) {
  // The row is added before the table handles the key, so the same key press can move into it.
  if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)
    StringGrid1KeyDown();  // the view then moves down as usual
  return TEditorFrame::eventFilter(watched, event);
}

void TPortAlarmFrame::showKeyLabel(const QString& text, int red, int green, int blue) {
  QPalette pal = GetKeyLabel->palette();
  pal.setColor(QPalette::WindowText, QColor(red, green, blue));
  GetKeyLabel->setPalette(pal);
  GetKeyLabel->setText(text);
}

void TPortAlarmFrame::SpeedButton1Click() {
  GetKeyLabel->clear();
  TPortAlarm* p = port();
  // Without a port or a controller link the button only clears the old message.
  if (!p || !link_) return;
  Boxes& boxes = p->ctx().boxes;
  const std::optional<uint32_t> key = ReadLastKey(*link_, boxes);
  // The wait for the controller ran the event loop: the port may have gone meanwhile.
  if (!key || !port()) return;
  const QString text = QString::number(*key);
  // A key already in the table is reported and left where it is; this check comes before a row is
  // added.
  for (int r = 0; r < StringGrid1->rowCount(); ++r)
    if (keyCell(r) == text) {
      showKeyLabel(QStringLiteral("Уже есть"), 128, 0, 0);
      return;
    }
  // New keys go into the last row, which is normally the blank one. If it is occupied, a row must
  // be added first.
  int last = StringGrid1->rowCount() - 1;
  if (!keyCell(last).isEmpty()) {
    // StringGrid1KeyDown looks at the current row, so without this step it would refuse to add
    // one.
    StringGrid1->setCurrentCell(last, 1);
    if (!StringGrid1KeyDown()) {
      // Every row holds a key: overwriting the last one would lose it.
      boxes.ShowError(QStringLiteral("Ключ %1 не добавлен: в таблице уже %2 ключей.").arg(text).arg(TPortAlarm::MaxKeys));
      return;
    }
    last = StringGrid1->rowCount() - 1;
  }
  showKeyLabel(QStringLiteral("Добавлен"), 0, 128, 0);
  setKeyCell(last, text);
  // Makes the filled row current so that the next call can add a blank one: a key put into row 4
  // of 4 leads to 5 rows. In a full table that call adds nothing, and its result is not needed.
  StringGrid1->setCurrentCell(last, 1);
  StringGrid1KeyDown();
}
