/*
 * Moves the settings of the I/O modules between their objects and the edit widgets, with showFrom
 * filling the widgets and readInto storing them. The two switching modules share one class, which
 * takes its frame name and mode captions from the module's Design(). There a click on a mode
 * stores the whole frame and rebuilds the module at once. The port's frame adds just one step to
 * the shared board choice.
 */
#include "devices/ui/module_frames.h"

#include <QLabel>
#include <QVBoxLayout>

// --- ТАВ-24 -----------------------------------------------------------------------

TTAV24Frame::TTAV24Frame(QWidget* parent, TTAV24& module)
    : TDeviceFrame(parent, "TTAV24Frame", 40, "Модуль дискретных сигналов ТАВ-24", module) {
  addAddressRow(QStringLiteral("Адрес"), 255);
  // The top of 65500 stays under the 65535 of the 16-bit field, so the cast in readInto loses
  // nothing.
  SpinEditWait = addSpin(QStringLiteral("Время ожидания ответа, мс"), "SpinEditWait", 1, 65500);
  RepeatEdit = addSpin(QStringLiteral("Число попыток обмена"), "RepeatEdit", 2, 99);
  SpinEditTimeOBD = addSpin(QStringLiteral("Период контрольного опроса, мин"), "SpinEditTimeOBD", 0, 60000);
  TimeTSEdit = addSpin(QStringLiteral(" Время антидребезга ТС, мс"), "TimeTSEdit", 0, 60000);
  addProtocolRow();
  TypeOfPort = new TRadioGroup(this, "TypeOfPort", QStringLiteral(" Режим обработки каналов ТС "),
                               {QStringLiteral("однопозиционные ТС"), QStringLiteral("двухпозиционные ТС")});
  body()->addWidget(TypeOfPort, 0, Qt::AlignLeft);
  body()->addStretch();
}

void TTAV24Frame::showFrom(TItem& item) {
  auto* m = dynamic_cast<TTAV24*>(&item);
  if (!m) return;
  showing_ = true;
  showAddress(*m);
  SpinEditWait->ShowStored(m->ReplyTime);
  RepeatEdit->ShowStored(m->Attempts);
  // The period is stored in finer units and shown in whole minutes; the division drops any
  // remainder.
  SpinEditTimeOBD->ShowStored(int(m->ControlPollPeriod / TTAV24::MinutesMs));
  TimeTSEdit->ShowStored(m->AntibounceTime);
  TypeOfPort->setItemIndex(m->TSMode);
  showing_ = false;
}

// An item of another type is left untouched. The address is not among the fields stored here,
// although showFrom shows it.
void TTAV24Frame::readInto(TItem& item) {
  auto* m = dynamic_cast<TTAV24*>(&item);
  if (!m) return;
  m->Attempts = uint8_t(RepeatEdit->value());
  m->ReplyTime = uint16_t(SpinEditWait->value());
  // TakeBack is given the stored period as well as the unit, because the edit no longer has the
  // remainder that showFrom divided off.
  m->ControlPollPeriod = TakeBack(SpinEditTimeOBD, m->ControlPollPeriod, TTAV24::MinutesMs);
  m->AntibounceTime = uint16_t(TimeTSEdit->value());
  // With no button chosen the index is negative, and the cast would turn -1 into mode 255; the
  // stored mode is kept instead.
  if (TypeOfPort->itemIndex() >= 0) m->TSMode = uint8_t(TypeOfPort->itemIndex());
}

// --- ЛУР-12 and НЕК-24 ----------------------------------------------------------------

