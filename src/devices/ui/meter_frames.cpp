/*
 * Edits meters and meter ports, with one frame class for each family and a static kind record that
 * supplies class name, title and limits. The constructors add rows according to the object they
 * are given, and widgets that a model lacks stay null, which the later methods test. showFrom
 * fills the widgets and readInto takes them back. In the meter frame showing_ keeps the handlers
 * quiet during filling; afterwards a tick or a new energy kind is stored at once and the meter
 * rebuilt.
 */
#include "devices/ui/meter_frames.h"

#include "platform/codec.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

// The titles begin with a Latin "C", as the meters' names do.
const MeterFrameKind TMeterFrame::CC301{"TCC301Frame", 31, "Cчётчик CC-301", 255};
const MeterFrameKind TMeterFrame::CE303{"TCE303Frame", 33, "Cчётчик CE-303 / 301", 255};
// The limit comes from the meter class, as this model's address is kept in a 32-bit field; see
// storeAddress.
const MeterFrameKind TMeterFrame::CE318{"TCE318Frame", 69, "Cчётчик CE318", TCE318::MaxAddress};

TMeterFrame::TMeterFrame(QWidget* parent, TMeter& meter, const MeterFrameKind& kind)
    : TDeviceFrame(parent, kind.FrameClass, kind.HelpContext, kind.Title, meter) {
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  addRow(QStringLiteral("Место установки"), PlaceEdit, nullptr, true);
  addAddressRow(QStringLiteral("Адрес в сети"), kind.MaxAddress);
  RepeatEdit = addSpin(QStringLiteral("Число попыток обмена"), "RepeatEdit", 2, 99);
  // FuncBox and TypeEGroup are created together for a TCC301 and stay null otherwise. The other
  // methods therefore test FuncBox alone before using both.
  auto* cc301 = dynamic_cast<TCC301*>(&meter);
  if (cc301) {
    FuncBox = new QComboBox(this);
    FuncBox->setObjectName(QStringLiteral("FuncBox"));
    addRow(QStringLiteral("Коэфф. трансформации "), FuncBox);
  }

  body()->addWidget(new QLabel(QStringLiteral("Читаемые параметры"), this));
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  const MeterModel& model = meter.Model();
  // Row i of the list is parameter group i of the model, the index that Ticked and SetTicked
  // receive. Sorting the list would break that link.
  for (int i = 0; i < model.GroupCount; ++i) {
    auto* entry = new QListWidgetItem(model.ItemCaption(i), CheckListBox1);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // A list item draws a check box only once it has a check state, so one is set here even though
    // showFrom replaces it.
    entry->setCheckState(Qt::Unchecked);
  }
  // The list is as high as its items: the frame scrolls, not the list.
  CheckListBox1->setFixedHeight(CheckListBox1->sizeHintForRow(0) * model.GroupCount + 2 * CheckListBox1->frameWidth() + 4);
  body()->addWidget(CheckListBox1);
  // Connected after the items are made, because setting their check states also emits itemChanged.
  connect(CheckListBox1, &QListWidget::itemChanged, this, &TMeterFrame::CheckListBox1ClickCheck);

  if (cc301) {
    TypeEGroup = new TRadioGroup(this, "TypeEGroup", QStringLiteral(" Сохранять энергию как: "),
                                 {QStringLiteral("ТИИ"), QStringLiteral("ТИ")});
    body()->addWidget(TypeEGroup, 0, Qt::AlignLeft);
    connect(TypeEGroup, &TRadioGroup::clicked, this, &TMeterFrame::TypeEGroupClick);
  }
  body()->addStretch();
}

void TMeterFrame::showFrom(TItem& item) {
  auto* m = dynamic_cast<TMeter*>(&item);
  if (!m) return;
  // Without the flag the first box to change would run readInto and store the remaining boxes,
  // which still show the meter displayed before.
  showing_ = true;
  showAddress(*m);
  PlaceEdit->setText(m->Place);
  RepeatEdit->ShowStored(m->Attempts);
  if (auto* cc = dynamic_cast<TCC301*>(m); cc && FuncBox) {
    // The box is filled anew each time, so an extra entry added for one meter does not remain for
    // the next.
    FuncBox->clear();
    FuncBox->addItem(QStringLiteral("Не учитывать"), 0);
    FuncBox->addItem(QStringLiteral("Учитывать"), 1);
    // A stored value the box does not offer is shown, and read back, as it is.
    if (cc->UseTransRatio > 1) FuncBox->addItem(QString::number(cc->UseTransRatio), cc->UseTransRatio);
    // The choice goes by the data, not the position. A stored 5 gets a third entry "5" whose data
    // is 5, and readInto takes back 5 rather than index 2.
    FuncBox->setCurrentIndex(FuncBox->findData(cc->UseTransRatio));
    TypeEGroup->setItemIndex(cc->EnergyKind);
  }
  for (int i = 0; i < CheckListBox1->count(); ++i)
    CheckListBox1->item(i)->setCheckState(m->Ticked(i) ? Qt::Checked : Qt::Unchecked);
  showing_ = false;
}

