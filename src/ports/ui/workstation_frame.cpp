/*
 * Builds the workstation editor and moves values between its edits and a TPC. showFrom fills the
 * edits from the item and readInto writes them back. EditTimeTIChange is the exception: it writes
 * into the item at once when the ТИ interval or the format table changes, and showing_ keeps it
 * quiet while showFrom is filling the edits. The two export buttons ask for a file name and hand
 * it to the TPC, which writes the file.
 */
#include "ports/ui/workstation_frame.h"

#include "model/params.h"
#include "platform/codec.h"
#include "ports/ui/iec_widgets.h"
#include "ports/ui/octet_edits.h"
#include "ports/workstation.h"
#include "shell/main_commands.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The spec is built on the first call and then lives until the program ends, so callers may keep
// the reference.
const FileDialogSpec& XmlExportDialog() {
  static const FileDialogSpec spec{QStringLiteral("SaveDialog1"), QStringLiteral("Сохранить как"),
                                   QStringLiteral("Список параметров XML|*.xml|Все файлы  (*.*)|*.*"),
                                   QStringLiteral("xml"), true};
  return spec;
}

const FileDialogSpec& IniExportDialog() {
  // Its own extension: an INI export must not land on the XML file.
  static const FileDialogSpec spec{QStringLiteral("SaveDialog2"), QStringLiteral("Сохранить как"),
                                   QStringLiteral("Список параметров INI|*.ini|Все файлы  (*.*)|*.*"),
                                   QStringLiteral("ini"), true};
  return spec;
}

namespace {

// Turns off the limiting of typed values that clampedSpin turns on again. Both set it explicitly,
// so neither depends on what MakeSpinEdit chooses.
TSpinEdit* spin(QWidget* parent, const char* name, int min, int max) {
  TSpinEdit* edit = MakeSpinEdit(parent, QString::fromLatin1(name), min, max);
  edit->SetClampTyped(false);
  return edit;
}

// Edits that limit a typed value to their maximum on every change.
TSpinEdit* clampedSpin(QWidget* parent, const char* name, int min, int max) {
  TSpinEdit* edit = spin(parent, name, min, max);
  edit->SetClampTyped(true);
  return edit;
}

// The checked state set here lasts only until showFrom sets the box from the item's flags. The
// caption is decoded as UTF-8 because it holds Cyrillic text; the object name is plain ASCII.
QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(true);
  return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// Only creates and arranges the widgets; the stored values come later through showFrom. The
// signals are connected last, so setting ranges and initial values here does not run the handlers.
TPCFrame::TPCFrame(QWidget* parent, TPC& pc, QString exeFolder, SaveDialogRunner dialogs)
    : TEditorFrame(parent, QStringLiteral("TPCFrame"), 30, &pc),
      exeFolder_(std::move(exeFolder)),
      dialogs_(std::move(dialogs)) {
  // Taller than the frame panel of a small window: it scrolls instead of squeezing its rows.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // Lets the content follow the width of the scroll area; otherwise it would keep its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(content);

  auto* caption = new QLabel(QStringLiteral("ПЭВМ"), content);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);

  auto* form = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  PlaceEdit = new QLineEdit(content);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  form->addRow(QStringLiteral("Место установки"), PlaceEdit);
  // The name given here is the key by which ShowOctets and ReadOctets address these edits later,
  // so it must be the same string in all three places. The same holds for GatewayEdit below.
  form->addRow(QStringLiteral("IP адрес ПЭВМ"), MakeOctetEdits(content, QStringLiteral("AddrEdit")));
  form->addRow(QString(), new QLabel(QStringLiteral("255.255.255.255 любой клиент"), content));
  form->addRow(QStringLiteral("IP Адрес шлюза"), MakeOctetEdits(content, QStringLiteral("GatewayEdit")));
  // The upper limit is the largest uint16_t, so the cast in readInto loses nothing.
  AsduAddrEdit = spin(content, "AsduAddrEdit", 1, 65535);
  form->addRow(QStringLiteral("Адрес ASDU"), AsduAddrEdit);
  SaveButtonXML = button(content, "SaveButtonXML", "Экспортировать список параметров в  XML");
  SaveButtonINI = button(content, "SaveButtonINI", "Экспортировать список параметров в INI");
  form->addRow(QString(), SaveButtonXML);
  form->addRow(QString(), SaveButtonINI);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  layout->addLayout(form);

  FormatTable = new TIecFormatTable(TPC::Kind, content);
  layout->addWidget(FormatTable);

