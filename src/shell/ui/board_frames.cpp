#include "shell/ui/board_frames.h"

#include "model/tree.h"
#include "shell/dido.h"
#include "shell/rs232.h"
#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(QWidget* parent, const QString& text, const QString& name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QComboBox* listBox(QWidget* parent, const char* name, const QStringList& entries) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(entries);
  return box;
}

// Selects the entry with this text; a value the list does not offer is added
// as an entry of its own, so that it is shown and read back unchanged.
void selectOrAdd(QComboBox* box, const QString& text) {
  int i = box->findText(text);
  if (i < 0) {
    box->addItem(text);
    // addItem appends, so the new entry is the last one; leaving i at -1 would clear the selection
    // instead.
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

}  // namespace

// --- TRS232Frame -------------------------------------------------------------------

TRS232Frame::TRS232Frame(QWidget* parent, TRS232& rs)
    : TEditorFrame(parent, QStringLiteral("TRS232Frame"), 4, &rs) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading(this, QStringLiteral("Интерфейс RS-232 / RS-485"), QStringLiteral("Label1")));
  auto* form = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  layout->addLayout(form);

  auto label = [&](const QString& text, const char* name) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };

  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  AddrEdit->setReadOnly(true);
  form->addRow(label(QStringLiteral("Номер COM порта"), "AddrLabel"), AddrEdit);

  InterfaceBox = listBox(this, "InterfaceBox", {QStringLiteral("RS-232"), QStringLiteral("RS-485")});
  form->addRow(label(QStringLiteral("Интерфейс"), "InterfaceLabel"), InterfaceBox);

  QStringList speeds;
  for (uint32_t s : TRS232::Speeds()) speeds << QString::number(s);
  SpeedBox = listBox(this, "SpeedBox", speeds);
  form->addRow(label(QStringLiteral("Скорость"), "SpeedLabel"), SpeedBox);

  ParityBox = listBox(this, "ParityBox",
                      {QStringLiteral("НЕТ"), QStringLiteral("НЕЧЕТ"), QStringLiteral("ЧЁТ"), QStringLiteral("МАРКЕР"),
                       QStringLiteral("ПРОБЕЛ")});
  form->addRow(label(QStringLiteral("Чётность"), "ParityLabel"), ParityBox);

  StopBitsBox = listBox(this, "StopBitsBox", {QStringLiteral("1"), QStringLiteral("2")});
  form->addRow(label(QStringLiteral("Стоповых бит"), "StopBitsLabel"), StopBitsBox);

  GapTimeEdit = MakeSpinEdit(this, "GapTimeEdit", 2, 255);
  form->addRow(label(QStringLiteral("Выдержка приёма, мс"), "GapTimeLabel"), GapTimeEdit);

  StartTimeEdit = MakeSpinEdit(this, "StartTimeEdit", 0, 99);
  StartTimeLabel = label(QStringLiteral("Длительность разгона, мс"), "StartTimeLabel");
  form->addRow(StartTimeLabel, StartTimeEdit);

  StopTimeEdit = MakeSpinEdit(this, "StopTimeEdit", 0, 99);
  StopTimeLabel = label(QStringLiteral("Задержка выключения, мс"), "StopTimeLabel");
  form->addRow(StopTimeLabel, StopTimeEdit);

  PortTcpEdit = MakeSpinEdit(this, "PortTcpEdit", 0, 65535);
  PortTcpLabel = label(QStringLiteral("Порт ТСР"), "PortTcpLabel");
  form->addRow(PortTcpLabel, PortTcpEdit);

  auto* usedRow = new QHBoxLayout;
  usedRow->addWidget(label(QStringLiteral("Задействован"), "UsedCaption"));
  UsedLabel = label(QStringLiteral("Нет"), "UsedLabel");
  usedRow->addWidget(UsedLabel, 1);
  SpeedButton1 = new QPushButton(QStringLiteral("Настроить"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  usedRow->addWidget(SpeedButton1);
  layout->addLayout(usedRow);
  layout->addStretch();

  connect(InterfaceBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!showing_) InterfaceBoxChange();
  });
  for (QComboBox* box : {SpeedBox, ParityBox, StopBitsBox})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (!showing_) SpeedBoxChange();
    });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    if (TRS232* b = board()) b->GotoLink();
  });
}

