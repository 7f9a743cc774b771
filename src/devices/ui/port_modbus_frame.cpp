/*
 * Adds the MODBUS timing settings to the shared polling port frame, once for the RTU port and once
 * for the TCP port, which has no board. Each showFrom lets the base class fill the shared part and
 * then its own rows; each readInto stores those rows only. Reply times stay in milliseconds, while
 * longer times are edited in seconds or minutes and converted both ways.
 */
#include "devices/ui/port_modbus_frame.h"

#include "devices/port_modbus.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

}  // namespace

// --- TPortRTUFrame ---------------------------------------------------------------

const PollingPortFrameKind TPortRTUFrame::Kind{"TPortRTUFrame", 1, "Порт опроса устройств по протоколу MODBUS-RTU",
                                               "Количество подключенных устройств = %1", true};

TPortRTUFrame::TPortRTUFrame(QWidget* parent, TPortMODBUS& port) : TPollingPortFrame(parent, port, Kind) {
  // Goes from 100 to 2000 in steps of 100, well within the 16-bit field that readInto casts to.
  SpinEditWait = MakeSpinEdit(this, "SpinEditWait", 100, 2000, 100);
  SpinEditTimeSet = MakeSpinEdit(this, "SpinEditTimeSet", 0, 60000);
  OwnFields()->addRow(QStringLiteral("Время ожидания ответа, мс"), SpinEditWait);
  OwnFields()->addRow(QStringLiteral("Период синхронизации времени, мин"), SpinEditTimeSet);
}

void TPortRTUFrame::showFrom(TItem& item) {
  TPollingPortFrame::showFrom(item);
  auto* p = dynamic_cast<TPortMODBUS*>(&item);
  if (!p) return;
  SpinEditWait->ShowStored(p->ReplyTime);
  // Only whole minutes are shown; a remainder below one minute is dropped from the edit, not from
  // the port.
  SpinEditTimeSet->ShowStored(int(p->TimeSyncPeriod / MinuteMs));
}

// The port number and the board are not stored here, since the shared frame passes them on as they
// are changed.
void TPortRTUFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortMODBUS*>(&item);
  if (!p) return;
  p->ReplyTime = uint16_t(SpinEditWait->value());
  // The old period goes in along with the edit, as the edit alone holds whole minutes and can't
  // give back a remainder.
  p->TimeSyncPeriod = TakeBack(SpinEditTimeSet, p->TimeSyncPeriod, MinuteMs);
}

// --- TPortRTUTCPFrame ------------------------------------------------------------

const PollingPortFrameKind TPortRTUTCPFrame::Kind{"TPortRTUTCPFrame", 44,
                                                  "Порт опроса устройств по протоколу MODBUS-TCP",
                                                  "Количество подключенных устройств = %1", false};

TPortRTUTCPFrame::TPortRTUTCPFrame(QWidget* parent, TPortRTUTCP& port) : TPollingPortFrame(parent, port, Kind) {
  auto* network = new QGroupBox(QStringLiteral("Порт связи"), this);
  auto* n = new QVBoxLayout(network);
  CheckBox1 = new QCheckBox(QStringLiteral("Сеть 1"), network);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  // Ticked and disabled for good: neither showFrom nor readInto touches this box, so it displays a
  // fixed choice and stores nothing.
  CheckBox1->setChecked(true);
  CheckBox1->setEnabled(false);
  n->addWidget(CheckBox1);
  OwnFields()->addRow(network);
  SpinEditAsk = MakeSpinEdit(this, "SpinEditAsk", 10, 1000);
  SpinEditWait = MakeSpinEdit(this, "SpinEditWait", 100, 2000, 100);
  // 16-bit milliseconds hold at most 65 whole seconds.
  ConnectEdit = MakeSpinEdit(this, "ConnectEdit", 0, TPortRTUTCP::MaxConnectSeconds);
  // Has the same limit as the connection time, because it is also cast to 16-bit milliseconds.
  ReconnectEdit = MakeSpinEdit(this, "ReconnectEdit", 0, TPortRTUTCP::MaxConnectSeconds);
  SpinEditTimeSet = MakeSpinEdit(this, "SpinEditTimeSet", 0, 60000);
  OwnFields()->addRow(QStringLiteral("Период опроса RTU, мс"), SpinEditAsk);
  OwnFields()->addRow(QStringLiteral("Время ожидания ответа, мс"), SpinEditWait);
  OwnFields()->addRow(QStringLiteral("Время ожидания установки соединения, с"), ConnectEdit);
  OwnFields()->addRow(QStringLiteral("Интервал установки соединения, с"), ReconnectEdit);
  OwnFields()->addRow(QStringLiteral("Период синхронизации времени, мин"), SpinEditTimeSet);
}

void TPortRTUTCPFrame::showFrom(TItem& item) {
  TPollingPortFrame::showFrom(item);
  auto* p = dynamic_cast<TPortRTUTCP*>(&item);
  if (!p) return;
  SpinEditAsk->ShowStored(p->PollPeriod);
  SpinEditWait->ShowStored(p->ReplyTime);
  // Milliseconds become whole seconds by integer division: a stored 2500 is shown as 2, and
  // anything under 1000 as 0.
  ConnectEdit->ShowStored(p->ConnectTime / 1000);
  ReconnectEdit->ShowStored(p->ReconnectTime / 1000);
  SpinEditTimeSet->ShowStored(int(p->TimeSyncPeriod / MinuteMs));
}

void TPortRTUTCPFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortRTUTCP*>(&item);
  if (!p) return;
  p->PollPeriod = uint16_t(SpinEditAsk->value());
  p->ReplyTime = uint16_t(SpinEditWait->value());
  // The seconds limit set in the constructor protects this cast: 65 s is 65000 and fits, while 66
  // s would be 66000 and wrap to 464.
  p->ConnectTime = uint16_t(TakeBack(ConnectEdit, p->ConnectTime, 1000));
  p->ReconnectTime = uint16_t(TakeBack(ReconnectEdit, p->ReconnectTime, 1000));
  p->TimeSyncPeriod = TakeBack(SpinEditTimeSet, p->TimeSyncPeriod, MinuteMs);
}
