/*
 * Builds what the device editors have in common and carries a typed address into the device at
 * once. A derived frame calls addAddressRow, addSpin and addRow while it is constructed, and each
 * new row takes the next grid line through rows_. Later showAddress fills the address widgets from
 * a device and AddrEditChange answers edits, with showing_ telling the two apart. addAddressRow
 * has to run before showAddress, which uses the widgets it creates.
 */
#include "devices/ui/device_frame.h"

#include "devices/polling_port.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  setObjectName(QString::fromLatin1(name));
  auto* l = new QVBoxLayout(this);
  for (int i = 0; i < int(items.size()); ++i) {
    auto* b = new QRadioButton(items[i], this);
    b->setObjectName(QString::fromLatin1(name) + QString::number(i));
    group_->addButton(b, i);
    l->addWidget(b);
  }
  connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
}

int TRadioGroup::itemIndex() const { return group_->checkedId(); }

// An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
// buttons are set; otherwise an index such as -1 would leave the old choice standing. setChecked
// does not raise idClicked, so clicked is not emitted from here.
void TRadioGroup::setItemIndex(int index) {
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == index);
  group_->setExclusive(true);
}

TDeviceFrame::TDeviceFrame(QWidget* parent, const char* frameClass, int helpContext, const char* heading,
                           TPollingDevice& device)
    : TEditorFrame(parent, QString::fromLatin1(frameClass), helpContext, &device) {
  body_ = new QVBoxLayout(this);
  Label1 = new QLabel(QString::fromUtf8(heading), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  body_->addWidget(Label1);
  grid_ = new QGridLayout;
  grid_->setColumnStretch(2, 1);
  body_->addLayout(grid_);
}

TPollingDevice* TDeviceFrame::device() const { return dynamic_cast<TPollingDevice*>(item()); }

void TDeviceFrame::addRow(const QString& caption, QWidget* editor, QLabel** label, bool wide) {
  auto* l = new QLabel(caption, this);
  if (label) *label = l;
  grid_->addWidget(l, rows_, 0);
  grid_->addWidget(editor, rows_++, 1, 1, wide ? 2 : 1);
}

TSpinEdit* TDeviceFrame::addSpin(const QString& caption, const char* name, int min, int max, int step) {
  TSpinEdit* edit = MakeSpinEdit(this, QString::fromLatin1(name), min, max, step);
  addRow(caption, edit);
  return edit;
}

void TDeviceFrame::addAddressRow(const QString& caption, int max) {
  AddrEdit = addSpin(caption, "AddrEdit", 1, max);
  ErrorLabel = new QLabel(QStringLiteral("Уже существует"), this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  QPalette red = ErrorLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ErrorLabel->setPalette(red);
  QFont bold = ErrorLabel->font();
  bold.setBold(true);
  ErrorLabel->setFont(bold);
  ErrorLabel->hide();
  // addSpin has already advanced rows_, so rows_ - 1 is the address row; the label goes behind the
  // edit, in column 2.
  grid_->addWidget(ErrorLabel, rows_ - 1, 2);
  connect(AddrEdit, &QSpinBox::valueChanged, this, &TDeviceFrame::AddrEditChange);
}

void TDeviceFrame::addProtocolRow() {
  auto* value = new QLabel(QStringLiteral("МЭК 870-5-101 "), this);
  value->setFrameShape(QFrame::Panel);
  value->setFrameShadow(QFrame::Sunken);
  addRow(QStringLiteral("Протокол"), value);
}

void TDeviceFrame::showAddress(TPollingDevice& d) {
  // The old value is put back rather than false, because TMeterFrame::showFrom calls this with
  // showing_ already set and goes on filling its widgets afterwards.
  const bool was = showing_;
  showing_ = true;
  ErrorLabel->setVisible(d.AddressTaken());
  AddrEdit->ShowStored(int(d.BusAddress()));
  showing_ = was;
}

void TDeviceFrame::storeAddress(TPollingDevice& d, int value) { d.Number = uint8_t(value); }

void TDeviceFrame::AddrEditChange(int value) {
  TPollingDevice* d = device();
  if (showing_ || !d) return;
  // An address equal to the stored one skips the rebuild, but the label is still brought up to
  // date below.
  if (value != int(d->BusAddress())) {
    storeAddress(*d, value);
    d->Rebuild();
    d->UpdateCaption();
  }
  ErrorLabel->setVisible(d->AddressTaken());
}