  PageControl1 = new QTabWidget(content);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto* protocol = new QWidget(PageControl1);
  protocol->setObjectName(QStringLiteral("TabSheet1"));
  auto* pform = new QFormLayout(protocol);
  // A long row puts its field under the caption where the panel is narrow.
  pform->setRowWrapPolicy(QFormLayout::WrapLongRows);
  pform->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  EditTimeTI = spin(protocol, "EditTimeTI", 0, TPC::MaxTiInterval);
  // The timers are edited in seconds but stored in milliseconds. The largest entry, 60000 s,
  // becomes 60000000 ms, which still fits uint32_t.
  Time1Edit = clampedSpin(protocol, "Time1Edit", 0, int(TPC::MaxTimerSeconds));
  Time2Edit = clampedSpin(protocol, "Time2Edit", 0, int(TPC::MaxTimerSeconds));
  Time3Edit = clampedSpin(protocol, "Time3Edit", 0, int(TPC::MaxTimerSeconds));
  MaxKEdit = clampedSpin(protocol, "MaxKEdit", 0, TPC::MaxWindow);
  MaxWEdit = clampedSpin(protocol, "MaxWEdit", 0, TPC::MaxWindow);
  // A label that addRow makes from a string does not wrap, so these long captions get a label of
  // their own with word wrap on.
  auto row = [&](const char* text, QWidget* field) {
    auto* label = new QLabel(QString::fromUtf8(text), protocol);
    label->setWordWrap(true);
    pform->addRow(label, field);
  };
  row("Интервал циклической выдачи ТИ, мс", EditTimeTI);
  row("Время ожидания подтверждения после передачи T1, с", Time1Edit);
  row("Таймаут перед передачей подтверждения T2, с", Time2Edit);
  row("Таймаут передачи тестовых кадров T3, с", Time3Edit);
  row("Максимальное число переданных без подтверждения кадров K", MaxKEdit);
  row("Максимальное число принятых кадров до выдачи подтверждения W", MaxWEdit);
  FileEnableBox = check(protocol, "FileEnableBox", "Разрешить запись файлов");
  CmdEnableBox = check(protocol, "CmdEnableBox", "Разрешить исполнение ТУ, ТР");
  TimeEnableBox = check(protocol, "TimeEnableBox", "Разрешить синхронизацию времени");
  pform->addRow(FileEnableBox);
  pform->addRow(CmdEnableBox);
  pform->addRow(TimeEnableBox);
  PeriodTILabel = new QLabel(protocol);
  PeriodTILabel->setObjectName(QStringLiteral("PeriodTILabel"));
  pform->addRow(QStringLiteral("Период обновления ТИ"), PeriodTILabel);
  PageControl1->addTab(protocol, QStringLiteral(" Параметры протокола МЭК 870-5-104 "));

  TabSheetAddr = new QWidget(PageControl1);
  TabSheetAddr->setObjectName(QStringLiteral("TabSheetAddr"));
  auto* addrLayout = new QVBoxLayout(TabSheetAddr);
  BaseEdits = new TIecBaseEdits(TabSheetAddr);
  addrLayout->addWidget(BaseEdits);
  PageControl1->addTab(TabSheetAddr, QStringLiteral("Адреса сигналов"));
  PageControl1->setCurrentIndex(0);
  layout->addWidget(PageControl1);
  // Takes up the spare height, so the rows stay together at the top of a tall panel.
  layout->addStretch();

  // The period text depends on the interval and on the ТИ settings of the format table, so both
  // signals lead to the same handler.
  connect(EditTimeTI, &QSpinBox::valueChanged, this, [this] { EditTimeTIChange(); });
  connect(FormatTable, &TIecFormatTable::tiChanged, this, [this] { EditTimeTIChange(); });
  connect(SaveButtonXML, &QPushButton::clicked, this, [this] { SaveButtonXMLClick(); });
  connect(SaveButtonINI, &QPushButton::clicked, this, [this] { SaveButtonINIClick(); });
}

void TPCFrame::showFrom(TItem& item) {
  auto* pc = dynamic_cast<TPC*>(&item);
  if (!pc) return;
  // Setting the edits below can emit their change signals. Without this flag EditTimeTIChange
  // would write half-filled edits back into the item being shown.
  showing_ = true;
  PlaceEdit->setText(pc->Place);
  ShowOctets(*this, QStringLiteral("AddrEdit"), pc->PcAddress);
  ShowOctets(*this, QStringLiteral("GatewayEdit"), pc->PcGateway);
  // A mere view keeps what is stored, also values outside the edits' ranges.
  AsduAddrEdit->ShowStored(pc->AsduAddress);
  FormatTable->showFormats(pc->Formats);
  EditTimeTI->ShowStored(pc->TiInterval);
  // Shows whole seconds: a stored 2500 ms appears as 2. If the edit is left alone, readInto finds
  // 2 equal to 2500 / 1000 and keeps 2500; if it is changed to 3, 3000 is stored.
  Time1Edit->ShowStored(int(pc->T1 / 1000));
  Time2Edit->ShowStored(int(pc->T2 / 1000));
  Time3Edit->ShowStored(int(pc->T3 / 1000));
  MaxKEdit->ShowStored(pc->K);
  MaxWEdit->ShowStored(pc->W);
  FileEnableBox->setChecked(pc->Flags.FileWriteAllowed());
  CmdEnableBox->setChecked(pc->Flags.CommandsAllowed());
  TimeEnableBox->setChecked(pc->Flags.TimeSyncAllowed());
  BaseEdits->showBases(pc->Bases);
  // Older firmware disables the tab: it is then not shown at all.
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheetAddr), TabSheetAddr->isEnabled());
  showing_ = false;
  // Called directly because calls made through the signals above returned early, so the period
  // text would still describe the previous state. It must come after showing_ is cleared.
  EditTimeTIChange();
}

