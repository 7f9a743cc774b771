/*
 * Builds the form for a TPortIP and carries values between the record and the widgets. The
 * constructor creates and names the widgets, showFrom fills them and readInto writes them back.
 * The six network addresses have no member pointers: both directions reach their octet edits
 * through an object name prefix, so the names given at construction have to match kPrefixes. The
 * panels for the second network and for GSM are both built, and showFrom decides from the port
 * which of them is visible.
 */
#include "ports/ui/port_ip_frame.h"

#include "platform/codec.h"
#include "ports/port_ip.h"
#include "ports/ui/octet_edits.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The order is shared with the arrays in showFrom and readInto: entries 0 to 2 are address, mask
// and gateway of network 1, entries 3 to 5 those of network 2. Moving an entry here alone would,
// for example, put a mask into the gateway edits. The strings repeat the names passed to
// networkGroup by the constructor.
const char* const kPrefixes[] = {"AddrEdit", "MaskEdit", "GatewayEdit", "Addr2Edit", "Mask2Edit", "Gateway2Edit"};

// One network's group: address, mask and gateway rows.
QGroupBox* networkGroup(QWidget* parent, const QString& title, const char* addr, const char* mask, const char* gw) {
  auto* group = new QGroupBox(title, parent);
  auto* form = new QFormLayout(group);
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(QStringLiteral("IP Адрес"), MakeOctetEdits(group, QString::fromLatin1(addr)));
  form->addRow(QStringLiteral("Маска  подсети"), MakeOctetEdits(group, QString::fromLatin1(mask)));
  form->addRow(QStringLiteral("IP Адрес шлюза"), MakeOctetEdits(group, QString::fromLatin1(gw)));
  return group;
}

// Typing stops at the same MaxGsmText that readInto passes on when it takes the text back.
QLineEdit* gsmText(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(TPortIP::MaxGsmText);
  return edit;
}

// The layout is installed on the panel itself, so the constructor can add the content through
// layout(), and hiding the panel hides the group inside it.
QFrame* panel(QWidget* parent, const char* name) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameShape(QFrame::NoFrame);  // no outer bevel
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  return p;
}

}  // namespace

TPortIPFrame::TPortIPFrame(QWidget* parent, TPortIP& port)
    : TEditorFrame(parent, QStringLiteral("TPortIPFrame"), 18, &port) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Порт IP   (связь по сети Ethernet)"), this));
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  layout->addWidget(CountLabel);

  layout->addWidget(networkGroup(this, QStringLiteral(" Сеть 1 "), "AddrEdit", "MaskEdit", "GatewayEdit"));

  // The GSM panel sits at the left edge of the network-2 panel: a model shows one or the other.
  auto* extra = new QHBoxLayout;
  PanelLan2 = panel(this, "PanelLan2");
  PanelLan2->layout()->addWidget(networkGroup(PanelLan2, QStringLiteral(" Сеть 2 "), "Addr2Edit", "Mask2Edit", "Gateway2Edit"));
  PanelGSM = panel(this, "PanelGSM");
  auto* gsm = new QGroupBox(QStringLiteral(" Сеть GSM "), PanelGSM);
  auto* form = new QFormLayout(gsm);
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  APNEdit = gsmText(gsm, "APNEdit");
  UserEdit = gsmText(gsm, "UserEdit");
  PassEdit = gsmText(gsm, "PassEdit");
  PassEdit->setEchoMode(QLineEdit::Password);
  TypeBox = new QComboBox(gsm);
  TypeBox->setObjectName(QStringLiteral("TypeBox"));
  // The position of an entry is the stored GsmAuth code, because showFrom selects by index and
  // readInto saves the index. "PAP" is 1 and "PAP или CHAP" is 3; reordering the entries would
  // change what existing records mean.
  TypeBox->addItems({QStringLiteral("нет"), QStringLiteral("PAP"), QStringLiteral("CHAP"), QStringLiteral("PAP или CHAP")});
  TypeGSMBox = new QComboBox(gsm);
  TypeGSMBox->setObjectName(QStringLiteral("TypeGSMBox"));
  // Here the item data is stored and not the position: "4G" is at index 2 but is saved as 4.
  TypeGSMBox->addItem(QStringLiteral("Авто"), 0);
  TypeGSMBox->addItem(QStringLiteral("2G"), 2);
  TypeGSMBox->addItem(QStringLiteral("4G"), 4);
  form->addRow(QStringLiteral("Точка доступа"), APNEdit);
  form->addRow(QStringLiteral("Имя пользователя"), UserEdit);
  form->addRow(QStringLiteral("Пароль"), PassEdit);
  form->addRow(QStringLiteral("Тип аутентификации"), TypeBox);
  form->addRow(QStringLiteral("Тип сети GSM"), TypeGSMBox);
  PanelGSM->layout()->addWidget(gsm);
  extra->addWidget(PanelGSM);
  extra->addWidget(PanelLan2);
  layout->addLayout(extra);
  layout->addStretch();
}

void TPortIPFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortIP*>(&item);
  if (!p) return;
  const uint32_t values[] = {p->Lan1Address, p->Lan1Mask, p->Lan1Gateway, p->Lan2Address, p->Lan2Mask, p->Lan2Gateway};
  for (int i = 0; i < 6; ++i) ShowOctets(*this, QString::fromLatin1(kPrefixes[i]), values[i]);
  // Both panels are filled whether visible or not, since readInto reads their fields back without
  // asking what the model has.
  PanelLan2->setVisible(p->HasSecondLan());
  PanelGSM->setVisible(p->HasGsm());
  APNEdit->setText(p->GsmApn);
  UserEdit->setText(p->GsmUser);
  PassEdit->setText(p->GsmPassword);
  // A code without an entry selects nothing: with four entries 3 picks the last one, while 7 gives
  // index -1.
  TypeBox->setCurrentIndex(p->GsmAuth < TypeBox->count() ? int(p->GsmAuth) : -1);
  // findData returns -1 for a network type that is not listed, such as 3, and the box is then left
  // without a selection.
  TypeGSMBox->setCurrentIndex(TypeGSMBox->findData(int(p->GsmNetwork)));
  CountLabel->setText(QStringLiteral("Количество подключенных ПЭВМ = %1").arg(p->PcCount));
}

void TPortIPFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortIP*>(&item);
  if (!p) return;
  uint32_t* fields[] = {&p->Lan1Address, &p->Lan1Mask, &p->Lan1Gateway, &p->Lan2Address, &p->Lan2Mask, &p->Lan2Gateway};
  for (int i = 0; i < 6; ++i) *fields[i] = ReadOctets(*this, QString::fromLatin1(kPrefixes[i]));
  p->GsmApn = cp1251::storable(APNEdit->text(), TPortIP::MaxGsmText);
  p->GsmUser = cp1251::storable(UserEdit->text(), TPortIP::MaxGsmText);
  p->GsmPassword = cp1251::storable(PassEdit->text(), TPortIP::MaxGsmText);
  // No selection means the record holds a code the box cannot show, so the stored code is kept.
  // The same goes for the network type below.
  if (TypeBox->currentIndex() >= 0) p->GsmAuth = uint8_t(TypeBox->currentIndex());
  if (TypeGSMBox->currentIndex() >= 0) p->GsmNetwork = uint8_t(TypeGSMBox->currentData().toInt());
}