// Looks the board up from the current item at each call; the result is nullptr when the item is of
// another class, which the handlers check.
TRS232* TRS232Frame::board() const { return dynamic_cast<TRS232*>(item()); }

void TRS232Frame::showFrom(TItem& item) {
  auto* b = dynamic_cast<TRS232*>(&item);
  if (!b) return;
  // Without this flag, filling the boxes would run SpeedBoxChange and propose timings in the
  // middle of loading.
  showing_ = true;
  AddrEdit->setText(b->SlotChannelText());
  selectOrAdd(SpeedBox, QString::number(b->Baud));
  // A value beyond the list selects nothing. With five parity entries a stored 7 gives index -1,
  // and readInto then skips the field, so the board keeps its 7.
  ParityBox->setCurrentIndex(b->Parity < ParityBox->count() ? b->Parity : -1);
  StopBitsBox->setCurrentIndex(b->StopBits < StopBitsBox->count() ? b->StopBits : -1);
  InterfaceBox->setCurrentIndex(b->Interface < InterfaceBox->count() ? b->Interface : -1);
  GapTimeEdit->ShowStored(b->GapTime);
  StartTimeEdit->ShowStored(b->StartTime);
  StopTimeEdit->ShowStored(b->StopTime);
  PortTcpEdit->ShowStored(b->TcpPort);
  showing_ = false;
  // Called by hand after the flag is cleared, since the signal was suppressed above; otherwise the
  // RS-485 fields would keep the enabled state of the previous contents.
  InterfaceBoxChange();
  // The port's name comes from its tree node; a board without a linked port, or a port without a
  // node, shows as not in use.
  const TreeNode* used = b->LinkedPort ? FindNode(b->LinkedPort) : nullptr;
  UsedLabel->setText(used ? used->text() : QStringLiteral("Нет"));
}

void TRS232Frame::InterfaceBoxChange() {
  TRS232* b = board();
  if (!b) return;
  if (InterfaceBox->currentIndex() >= 0) b->SetInterface(uint8_t(InterfaceBox->currentIndex()));
  // Judged by the board, not the box, so with nothing selected the stored interface still decides.
  // Value 1 is the RS-485 entry, the only one for which the run-up, switch-off and TCP port fields
  // are enabled.
  const bool rs485 = b->Interface == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{StartTimeLabel, StartTimeEdit, StopTimeLabel, StopTimeEdit,
                                                    PortTcpLabel, PortTcpEdit})
    w->setEnabled(rs485);
}

void TRS232Frame::SpeedBoxChange() {
  if (!board()) return;
  bool ok = false;
  const uint32_t speed = SpeedBox->currentText().toUInt(&ok);
  // A text that is no number, or a speed of zero, leaves the present timings alone.
  if (!ok || speed == 0) return;
  // Any parity entry after the first counts as parity, and index 1 of the stop bits means two.
  // Parity entry 3 with stop bits entry 0 thus asks for timings with parity and one stop bit. The
  // switch-off delay is not part of the proposal.
  const auto t = TRS232::ProposeTiming(speed, ParityBox->currentIndex() > 0, StopBitsBox->currentIndex() == 1);
  StartTimeEdit->setValue(t.startTime);
  GapTimeEdit->setValue(t.gapTime);
}