void TPCFrame::readInto(TItem& item) {
  auto* pc = dynamic_cast<TPC*>(&item);
  if (!pc) return;
  pc->Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName);
  pc->PcAddress = ReadOctets(*this, QStringLiteral("AddrEdit"));
  pc->PcGateway = ReadOctets(*this, QStringLiteral("GatewayEdit"));
  pc->AsduAddress = uint16_t(AsduAddrEdit->value());
  FormatTable->readFormats(pc->Formats);
  pc->TiInterval = uint16_t(EditTimeTI->value());
  // An unchanged timer keeps its stored milliseconds, also a part of a second.
  for (auto [edit, ms] : {std::pair{Time1Edit, &pc->T1}, {Time2Edit, &pc->T2}, {Time3Edit, &pc->T3}})
    if (uint32_t(edit->value()) != *ms / 1000) *ms = uint32_t(edit->value()) * 1000;
  // MaxWindow is 50, so a value entered within the range of either window edit fits uint8_t.
  pc->K = uint8_t(MaxKEdit->value());
  pc->W = uint8_t(MaxWEdit->value());
  pc->Flags.SetFromBoxes(FileEnableBox->isChecked(), CmdEnableBox->isChecked(), TimeEnableBox->isChecked());
  BaseEdits->readBases(pc->Bases);
}

void TPCFrame::EditTimeTIChange() {
  auto* pc = dynamic_cast<TPC*>(item());
  if (!pc || showing_) return;
  // A reference into the item's own Formats: the assignments below change the item without waiting
  // for readInto.
  IecFormatBlock& ti = pc->Formats.TiFormat;
  ti.PerMessage = FormatTable->value(IecCombo::CountTI);
  ti.CyclicType = FormatTable->value(IecCombo::CycleTI);
  // With cyclic type 0 the interval is left as it is here; readInto stores the edit's value
  // whatever the type.
  if (ti.CyclicType != 0) pc->TiInterval = uint16_t(EditTimeTI->value());
  // Comes after the assignments because it reads the interval and the format just stored. An item
  // without a ТИ list counts as having 0 signals.
  PeriodTILabel->setText(iec::TiPeriodText(pc->TiInterval, pc->ListTI ? pc->ListTI->Count : 0, ti));
}

// Starts at the file chosen before, or at exeFolder_ when there is none yet. An empty dialogs_
// falls back to Qt's own dialog.
QString TPCFrame::chooseFile(const FileDialogSpec& spec, const QString& remembered) {
  const QString start = remembered.isEmpty() ? exeFolder_ : remembered;
  return dialogs_ ? dialogs_(spec, this, start) : QtFileDialogs::Run(spec, this, start);
}

void TPCFrame::SaveButtonXMLClick() {
  // The dialog waits in an event loop: the frame may be let go meanwhile.
  QPointer<TPCFrame> self(this);
  const QString file = chooseFile(XmlExportDialog(), XmlFileName);
  // self has to be tested before any member is used: if the frame was deleted during the dialog,
  // XmlFileName and item() no longer exist. An empty name means the dialog was cancelled and keeps
  // the remembered name.
  if (!self || file.isEmpty()) return;
  // Remembered before the export runs, so the next dialog starts at this file even when writing it
  // failed.
  XmlFileName = file;
  if (auto* pc = dynamic_cast<TPC*>(item())) pc->ExportXml(file);
}

// Works like the XML button, with the same test after the dialog, but remembers its file name
// separately so that each dialog returns to its own file.
void TPCFrame::SaveButtonINIClick() {
  QPointer<TPCFrame> self(this);
  const QString file = chooseFile(IniExportDialog(), IniFileName);
  if (!self || file.isEmpty()) return;
  IniFileName = file;
  if (auto* pc = dynamic_cast<TPC*>(item())) pc->ExportIni(file);
}
