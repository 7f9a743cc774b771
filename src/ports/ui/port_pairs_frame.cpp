/*
 * Edits ports whose records each pair an off signal with an on signal. TPairFrame builds the
 * address, the count, the list and the two drop fields; TTS2Frame and TTU2Frame add their own
 * settings to its layouts and implement readRecord and showRecord. The port's ShownRecord is the
 * state they share: it names the record Panel2 stands for, and the widgets are read into it before
 * another one is chosen. A drop on a name field passes through the frame to the port, after which
 * the names are shown again.
 */
#include "ports/ui/port_pairs_frame.h"

#include "model/boxes.h"
#include "model/context.h"
#include "model/param.h"
#include "model/ui/addr_picker.h"
#include "model/ui/list_frames.h"
#include "shell/ui/spin_helpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

// --- the drop target ----------------------------------------------------------

TSignalDropEdit::TSignalDropEdit(TPairFrame& frame, int side, QWidget* parent)
    : QLineEdit(parent), frame_(frame), side_(side) {
  // Read-only keeps the user from typing a name that has no signal behind it. A read-only
  // QLineEdit would also turn drops away by itself, which is why the three drag handlers do their
  // own checks and do not call the base class.
  setReadOnly(true);
  setAcceptDrops(true);
}

// Two things must hold: the drag comes from a source that SignalDragSource recognises, and the
// frame shows a record that can receive the link. The move and drop handlers repeat the test, as
// the answer depends on the frame's current state.
void TSignalDropEdit::dragEnterEvent(QDragEnterEvent* e) {
  if (SignalDragSource(e) && frame_.NameOffDragOver())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TSignalDropEdit::dragMoveEvent(QDragMoveEvent* e) {
  if (SignalDragSource(e) && frame_.NameOffDragOver())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TSignalDropEdit::dropEvent(QDropEvent* e) {
  if (!SignalDragSource(e) || !frame_.NameOffDragOver()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // side_ is the SideOff or SideOn given at construction and tells the frame which half of the
  // record to link.
  frame_.NameOffDragDrop(side_);
}

// --- the common frame -----------------------------------------------------------

TPairFrame::TPairFrame(QWidget* parent, TPortPairs& port, int helpContext, const PairFrameTexts& texts)
    : TEditorFrame(parent, port.FrameClass, helpContext, &port) {
  // A new frame shows no record until one is chosen.
  port.ShownRecord = nullptr;
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QString::fromUtf8(texts.heading), this);
  heading->setWordWrap(true);
  layout->addWidget(heading);

  // Short rows: the storage panel beside the frame is wide while a port of signals is shown.
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(QStringLiteral("Адрес порта"), this), 0, 0);
  AddrEdit = new QLineEdit(this);
  AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
  MakeAddrEdit(*this, AddrEdit);
  top->addWidget(AddrEdit, 0, 1);
  top->addWidget(new QLabel(QString::fromUtf8(texts.countCaption), this), 1, 0);
  CountEdit = MakeSpinEdit(this, "CountEdit", 0, TPortPairs::MaxPairs);
  CountEdit->setFixedWidth(TAddrEditForm::EditWidth());
  top->addWidget(CountEdit, 1, 1);
  CountButton = new QPushButton(QStringLiteral("Установить"), this);
  CountButton->setObjectName(QStringLiteral("CountButton"));
  top->addWidget(CountButton, 2, 1, Qt::AlignLeft);
  top->setColumnStretch(2, 1);
  layout->addLayout(top);

  // The list above the record's settings: beside a wide storage panel the
  // frame has no room for them side by side.
  auto* split = new QSplitter(Qt::Vertical, this);
  split->setChildrenCollapsible(false);
  auto* left = new QGroupBox(QStringLiteral("Список сигналов"), split);
  left->setMinimumWidth(80);
  auto* ll = new QVBoxLayout(left);
  ListBox = new QListWidget(left);
  ListBox->setObjectName(QString::fromLatin1(texts.listName));
  ll->addWidget(ListBox);
  auto* right = new QGroupBox(QStringLiteral("Настройка сигнала"), split);
  right->setMinimumWidth(100);
  auto* rl = new QVBoxLayout(right);
  Panel2 = new QWidget(right);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  // Stays hidden until ListBoxClick has shown a record; showFrom sets the visibility again from
  // ShownRecord.
  Panel2->hide();
  rl->addWidget(Panel2);
  rl->addStretch();
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  split->setSizes({150, 250});
  layout->addWidget(split, 1);

  auto* pl = new QVBoxLayout(Panel2);
  pl->setContentsMargins(0, 0, 0, 0);
  // Builds one side: caption, drop field and an empty layout under it. The edit and the layout
  // come back through references to the member pointers, so a derived constructor, which runs
  // after this one, can place its settings under the matching name field.
  auto side = [&](const char* caption, const char* name, int tag, TSignalDropEdit*& edit, QVBoxLayout*& box) {
    auto* label = new QLabel(QString::fromUtf8(caption), Panel2);
    label->setWordWrap(true);
    pl->addWidget(label);
    edit = new TSignalDropEdit(*this, tag, Panel2);
    edit->setObjectName(QString::fromLatin1(name));
    pl->addWidget(edit);
    box = new QVBoxLayout;
    pl->addLayout(box);
    pl->addSpacing(8);
  };
  side(texts.offCaption, "NameOff", SideOff, NameOff, OffBox);
  side(texts.onCaption, "NameOn", SideOn, NameOn, OnBox);
  // Lies between the two sides and the delete button. TTS2Frame puts the transition time here,
  // while TTU2Frame leaves it empty.
  RecordTail = new QVBoxLayout;
  pl->addLayout(RecordTail);
  SpeedButton1 = new QPushButton(QStringLiteral("Удалить сигнал"), Panel2);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  pl->addWidget(SpeedButton1, 0, Qt::AlignLeft);

  connect(CountButton, &QPushButton::clicked, this, &TPairFrame::CountButtonClick);
  // Choosing another entry with the mouse reaches ListBoxClick through this signal and again
  // through itemClicked. The second call reads the widgets into the same record and shows it once
  // more, so the result is the same.
  connect(ListBox, &QListWidget::currentRowChanged, this, &TPairFrame::ListBoxClick);
  // A click on the entry that is already current shows it too (a new frame has none shown).
  connect(ListBox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* entry) { ListBoxClick(ListBox->row(entry)); });
  connect(SpeedButton1, &QPushButton::clicked, this, &TPairFrame::SpeedButton1Click);
}

void TPairFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPortPairs*>(&item);
  if (!p) return;
  // This sets the number only; the list of records follows when CountButtonClick calls Rebuild.
  p->PairCount = uint16_t(CountEdit->value());
  // The settings in Panel2 belong to ShownRecord. While it is null they stand for no record and
  // are not read.
  if (p->ShownRecord) readRecord(*p->ShownRecord);
}

void TPairFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TPortPairs*>(&item);
  if (!p) return;
  AddrEdit->setText(QString::number(p->Number));
  CountEdit->setValue(p->PairCount);
  {
    // Without the blocker setCurrentRow would emit currentRowChanged, and ListBoxClick would read
    // and show a record in the middle of the refill. The inner braces end the blocking as soon as
    // the list is complete.
    const QSignalBlocker quiet(ListBox);
    ListBox->clear();
    for (const auto& r : p->Records) ListBox->addItem(r->Name);
    if (p->ShownRecord) ListBox->setCurrentRow(p->IndexOf(p->ShownRecord));
  }
  // The shown record's settings stay as edited: the storage shows the port
  // again on every rebuild, and only choosing an entry shows a record.
  Panel2->setVisible(p->ShownRecord != nullptr);
  // The names come from the linked signals and cannot be typed, so refreshing them overwrites no
  // edit.
  if (p->ShownRecord) showSideNames(*p->ShownRecord);
}