TSwitchingModuleFrame::TSwitchingModuleFrame(QWidget* parent, TSwitchingModule& module, const char* title,
                                             int helpContext)
    : TDeviceFrame(parent, module.Design().FrameClass, helpContext, title, module) {
  addAddressRow(QStringLiteral("Адрес"), 255);
  SpinEditWait = addSpin(QStringLiteral("Время ожидания ответа, мс"), "SpinEditWait", 1, 65500);
  RepeatEdit = addSpin(QStringLiteral("Число попыток обмена"), "RepeatEdit", 2, 99);
  TimeTUEdit = MakeSpinEdit(this, "TimeTUEdit", 100, 60000, 100);
  // This row is added by hand so that addRow can also hand back its caption label.
  addRow(QStringLiteral("Время выдачи ТУ, мс"), TimeTUEdit, &TimeTULabel);
  TimeTULabel->setObjectName(QStringLiteral("TimeTULabel"));
  addProtocolRow();
  QStringList modes;
  // The order of the captions matters: the button index is stored as ModuleMode unchanged, so the
  // first caption stands for mode 0.
  for (const char* caption : module.Design().ModeCaptions) modes << QString::fromUtf8(caption);
  TypeOfPort = new TRadioGroup(this, "TypeOfPort", QStringLiteral(" Режим работы модуля "), modes);
  body()->addWidget(TypeOfPort, 0, Qt::AlignLeft);
  body()->addStretch();
  connect(TypeOfPort, &TRadioGroup::clicked, this, &TSwitchingModuleFrame::TypeOfPortClick);
}

void TSwitchingModuleFrame::showFrom(TItem& item) {
  auto* m = dynamic_cast<TSwitchingModule*>(&item);
  if (!m) return;
  showing_ = true;
  showAddress(*m);
  SpinEditWait->ShowStored(m->ReplyTime);
  RepeatEdit->ShowStored(m->Attempts);
  TimeTUEdit->ShowStored(m->TUOutputTime);
  TypeOfPort->setItemIndex(m->ModuleMode);
  // Sets the same state as a click on the mode does, so a module opened in output mode starts with
  // the time edit disabled.
  TimeTUEdit->setEnabled(m->ModuleMode != TSwitchingModule::OutputMode);
  showing_ = false;
}

void TSwitchingModuleFrame::readInto(TItem& item) {
  auto* m = dynamic_cast<TSwitchingModule*>(&item);
  if (!m) return;
  m->Attempts = uint8_t(RepeatEdit->value());
  m->ReplyTime = uint16_t(SpinEditWait->value());
  m->TUOutputTime = uint16_t(TimeTUEdit->value());
  if (TypeOfPort->itemIndex() >= 0) m->ModuleMode = uint8_t(TypeOfPort->itemIndex());
}

// Does nothing while showFrom fills the frame. Otherwise readInto must come before Rebuild, which
// would else work from the old mode; it also stores the other edits of the frame, not just the
// mode.
void TSwitchingModuleFrame::TypeOfPortClick(int index) {
  TSwitchingModule* m = module();
  if (showing_ || !m) return;
  readInto(*m);
  m->Rebuild();
  TimeTUEdit->setEnabled(index != TSwitchingModule::OutputMode);
}

TLUR12Frame::TLUR12Frame(QWidget* parent, TLUR12& module)
    : TSwitchingModuleFrame(parent, module, "Модуль релейной коммутации ЛУР-12", 41) {}

TNEK24Frame::TNEK24Frame(QWidget* parent, TNEK24& module)
    : TSwitchingModuleFrame(parent, module, "Модуль дискретной коммутации НЕК-24", 63) {}

// --- the port -----------------------------------------------------------------------

const PollingPortFrameKind TPortOrbaFrame::Kind{"TPortOrbaFrame", 39,
                                                "Порт опроса модулей ввода-вывода по протоколу МЭК 870-5-101 ",
                                                "Количество подключенных модулей = %1", true};

// The shared step comes first because it links the port to the chosen board; BoardChosen before it
// would still find the former link. It is also called for index 0, when no board is chosen.
void TPortOrbaFrame::BlockBoxChange(int index) {
  TPollingPortFrame::BlockBoxChange(index);
  if (auto* p = dynamic_cast<TPortOrba*>(item())) p->BoardChosen();
}