// The address is not taken here; storeAddress is the method that writes it.
void TMeterFrame::readInto(TItem& item) {
  auto* m = dynamic_cast<TMeter*>(&item);
  if (!m) return;
  m->Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName);
  m->Attempts = uint8_t(RepeatEdit->value());
  if (auto* cc = dynamic_cast<TCC301*>(m); cc && FuncBox) {
    // A negative index means no button is chosen, and the stored kind then stays.
    if (TypeEGroup->itemIndex() >= 0) cc->EnergyKind = uint8_t(TypeEGroup->itemIndex());
    if (FuncBox->currentIndex() >= 0) cc->UseTransRatio = uint8_t(FuncBox->currentData().toInt());
  }
  // Bits beyond the model's items keep what the file holds.
  for (int i = 0; i < CheckListBox1->count(); ++i) m->SetTicked(i, CheckListBox1->item(i)->checkState() == Qt::Checked);
}

// Reads the whole frame, so Rebuild also sees a changed place, attempts or ratio. Which item
// changed does not matter.
void TMeterFrame::CheckListBox1ClickCheck(QListWidgetItem*) {
  TMeter* m = meter();
  if (showing_ || !m) return;
  readInto(*m);
  m->Rebuild();
}

// Stores only the energy kind before the rebuild; unlike a tick it does not read the other fields.
void TMeterFrame::TypeEGroupClick(int index) {
  auto* cc = dynamic_cast<TCC301*>(meter());
  if (showing_ || !cc || index < 0) return;
  cc->EnergyKind = uint8_t(index);
  cc->Rebuild();
}

// Values above 255 would not fit a single byte, so the CE318 gets its own field and the other
// meters go through the base class.
void TMeterFrame::storeAddress(TPollingDevice& d, int value) {
  if (auto* m = dynamic_cast<TCE318*>(&d))
    m->MeterAddress = uint32_t(value);
  else
    TDeviceFrame::storeAddress(d, value);
}

// --- the ports -------------------------------------------------------------------

const PollingPortFrameKind TPortMeterFrame::CC301{"TPortCC301Frame", 14, "Порт счётчика CC-301",
                                                 "Количество подключенных устройств = %1", true};
const PollingPortFrameKind TPortMeterFrame::CE303{"TPortCE303Frame", 32, "Порт счётчика CE-303",
                                                 "Количество подключенных устройств = %1", true};
const PollingPortFrameKind TPortMeterFrame::CE318{"TPortCE318Frame", 68, "Порт счётчиков CE-318",
                                                 "Количество подключенных устройств = %1", true};

TPortMeterFrame::TPortMeterFrame(QWidget* parent, TPortMeter& port, const PollingPortFrameKind& kind)
    : TPollingPortFrame(parent, port, kind) {
  PeriodEdit = MakeSpinEdit(this, "PeriodEdit", 1, 60);
  OwnFields()->addRow(QStringLiteral("Период опроса энергии, мин"), PeriodEdit);
  // The port itself decides whether it has a TCP port. Without one PortTcpEdit stays null, and
  // showFrom and readInto pass over it.
  if (port.HasTcpPort()) {
    // The range is exactly that of the uint16_t field it is cast to.
    PortTcpEdit = MakeSpinEdit(this, "PortTcpEdit", 0, 65535);
    OwnFields()->addRow(QStringLiteral("Порт ТСР"), PortTcpEdit);
  }
}

void TPortMeterFrame::showFrom(TItem& item) {
  TPollingPortFrame::showFrom(item);
  auto* p = dynamic_cast<TPortMeter*>(&item);
  if (!p) return;
  PeriodEdit->ShowStored(p->EnergyPeriod);
  if (PortTcpEdit) PortTcpEdit->ShowStored(p->TcpPort);
}

void TPortMeterFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortMeter*>(&item);
  if (!p) return;
  p->EnergyPeriod = uint8_t(PeriodEdit->value());
  if (PortTcpEdit) p->TcpPort = uint16_t(PortTcpEdit->value());
}
