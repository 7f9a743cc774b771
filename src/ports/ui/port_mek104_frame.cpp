/*
 * Edits a TPortMEK104: showFrom fills the widgets, readInto writes them back, and both hand the
 * common top part to the base frame first. Timers are seconds on screen and 16-bit milliseconds in
 * the record, so readInto may refuse a value and reports the refusals together at its end. The ТИ
 * interval has a second, immediate path: EditTimeTIChange stores it in the port on a change and
 * recomputes the period label. The showing_ flag closes that path while showFrom is filling the
 * widgets.
 */
#include "ports/ui/port_mek104_frame.h"

#include "model/boxes.h"
#include "model/context.h"
#include "ports/port_mek104.h"
#include "ports/ui/iec_widgets.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Each entry carries its number as item data, independent of its position: the third choice of
// ComboBoxTI has index 2 but carries 16.
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (const auto& [text, value] : items) box->addItem(QString::fromUtf8(text), value);
  box->setCurrentIndex(0);
  return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

const BoardPortFrameKind TMEK104Frame::Kind{
    "TMEK104Frame", 34, "Порт связи с ПУ по протоколу  МЭК 870-5-104  (связь по сети RS-232/485)",
    "Экспортировать список параметров", false};

TMEK104Frame::TMEK104Frame(QWidget* parent, TPortMEK104& port, QString exeFolder, SaveDialogRunner dialogs)
    : TBoardPortFrame(parent, port, Kind, std::move(exeFolder), std::move(dialogs)) {
  auto* form = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  ComboBoxTS = combo(this, "ComboBoxTS",
                     {{"ASDU 1  (ТС без метки времени)", 1}, {"ASDU 30  (ТС с меткой времени 7 байт)", 30}});
  ComboBoxTI = combo(this, "ComboBoxTI",
                     {{"Выдавать по 1 параметру", 1},
                      {"Выдавать по 8 параметров", 8},
                      {"Выдавать по 16 параметров", 16},
                      {"Выдавать по 24 параметра", 24}});
  ComboBoxTII = combo(this, "ComboBoxTII",
                      {{"Выдавать по 1 параметру", 1}, {"Выдавать по 4 параметра", 4}, {"Выдавать по 8 параметров", 8}});
  form->addRow(QStringLiteral("ТС"), ComboBoxTS);
  form->addRow(QStringLiteral("ТИ, ТС"), ComboBoxTI);
  form->addRow(QStringLiteral("ТИИ"), ComboBoxTII);

  EditTimeTI = MakeSpinEdit(this, "EditTimeTI", 0, TPortMEK104::MaxTiInterval);
  EditTimeTI->SetClampTyped(false);
  // The seconds the record cannot hold are refused when the frame is read back.
  Time1Edit = MakeSpinEdit(this, "Time1Edit", 0, 60000);
  Time2Edit = MakeSpinEdit(this, "Time2Edit", 0, 60000);
  Time3Edit = MakeSpinEdit(this, "Time3Edit", 0, 60000);
  MaxKEdit = MakeSpinEdit(this, "MaxKEdit", 0, TPortMEK104::MaxWindow);
  MaxWEdit = MakeSpinEdit(this, "MaxWEdit", 0, TPortMEK104::MaxWindow);
  auto row = [&](const char* text, QWidget* field) {
    // A caption too long for the row puts its field under it (the form wraps).
    form->addRow(new QLabel(QString::fromUtf8(text), this), field);
  };
  row("Интервал выдачи ТИ, мс", EditTimeTI);
  row("Время ожидания подтверждения после передачи T1, с", Time1Edit);
  row("Таймаут перед передачей подтверждения T2, с", Time2Edit);
  row("Таймаут передачи тестовых кадров T3, с", Time3Edit);
  row("Максимальное число переданных без подтверждения кадров K", MaxKEdit);
  row("Максимальное число принятых кадров до выдачи подтверждения W", MaxWEdit);
  CheckCRC = check(this, "CheckCRC", "Дополнительная контрольная сумма");
  FileEnableBox = check(this, "FileEnableBox", "Разрешить запись файлов");
  form->addRow(CheckCRC);
  form->addRow(FileEnableBox);
  PeriodTILabel = new QLabel(this);
  PeriodTILabel->setObjectName(QStringLiteral("PeriodTILabel"));
  form->addRow(QStringLiteral("Период обновления"), PeriodTILabel);
  Body()->addLayout(form);
  Body()->addStretch();

  // Connected once the form is complete, because the handler reads EditTimeTI and writes to
  // PeriodTILabel.
  connect(EditTimeTI, &QSpinBox::valueChanged, this, [this] { EditTimeTIChange(); });
  connect(ComboBoxTII, &QComboBox::currentIndexChanged, this, [this] { EditTimeTIChange(); });
}

