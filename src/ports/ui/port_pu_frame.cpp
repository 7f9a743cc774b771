/*
 * Edits a TPortPU on a form whose pages depend on the chosen protocol. showFrom fills the widgets
 * and readInto copies them back, with the common top part left to the base frame in both
 * directions. ProtBoxChange chooses the visible pages and the usable base addresses, while
 * ComboBoxTIChange stores two ТИ format values in the port at once and renews the request text.
 * The showing_ flag holds the latter back while showFrom fills the form.
 */
#include "ports/ui/port_pu_frame.h"

#include "model/params.h"
#include "ports/port_pu.h"
#include "ports/ui/iec_widgets.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  // Only a starting state: showFrom replaces it with the port's flags.
  box->setChecked(true);
  return box;
}

}  // namespace

const BoardPortFrameKind TPUFrame::Kind{"TPUFrame", 10, "Порт связи с ПУ", "Экспортировать список параметров в INI",
                                        true};

TPUFrame::TPUFrame(QWidget* parent, TPortPU& port, QString exeFolder, SaveDialogRunner dialogs)
    : TBoardPortFrame(parent, port, Kind, std::move(exeFolder), std::move(dialogs)) {
  QFormLayout* top = TopFields();
  ProtBox = new QComboBox(this);
  ProtBox->setObjectName(QStringLiteral("ProtBox"));
  // The blank entry carries ProtocolNone as data, so having no protocol is a regular choice that
  // can be shown and stored like the other two.
  ProtBox->addItem(QString(), int(TPortPU::ProtocolNone));
  ProtBox->addItem(QStringLiteral("MODBUS-RTU"), int(TPortPU::ProtocolModbus));
  ProtBox->addItem(QStringLiteral("МЭК 870-5-101"), int(TPortPU::ProtocolIec101));
  ProtBox->setMinimumWidth(160);
  // The form belongs to the base frame and already has rows, so the fixed position 2 depends on
  // how many it puts there and in which order.
  top->insertRow(2, QStringLiteral("Протокол"), ProtBox);
  CardErrorLabel = new QLabel(QStringLiteral("Не совместимо"), this);
  CardErrorLabel->setObjectName(QStringLiteral("CardErrorLabel"));
  CardErrorLabel->hide();
  top->addRow(QString(), CardErrorLabel);
  LinkAddr101Edit = MakeSpinEdit(this, "LinkAddr101Edit", TPortPU::MinAddress, TPortPU::MaxAddress);
  top->addRow(QStringLiteral(" Адрес КП "), LinkAddr101Edit);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet101 = new QWidget(PageControl1);
  TabSheet101->setObjectName(QStringLiteral("TabSheet101"));
  auto* tab = new QVBoxLayout(TabSheet101);
  auto* asdu = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  asdu->setRowWrapPolicy(QFormLayout::WrapLongRows);
  asdu->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  auto* asduLabel = new QLabel(QStringLiteral("Адрес ASDU"), TabSheet101);
  asduLabel->setObjectName(QStringLiteral("Label27"));
  // One byte in the record: the edit offers no more.
  AsduAddr101Edit = MakeSpinEdit(TabSheet101, "AsduAddr101Edit", TPortPU::MinAddress, TPortPU::MaxAddress);
  asdu->addRow(asduLabel, AsduAddr101Edit);
  tab->addLayout(asdu);
  FormatTable = new TIecFormatTable(TPortPU::Kind, TabSheet101);
  tab->addWidget(FormatTable);
  CmdEnableBox = check(TabSheet101, "CmdEnableBox", "Разрешить исполнение ТУ, ТР");
  TimeEnableBox = check(TabSheet101, "TimeEnableBox", "Разрешить синхронизацию времени");
  tab->addWidget(CmdEnableBox);
  tab->addWidget(TimeEnableBox);
  auto* period = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  period->setRowWrapPolicy(QFormLayout::WrapLongRows);
  PeriodTILabel = new QLabel(TabSheet101);
  PeriodTILabel->setObjectName(QStringLiteral("PeriodTILabel"));
  period->addRow(QStringLiteral("Период обновления ТИ"), PeriodTILabel);
  tab->addLayout(period);
  tab->addStretch();
  PageControl1->addTab(TabSheet101, QStringLiteral(" Параметры протокола МЭК 870-5-101 "));

  TabSheetAddr = new QWidget(PageControl1);
  TabSheetAddr->setObjectName(QStringLiteral("TabSheetAddr"));
  auto* addr = new QVBoxLayout(TabSheetAddr);
  BaseEdits = new TIecBaseEdits(TabSheetAddr, true);
  addr->addWidget(BaseEdits);
  PageControl1->addTab(TabSheetAddr, QStringLiteral("Адреса сигналов"));
  PageControl1->setCurrentIndex(0);
  Body()->addWidget(PageControl1);
  Body()->addStretch();

  // Connected last on purpose: the first addItem on an empty box makes that entry current and
  // emits currentIndexChanged, which would otherwise run ProtBoxChange before PageControl1 and
  // BaseEdits exist.
  connect(ProtBox, &QComboBox::currentIndexChanged, this, [this] { ProtBoxChange(); });
  connect(FormatTable, &TIecFormatTable::tiChanged, this, [this] { ComboBoxTIChange(); });
}

void TPUFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortPU*>(&item);
  if (!p) return;
  showing_ = true;
  showTop(*p);
  SelectComboValue(ProtBox, p->Protocol);
  // Called directly because the box emits nothing when the port's protocol is the one already
  // selected, and the pages must match in that case too.
  ProtBoxChange();
  FormatTable->showFormats(p->Formats);
  // ComboBoxTIChange copies values from the table into the port, so it has to wait until the table
  // holds this port's formats. Run during the fill, it could store values left from before. The
  // call below then sets the label once.
  showing_ = false;
  ComboBoxTIChange();
  LinkAddr101Edit->ShowStored(p->LinkAddress);
  AsduAddr101Edit->ShowStored(p->AsduAddress);
  CmdEnableBox->setChecked(p->Flags.CommandsAllowed());
  TimeEnableBox->setChecked(p->Flags.TimeSyncAllowed());
  BaseEdits->showBases(p->Bases);
}

void TPUFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortPU*>(&item);
  if (!p) return;
  readTop(*p);
  p->Protocol = uint8_t(ComboValue(ProtBox));
  FormatTable->readFormats(p->Formats);
  p->LinkAddress = uint8_t(LinkAddr101Edit->value());
  p->AsduAddress = uint8_t(AsduAddr101Edit->value());
  // This form has no box for file writing and passes nullopt in its place; the other two are
  // commands and time synchronisation.
  p->Flags.SetFromBoxes(std::nullopt, CmdEnableBox->isChecked(), TimeEnableBox->isChecked());
  BaseEdits->readBases(p->Bases);
}

void TPUFrame::ProtBoxChange() {
  const int protocol = ComboValue(ProtBox);
  const bool iec = protocol == TPortPU::ProtocolIec101;
  // With ProtocolNone both flags are false and the whole tab widget disappears. MODBUS leaves the
  // address page alone, and IEC 101 brings both pages.
  const bool any = iec || protocol == TPortPU::ProtocolModbus;
  // A page must also be enabled, so one that has been disabled stays out of sight whatever the
  // protocol. The tab is looked up by its widget, which keeps this independent of the tab order.
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet101), iec && TabSheet101->isEnabled());
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheetAddr), any && TabSheetAddr->isEnabled());
  PageControl1->setVisible(any);
  CardErrorLabel->hide();
  // These two kinds of base address can be edited under IEC 101 only; MODBUS leaves them disabled.
  BaseEdits->setKindEnabled(pkTII, iec);
  BaseEdits->setKindEnabled(pkMTS, iec);
}

void TPUFrame::ComboBoxTIChange() {
  auto* p = dynamic_cast<TPortPU*>(item());
  if (!p || showing_) return;
  // A reference into the port, so both assignments take effect before readInto runs. They must
  // come before TiRequestText, which computes its text from this same block.
  IecFormatBlock& ti = p->Formats.TiFormat;
  ti.PerMessage = FormatTable->value(IecCombo::CountTI);
  ti.CyclicType = FormatTable->value(IecCombo::CycleTI);
  // A port without a ТИ list counts as having 0 parameters.
  PeriodTILabel->setText(iec::TiRequestText(p->ListTI ? p->ListTI->Count : 0, ti));
}

void TPUFrame::exportTo(TIecPort& port, const QString& file) {
  if (auto* p = dynamic_cast<TPortPU*>(&port)) p->ExportIni(file);
}