// An unlinked side gets an empty text, which also removes the name left by the record shown
// before.
void TPairFrame::showSideNames(const TPairRecord& r) {
  NameOff->setText(r.OffSignal ? r.OffSignal->Name : QString());
  NameOn->setText(r.OnSignal ? r.OnSignal->Name : QString());
}

void TPairFrame::CountButtonClick() {
  TPortPairs* p = port();
  if (!p) return;
  // The order matters: ReadFrame brings the typed count into the port, Rebuild works on the
  // records, and ShowFrame lists what came out. Until then a number typed into CountEdit has no
  // effect on the records.
  p->ReadFrame();
  p->Rebuild();
  p->ShowFrame();
}

void TPairFrame::ListBoxClick(int row) {
  TPortPairs* p = port();
  // Row -1 means that no entry is current. The upper bound keeps a row without a record behind it
  // from indexing past the end: with 3 records, rows 0 to 2 pass.
  if (!p || row < 0 || size_t(row) >= p->Records.size()) return;
  // The widgets still hold the edits of the old record, so they are read before ShownRecord moves
  // on. The other way round they would be written into the newly chosen record.
  if (p->ShownRecord) readRecord(*p->ShownRecord);
  // A borrowed pointer: Records keeps the ownership, so ShownRecord is usable only as long as that
  // record exists.
  p->ShownRecord = p->Records[size_t(row)].get();
  showSideNames(*p->ShownRecord);
  showRecord(*p->ShownRecord);
  Panel2->show();
}

bool TPairFrame::NameOffDragOver() const {
  const TPortPairs* p = port();
  return p && p->ShownRecord;
}

void TPairFrame::NameOffDragDrop(int side) {
  TPortPairs* p = port();
  // LinkShown does the linking in the port. The next line dereferences ShownRecord on the strength
  // of its true result.
  if (!p || !p->LinkShown(side)) return;
  showSideNames(*p->ShownRecord);
}

void TPairFrame::SpeedButton1Click() {
  TPortPairs* p = port();
  if (!p || !p->ShownRecord) return;
  TPairRecord* record = p->ShownRecord;
  // The question quotes the text the user sees in the list; the record's own name serves when the
  // list has no entry at that index.
  const QListWidgetItem* entry = ListBox->item(p->IndexOf(record));
  const QString text = entry ? entry->text() : record->Name;
  // Becomes null if the frame is destroyed while the question is open. The test after the question
  // must look at it first, because port() needs a living frame, and p is used only if port() still
  // returns it.
  QPointer<TPairFrame> self(this);
  if (p->ctx().boxes.AskYesNo(QStringLiteral("Удалить сигнал ") + text + QStringLiteral(" ?")) != mrOk) return;
  // The question ran events: the frame may have let go of the port, or the record have gone.
  if (!self || port() != p || p->IndexOf(record) < 0) return;
  // Hidden before the record goes away; ShownRecord then decides whether the panel returns when
  // the frame is shown again.
  Panel2->hide();
  // Taken from the edit and not from PairCount, so a typed count that has not been applied yet is
  // the one lowered. 5 becomes 4, and 0 stays 0 instead of turning negative.
  const int count = std::max(CountEdit->value() - 1, 0);
  CountEdit->setValue(count);
  p->DeleteRecord(record, count);
  p->ShowFrame();
}

// --- the two-position ТС frame ----------------------------------------------------