void TMEK104Frame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortMEK104*>(&item);
  if (!p) return;
  // Setting the widgets below fires their change signals. While the flag is set EditTimeTIChange
  // returns at once, so a half-filled form does not write an interval into the port.
  showing_ = true;
  showTop(*p);
  SelectComboValue(ComboBoxTS, p->TsAsduType);
  SelectComboValue(ComboBoxTI, p->TiTsPerMessage);
  SelectComboValue(ComboBoxTII, p->TiiPerMessage);
  EditTimeTI->ShowStored(p->TiInterval);
  // Integer division drops the part of a second: 1500 ms is shown as 1. readInto compares with the
  // same quotient, so showing and reading back an untouched timer does not cut it to 1000 ms.
  Time1Edit->ShowStored(p->T1 / 1000);
  Time2Edit->ShowStored(p->T2 / 1000);
  Time3Edit->ShowStored(p->T3 / 1000);
  MaxKEdit->ShowStored(p->K);
  MaxWEdit->ShowStored(p->W);
  // The box can tell zero from nonzero only, so readInto hands the old value to TakeBackChecked
  // together with the box.
  CheckCRC->setChecked(p->ExtraCrc != 0);
  FileEnableBox->setChecked(p->Flags.FileWriteAllowed());
  showing_ = false;
  // The calls made during the fill were ignored, so the period label is brought up to date here,
  // after the flag is down.
  EditTimeTIChange();
}

void TMEK104Frame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortMEK104*>(&item);
  if (!p) return;
  readTop(*p);
  p->TsAsduType = uint8_t(ComboValue(ComboBoxTS));
  p->TiTsPerMessage = uint8_t(ComboValue(ComboBoxTI));
  p->TiiPerMessage = uint8_t(ComboValue(ComboBoxTII));
  p->TiInterval = uint16_t(EditTimeTI->value());
  // Milliseconds in 16 bits: seconds that do not fit are refused, the timer
  // keeps its value and the edit shows it again.
  struct Timer {
    const char* name;
    TSpinEdit* edit;
    // A reference to the port's own field: assigning through the table changes the record, and the
    // const on the array does not prevent that.
    uint16_t& ms;
  };
  const Timer timers[] = {{"T1", Time1Edit, p->T1}, {"T2", Time2Edit, p->T2}, {"T3", Time3Edit, p->T3}};
  QStringList refused;
  for (const Timer& t : timers) {
    // With 1500 ms stored and 1 in the edit, 1 equals 1500 / 1000 and nothing is written. With 70
    // typed the record would need 70000 ms, more than the 65535 a uint16_t holds, so the timer is
    // added to the refused list and its edit goes back to the stored seconds.
    const int seconds = t.edit->value();
    // Unchanged: the stored milliseconds stay, also a part of a second.
    if (seconds == t.ms / 1000 || TPortMEK104::SetTimerSeconds(t.ms, seconds)) continue;
    refused << QStringLiteral("%1 = %2 с, оставлено %3 с").arg(QLatin1String(t.name)).arg(seconds).arg(t.ms / 1000);
    t.edit->ShowStored(t.ms / 1000);
  }
  p->K = uint8_t(MaxKEdit->value());
  p->W = uint8_t(MaxWEdit->value());
  p->ExtraCrc = TakeBackChecked(CheckCRC, p->ExtraCrc);
  // The arguments are file writing, commands and time synchronisation, in that order. This form
  // has a box for the first one only and passes nullopt for the other two.
  p->Flags.SetFromBoxes(FileEnableBox->isChecked(), std::nullopt, std::nullopt);
  // The message waits until the remaining fields are stored, so a single box names all refused
  // timers and the record is already complete when it opens.
  if (!refused.isEmpty())
    p->ctx().boxes.ShowError(QStringLiteral("Таймауты T1, T2, T3 не более %1 с:\r\n").arg(TPortMEK104::MaxTimerSeconds) +
                             refused.join(QStringLiteral("\r\n")));
}

// Runs when the interval or ComboBoxTII changes and once at the end of showFrom. The interval is
// stored first because PeriodText below takes it from the port, not from the edit.
void TMEK104Frame::EditTimeTIChange() {
  auto* p = dynamic_cast<TPortMEK104*>(item());
  if (!p || showing_) return;
  p->TiInterval = uint16_t(EditTimeTI->value());
  const TPortMEK104::TiCounts counts = p->CountTi();
  // The text parts its lines with CR; the label breaks at LF.
  QString text = TPortMEK104::PeriodText(p->TiInterval, counts);
  PeriodTILabel->setText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
  // The palette is copied, changed in one role and set back, which leaves the label's other
  // colours alone. Black is set explicitly so that the red of an earlier warning goes away once
  // the counts are in order.
  QPalette palette = PeriodTILabel->palette();
  palette.setColor(QPalette::WindowText, TPortMEK104::PeriodWarns(counts) ? Qt::red : Qt::black);
  PeriodTILabel->setPalette(palette);
}

void TMEK104Frame::exportTo(TIecPort& port, const QString& file) {
  // A port of another type is passed over and no file is written by this call.
  if (auto* p = dynamic_cast<TPortMEK104*>(&port)) p->ExportParamList(file);
}
