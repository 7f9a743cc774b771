#include "ports/ui/port_gps_frame.h"

#include "model/ui/addr_picker.h"
#include "ports/port_gps.h"
#include "ports/ui/octet_edits.h"
#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Prefix of the four octet boxes, AddrEdit1 to AddrEdit4. The port address edit is named plain
// AddrEdit, so a lookup with the digit does not find it.
const QString kServer = QStringLiteral("AddrEdit");

}  // namespace

TGPSFrame::TGPSFrame(QWidget* parent, TPortGPS& port) : TEditorFrame(parent, QStringLiteral("TGPSFrame"), 36, &port) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Порт синхронизации от источника точного времени"), this));
  auto* form = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  MakeAddrEdit(*this, AddrEdit);
  form->addRow(QStringLiteral("Адрес порта"), AddrEdit);
  ProtBox = new QComboBox(this);
  ProtBox->setObjectName(QStringLiteral("ProtBox"));
  ProtBox->addItems({QStringLiteral("SNTP"), QStringLiteral("NMEA 0183")});
  form->addRow(QStringLiteral("Протокол синхронизации"), ProtBox);
  LabelIP = new QLabel(QStringLiteral("IP адрес SNTP сервера"), this);
  LabelIP->setObjectName(QStringLiteral("LabelIP"));
  form->addRow(LabelIP, MakeOctetEdits(this, kServer));
  PortEdit = MakeSpinEdit(this, "PortEdit", 0, 65535);
  form->addRow(QStringLiteral("Номер UDP порта"), PortEdit);
  TimeGPSEdit = MakeSpinEdit(this, "TimeGPSEdit", 0, 65535);
  form->addRow(QStringLiteral("Период установки времени, мин"), TimeGPSEdit);
  TimeZoneEdit = MakeSpinEdit(this, "TimeZoneEdit", 0, 24);
  form->addRow(QStringLiteral("Смещение временной зоны, час"), TimeZoneEdit);
  layout->addLayout(form);
  layout->addStretch();
  connect(ProtBox, &QComboBox::activated, this, &TGPSFrame::ProtBoxChange);
}

void TGPSFrame::enableServer(bool on) {
  LabelIP->setEnabled(on);
  for (int k = 1; k <= 4; ++k)
    if (auto* edit = findChild<QSpinBox*>(kServer + QString::number(k))) edit->setEnabled(on);
}

void TGPSFrame::ProtBoxChange(int index) {
  PortEdit->setValue(index == 1 ? TPortGPS::NmeaPort : TPortGPS::SntpPort);
  enableServer(index != 1);
}

void TGPSFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortGPS*>(&item);
  if (!p) return;
  AddrEdit->setText(QString::number(p->Number));
  // A period that is no whole number of minutes, or a zone above the edit's
  // range, stays as stored until the user changes it.
  TimeGPSEdit->ShowStored(int(p->TimeSyncPeriod / TPortGPS::MsPerMinute));
  PortEdit->ShowStored(p->UdpPort);
  TimeZoneEdit->ShowStored(p->TimeZone);
  ProtBox->setCurrentIndex(p->Protocol < ProtBox->count() ? int(p->Protocol) : -1);
  ShowOctets(*this, kServer, p->ServerAddress);
  // Showing keeps the stored UDP port; only a change of protocol proposes one.
  enableServer(p->Protocol != 1);
}

void TGPSFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortGPS*>(&item);
  if (!p) return;
  p->TimeSyncPeriod = TakeBack(TimeGPSEdit, p->TimeSyncPeriod, TPortGPS::MsPerMinute);
  p->UdpPort = uint16_t(PortEdit->value());
  p->TimeZone = uint8_t(TimeZoneEdit->value());
  if (ProtBox->currentIndex() >= 0) p->Protocol = uint8_t(ProtBox->currentIndex());
  p->ServerAddress = ReadOctets(*this, kServer);
}
