/*
 * Builds the modal dialog for the link settings and moves values between its widgets and a
 * LinkSettings. The caller runs fill, then exec, and calls store only after the dialog was
 * accepted; the buttons themselves write nothing to the settings. In between, the copy buttons can
 * put one of the PC's listed addresses into either address row. Each address is four separate
 * octet boxes, reached as an array through selfEdits and destEdits.
 */
#include "shell/ui/link_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes the box for one part of an IP address. The range 0 to 255 is what lets store cast the
// value to uint8_t without loss.
QSpinBox* octetEdit(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(0, 255);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->setAlignment(Qt::AlignRight);
  // Four digits' width plus 12 pixels leaves room for three digits in whatever font is in use.
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  return e;
}

QRadioButton* boldRadio(QWidget* parent, const char* name, const QString& caption) {
  auto* r = new QRadioButton(caption, parent);
  r->setObjectName(QString::fromLatin1(name));
  QFont f = r->font();
  f.setBold(true);
  r->setFont(f);
  return r;
}

}  // namespace

TTuneLinkDlg::TTuneLinkDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TuneLinkDlg"));
  setWindowTitle(QStringLiteral("Параметры связи"));
  setProperty("helpContext", HelpContext);
  setModal(true);

  NetChk = boldRadio(this, "NetChk", QStringLiteral("Подключение по сети Ethernet"));
  ComChk = boldRadio(this, "ComChk", QStringLiteral("Подключение через COM-порт"));
  // The group makes the two modes exclusive, which is why store needs to look at NetChk alone.
  auto* mode = new QButtonGroup(this);
  mode->addButton(NetChk);
  mode->addButton(ComChk);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(false);

  a1 = octetEdit(this, "a1");
  a2 = octetEdit(this, "a2");
  a3 = octetEdit(this, "a3");
  a4 = octetEdit(this, "a4");
  b1 = octetEdit(this, "b1");
  b2 = octetEdit(this, "b2");
  b3 = octetEdit(this, "b3");
  b4 = octetEdit(this, "b4");

  // The slot captures the tag by value, as the lambda's parameter is gone by the time of the
  // click. The "Tag" property plays no part in the choice of the row.
  auto copyButton = [this](const char* name, int tag) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("Tag", tag);
    b->setToolTip(QStringLiteral("Занести выбранный IP адрес"));
    b->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    connect(b, &QToolButton::clicked, this, [this, tag] { SpeedButton1Click(tag); });
    return b;
  };
  SpeedButton1 = copyButton("SpeedButton1", 1);
  SpeedButton2 = copyButton("SpeedButton2", 2);

  // Only "COM1".."COM8" can be opened, so no other number is taken in.
  ComEdit = new QSpinBox(this);
  ComEdit->setObjectName(QStringLiteral("ComEdit"));
  ComEdit->setRange(LinkSettings::MinComNumber, LinkSettings::MaxComNumber);
  ComEdit->setValue(1);
  ComEdit->setFixedWidth(ComEdit->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 30);

  OKBtn = new QPushButton(QStringLiteral("Установить"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Отменить"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(20, 0, 0, 0);
  auto addressRow = [&](int row, const QString& label, const std::array<QSpinBox*, 4>& edits, QToolButton* copy) {
    grid->addWidget(new QLabel(label, this), row, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    for (size_t i = 0; i < edits.size(); ++i) {
      if (i) line->addWidget(new QLabel(QStringLiteral("."), this));
      line->addWidget(edits[i]);
    }
    line->addWidget(copy);
    line->addStretch();
    grid->addLayout(line, row, 1);
  };
  grid->addWidget(new QLabel(QStringLiteral("IP адреса в ПЭВМ :"), this), 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  // selfEdits and destEdits copy the pointers as they are now, so the octet boxes and copy buttons
  // must exist before the rows are laid out.
  addressRow(1, QStringLiteral("IP адрес ПЭВМ :"), selfEdits(), SpeedButton1);
  addressRow(2, QStringLiteral("IP адрес RTU :"), destEdits(), SpeedButton2);

  auto* com = new QHBoxLayout;
  com->setContentsMargins(20, 0, 0, 0);
  com->addWidget(new QLabel(QStringLiteral("Номер порта"), this));
  com->addWidget(ComEdit);
  com->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto* top = new QVBoxLayout(this);
  top->addWidget(NetChk);
  top->addLayout(grid);
  top->addSpacing(8);
  top->addWidget(ComChk);
  top->addLayout(com);
  top->addSpacing(8);
  top->addLayout(buttons);
  // Comes last, because the size hint is complete only when all layouts are in place.
  setFixedSize(sizeHint());
}

void TTuneLinkDlg::fill(const LinkSettings& settings, const QList<LocalAddress>& localAddresses) {
  ComboBox1->clear();
  for (const LocalAddress& a : localAddresses) ComboBox1->addItem(a.Text, QVariant::fromValue<uint>(a.Value));
  // With no local addresses the index is -1, and the copy buttons then do nothing.
  ComboBox1->setCurrentIndex(localAddresses.isEmpty() ? -1 : 0);
  const auto self = selfEdits(), dest = destEdits();
  for (size_t i = 0; i < 4; ++i) {
    self[i]->setValue(settings.SelfIP[i]);
    dest[i]->setValue(settings.DestIP[i]);
  }
  ComEdit->setValue(settings.ComNumber);
  // Mode 1 is the network and any other value the COM port. Both calls are needed: in an exclusive
  // group a button is switched off by checking the other one, not by setChecked(false).
  NetChk->setChecked(settings.LinkMode == 1);
  ComChk->setChecked(settings.LinkMode != 1);
}

// Keeps the fields of both modes whichever is chosen, so switching the mode does not lose the
// other one's values. The mode is written as 1 or 0 only: a setting of 2 shown by fill comes back
// as 0.
void TTuneLinkDlg::store(LinkSettings& settings) const {
  settings.ComNumber = ComEdit->value();
  const auto self = selfEdits(), dest = destEdits();
  for (size_t i = 0; i < 4; ++i) {
    settings.SelfIP[i] = uint8_t(self[i]->value());
    settings.DestIP[i] = uint8_t(dest[i]->value());
  }
  settings.LinkMode = NetChk->isChecked() ? 1 : 0;
}

void TTuneLinkDlg::SpeedButton1Click(int tag) {
  if (ComboBox1->currentIndex() < 0) return;
  // An unknown tag yields four null pointers, and the test of the first one below ends the call.
  const auto edits = tag == 1 ? selfEdits() : tag == 2 ? destEdits() : std::array<QSpinBox*, 4>{};
  if (!edits[0]) return;
  // The entry's value holds the first octet in its lowest byte.
  uint32_t value = ComboBox1->currentData().toUInt();
  for (QSpinBox* e : edits) {
    e->setValue(int(value & 0xFF));
    value >>= 8;
  }
}