// Writes back only what the boxes can express: an empty selection or an unusable speed leaves the
// board's value as it was. The spin fields are read even when disabled, so the RS-485 values
// survive a switch to RS-232.
void TRS232Frame::readInto(TItem& item) {
  auto* b = dynamic_cast<TRS232*>(&item);
  if (!b) return;
  bool ok = false;
  const uint32_t speed = SpeedBox->currentText().toUInt(&ok);
  if (ok && speed > 0) b->Baud = speed;
  if (ParityBox->currentIndex() >= 0) b->Parity = uint8_t(ParityBox->currentIndex());
  if (InterfaceBox->currentIndex() >= 0) b->Interface = uint8_t(InterfaceBox->currentIndex());
  if (StopBitsBox->currentIndex() >= 0) b->StopBits = uint8_t(StopBitsBox->currentIndex());
  b->GapTime = uint8_t(GapTimeEdit->value());
  b->StartTime = uint8_t(StartTimeEdit->value());
  b->StopTime = uint8_t(StopTimeEdit->value());
  b->TcpPort = uint16_t(PortTcpEdit->value());
}

// --- TFrameDI / TFrameDO ---------------------------------------------------------------

TFrameDI::TFrameDI(QWidget* parent, TDI& board) : TEditorFrame(parent, QStringLiteral("TFrameDI"), 7, &board) {
  auto* layout = new QVBoxLayout(this);
  NameLabel = heading(this, QStringLiteral("Узел ввода сигнализации"), QStringLiteral("NameLabel"));
  layout->addWidget(NameLabel);
  auto* row = new QHBoxLayout;
  GroupLabel1 = new QLabel(QStringLiteral("Время антидребезга, мс"), this);
  GroupLabel1->setObjectName(QStringLiteral("GroupLabel1"));
  QStringList entries;
  for (uint16_t d : TDI::Debounces()) entries << QString::number(d);
  // A drop-down list: only a chosen entry has a defined value.
  TimeBox = listBox(this, "TimeBox", entries);
  row->addWidget(GroupLabel1);
  row->addWidget(TimeBox);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();
}

void TFrameDI::showFrom(TItem& item) {
  // A debounce time missing from the offered list gets an entry of its own, so opening and leaving
  // the frame does not alter it.
  if (auto* b = dynamic_cast<TDI*>(&item)) selectOrAdd(TimeBox, QString::number(b->Setting));
}

void TFrameDI::readInto(TItem& item) {
  auto* b = dynamic_cast<TDI*>(&item);
  if (!b || TimeBox->currentIndex() < 0) return;
  bool ok = false;
  const uint32_t v = TimeBox->currentText().toUInt(&ok);
  // The range check precedes the cast because a 16-bit setting would wrap: 70000 would be stored
  // as 4464.
  if (ok && v <= 0xFFFF) b->Setting = uint16_t(v);
}

TFrameDO::TFrameDO(QWidget* parent, TDO& board) : TEditorFrame(parent, QStringLiteral("TFrameDO"), 7, &board) {
  auto* layout = new QVBoxLayout(this);
  NameLabel = heading(this, QStringLiteral("Узел выдачи управления"), QStringLiteral("NameLabel"));
  layout->addWidget(NameLabel);
  auto* row = new QHBoxLayout;
  TimeTULabel = new QLabel(QStringLiteral("Время выдачи ТУ, мс"), this);
  TimeTULabel->setObjectName(QStringLiteral("TimeTULabel"));
  // The upper limit of 60000 stays below 65535, so readInto can cast the value to the 16-bit
  // setting without loss.
  TimeTUEdit = MakeSpinEdit(this, "TimeTUEdit", 100, 60000, 100);
  row->addWidget(TimeTULabel);
  row->addWidget(TimeTUEdit);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();
}

void TFrameDO::showFrom(TItem& item) {
  if (auto* b = dynamic_cast<TDO*>(&item)) TimeTUEdit->ShowStored(b->Setting);
}

void TFrameDO::readInto(TItem& item) {
  if (auto* b = dynamic_cast<TDO*>(&item)) b->Setting = uint16_t(TimeTUEdit->value());
}