namespace {

const PairFrameTexts kTS2Texts{"Порт двухпозиционных телесигналов", "Количество ТС", "ListBoxTS2",
                               "ТС состояния Отключено", "ТС состояния Включено"};
const PairFrameTexts kTU2Texts{"Порт двухканальных телеуправлений", "Количество ТУ", "ListBoxTU2",
                               "ТУ команды Отключить", "ТУ команды Включить"};

QCheckBox* inverseBox(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(QStringLiteral("Инвертировать ТС"), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// The base constructor has run by now, so Panel2 and the three layouts exist and need only be
// filled.
TTS2Frame::TTS2Frame(QWidget* parent, TPortTS2& port) : TPairFrame(parent, port, 64, kTS2Texts) {
  InverseBoxOff = inverseBox(Panel2, "InverseBoxOff");
  OffBox->addWidget(InverseBoxOff);
  InverseBoxOn = inverseBox(Panel2, "InverseBoxOn");
  OnBox->addWidget(InverseBoxOn);
  auto* caption = new QLabel(QStringLiteral("Время  переходого состояния, мс"), Panel2);
  caption->setWordWrap(true);
  RecordTail->addWidget(caption);
  TimeDelayEdit = MakeSpinEdit(Panel2, "TimeDelayEdit", 0, 65535);
  RecordTail->addWidget(TimeDelayEdit, 0, Qt::AlignLeft);
}

void TTS2Frame::readRecord(TPairRecord& r) {
  // The cast is unchecked and rests on a TPortTS2, the only port type the constructor takes,
  // holding TTS2 records.
  auto& t = static_cast<TTS2&>(r);
  t.OffInverse = TakeBackChecked(InverseBoxOff, t.OffInverse);
  t.OnInverse = TakeBackChecked(InverseBoxOn, t.OnInverse);
  // The edit's range of 0 to 65535 is exactly that of uint16_t, so the conversion loses nothing.
  t.TransitionTime = uint16_t(TimeDelayEdit->value());
}

void TTS2Frame::showRecord(const TPairRecord& r) {
  const auto& t = static_cast<const TTS2&>(r);
  InverseBoxOff->setChecked(t.OffInverse != 0);
  InverseBoxOn->setChecked(t.OnInverse != 0);
  TimeDelayEdit->setValue(t.TransitionTime);
}

// --- the two-channel ТУ frame -------------------------------------------------------

namespace {

// The button id is the command value: 0 for "Отключить", 1 for "Включить". showCommand and
// readCommand rely on this, so the order of the captions must not change. The object names get the
// same digit, as in CommandBoxOff0.
QGroupBox* commandBox(QWidget* parent, const char* name, QButtonGroup*& group) {
  auto* box = new QGroupBox(QStringLiteral(" Команда ТУ "), parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* l = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  const QString captions[] = {QStringLiteral("Отключить"), QStringLiteral("Включить")};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(captions[i], box);
    b->setObjectName(QString::fromLatin1(name) + QString::number(i));
    group->addButton(b, i);
    l->addWidget(b);
  }
  return box;
}

void showCommand(QButtonGroup* group, uint8_t command) {
  // A stored value outside the two choices shows neither and is kept.
  group->setExclusive(false);
  // An exclusive group refuses to uncheck its checked button, hence the switch around this loop.
  // Command 1 checks the second button and clears the first; command 5 clears both, checkedId() is
  // then -1 and readCommand leaves the 5 in the record.
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == command);
  group->setExclusive(true);
}

void readCommand(const QButtonGroup* group, uint8_t& command) {
  if (group->checkedId() >= 0) command = uint8_t(group->checkedId());
}

}  // namespace

TTU2Frame::TTU2Frame(QWidget* parent, TPortTU2& port) : TPairFrame(parent, port, 65, kTU2Texts) {
  // The box is what goes into the layout, while the group returned through the last argument is
  // what readRecord and showRecord work with.
  CommandBoxOff = commandBox(Panel2, "CommandBoxOff", CommandOff);
  OffBox->addWidget(CommandBoxOff);
  CommandBoxOn = commandBox(Panel2, "CommandBoxOn", CommandOn);
  OnBox->addWidget(CommandBoxOn);
}

void TTU2Frame::readRecord(TPairRecord& r) {
  // As in TTS2Frame the cast is unchecked and depends on the port type the constructor accepts.
  auto& t = static_cast<TTU2&>(r);
  readCommand(CommandOff, t.OffCommand);
  readCommand(CommandOn, t.OnCommand);
}

void TTU2Frame::showRecord(const TPairRecord& r) {
  const auto& t = static_cast<const TTU2&>(r);
  showCommand(CommandOff, t.OffCommand);
  showCommand(CommandOn, t.OnCommand);
}
