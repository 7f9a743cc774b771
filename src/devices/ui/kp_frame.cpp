/*
 * Builds the two-tab editor of a TKP station and moves values between its widgets and the station.
 * showFrom fills the widgets and readInto writes them back, while a change of address, protocol,
 * count or group type goes into the station at once through its handler. Those handlers share the
 * showing_ flag: while it is set they store nothing, so filling the widgets is not taken for user
 * input. Edits that alter what the station derives call Rebuild and then show the resulting counts
 * or the address warning again. Keys typed into count cells pass through eventFilter, which asks
 * CountKeyAccepted.
 */
#include "devices/ui/kp_frame.h"

#include "model/params.h"
#include "platform/codec.h"
#include "ports/ui/iec_widgets.h"
#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// GridRows times GridColumns is the number of table entries the frame reads and writes, so
// TIGroupTypeTable must hold at least 250. A cell's group is 10 * row + column: row 24, column 9
// is group 249.
constexpr int GridRows = 25;     // groups 0 .. 249
constexpr int GridColumns = 10;
constexpr int CodeRole = Qt::UserRole;

// The order is that of the count slots: row r of CountGrid shows caption r beside SignalCounts[r].
// A slot added to TKP without a caption here would leave a null pointer and an empty caption.
const char* const kCountCaptions[TKP::CountSlots] = {"  ТС", "  ТУ", "  ТИ", "  ТИИ", "  ТР", "  МТС"};

TSpinEdit* spin(QWidget* parent, const char* name, int min, int max) {
  return MakeSpinEdit(parent, QString::fromLatin1(name), min, max);
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The heading is the first entry of a QVBoxLayout. The constructor casts layout() of both panels
// back to that type to append more rows, so the layout class has to stay the same.
QFrame* panel(QWidget* parent, const char* name, const QString& heading) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(p);
  auto* h = label(p, heading);
  QFont f = h->font();
  f.setBold(true);
  h->setFont(f);
  l->addWidget(h);
  return p;
}

// Count cells take their keys through the frame's filter.
class CountDelegate : public QStyledItemDelegate {
public:
  // The filter is the frame, held by a plain pointer and not owned; the parent is the grid, which
  // deletes the delegate.
  CountDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), filter_(filter) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      // The row travels with the editor as a property. It tells eventFilter which slot is being
      // typed into, and its presence tells a count editor from any other watched object.
      editor->setProperty("countSlot", index.row());
      editor->installEventFilter(filter_);
    }
    return editor;
  }

private:
  QObject* filter_;
};

}  // namespace

// Widgets are built first and the change signals connected last, since the handlers use widgets
// from both tabs.
TKPFrame::TKPFrame(QWidget* parent, TKP& station) : TEditorFrame(parent, QStringLiteral("TKPFrame"), 23, &station) {
  auto* layout = new QVBoxLayout(this);
  auto* heading = label(this, QStringLiteral("Контролируемый пункт"), "Label1");
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  // --- "Общие" ---
  auto* general = new QWidget(PageControl1);
  general->setObjectName(QStringLiteral("TabSheet1"));
  auto* g = new QGridLayout(general);
  PlaceEdit = new QLineEdit(general);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  // The limit is the one readInto passes to storable when it takes the text back.
  PlaceEdit->setMaxLength(TItem::MaxName);
  AddrEdit = spin(general, "AddrEdit", 1, 255);
  ErrorLabel = label(general, QStringLiteral("Уже существует"), "ErrorLabel");
  QPalette red = ErrorLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ErrorLabel->setPalette(red);
  ErrorLabel->setFont(bold);
  ErrorLabel->hide();
  ProtBox = new QComboBox(general);
  ProtBox->setObjectName(QStringLiteral("ProtBox"));
  // The item order is the stored protocol code: ProtBoxChange and readInto cast the index straight
  // into Protocol. Inserting or sorting items would change the meaning of saved stations.
  ProtBox->addItems({QStringLiteral("Мирвен"), QStringLiteral("Карлет"), QStringLiteral("МЭК 870-5-101")});
  // The upper bounds fit the fields readInto casts to: 65500 into uint16_t here, 99 and the
  // address's 255 into uint8_t.
  SpinEditWait = spin(general, "SpinEditWait", 1, 65500);
  RepeatEdit = spin(general, "RepeatEdit", 2, 99);
  SpinEditTimeOBD = spin(general, "SpinEditTimeOBD", 0, 60000);

  int row = 0;
  g->addWidget(label(general, QStringLiteral("Место установки")), row, 0);
  g->addWidget(PlaceEdit, row++, 1, 1, 2);
  g->addWidget(label(general, QStringLiteral("Адрес пункта")), row, 0);
  g->addWidget(AddrEdit, row, 1);
  g->addWidget(ErrorLabel, row++, 2);
  g->addWidget(label(general, QStringLiteral("Протокол связи")), row, 0);
  g->addWidget(ProtBox, row++, 1, 1, 2);
  g->addWidget(label(general, QStringLiteral("Время ожидания ответа, мс")), row, 0);
  g->addWidget(SpinEditWait, row++, 1);
  g->addWidget(label(general, QStringLiteral("Число попыток обмена с КП")), row, 0);
  g->addWidget(RepeatEdit, row++, 1);
  g->addWidget(label(general, QStringLiteral("Период контрольного опроса, мин")), row, 0);
  g->addWidget(SpinEditTimeOBD, row++, 1);

  auto* counts = new QVBoxLayout;
  counts->addWidget(label(general, QStringLiteral("Таблица количества считываемых сигналов")));
  auto* countRow = new QHBoxLayout;
  CountGrid = new QTableWidget(TKP::CountSlots, 2, general);
  CountGrid->setObjectName(QStringLiteral("CountGrid"));
  CountGrid->setHorizontalHeaderLabels({QStringLiteral(" Тип сигнала"), QStringLiteral(" Кол-во сигналов")});
  CountGrid->verticalHeader()->hide();
  CountGrid->horizontalHeader()->setStretchLastSection(true);
  // Only the count column gets the filtering delegate; the caption column cannot be edited at all.
  CountGrid->setItemDelegateForColumn(1, new CountDelegate(this, CountGrid));
  CountGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int r = 0; r < TKP::CountSlots; ++r) {
    auto* caption = new QTableWidgetItem(QString::fromUtf8(kCountCaptions[r]));
    // Enabled alone leaves the caption neither selectable nor editable.
    caption->setFlags(Qt::ItemIsEnabled);
    CountGrid->setItem(r, 0, caption);
    CountGrid->setItem(r, 1, new QTableWidgetItem);
  }
  // The height is the header, the rows and both frame edges, so the rows fit without scrolling.
  // With a header of 25, six rows of 30 and a frame of 1 it is 25 + 180 + 2 = 207 pixels.
  CountGrid->setFixedHeight(CountGrid->horizontalHeader()->sizeHint().height() +
                            TKP::CountSlots * CountGrid->verticalHeader()->defaultSectionSize() +
                            2 * CountGrid->frameWidth());
  countRow->addWidget(CountGrid, 1);
  // The "*" marks stand beside the ТИ and ТИИ rows.
  auto* marks = new QVBoxLayout;
  marks->setSpacing(0);
  // The gap skips the header and the first two rows, which puts the first star at row 2 and the
  // second at row 3. Zero spacing and the fixed star height keep them level with the grid's rows.
  marks->addSpacing(CountGrid->horizontalHeader()->sizeHint().height() +
                    2 * CountGrid->verticalHeader()->defaultSectionSize());
  for (const char* name : {"Label34", "Label35"}) {
    auto* star = label(general, QStringLiteral("*"), name);
    star->setFixedHeight(CountGrid->verticalHeader()->defaultSectionSize());
    marks->addWidget(star);
  }
  marks->addStretch();
  countRow->addLayout(marks);
  counts->addLayout(countRow);
  counts->addWidget(label(general, QStringLiteral("* - не править для протоколов Мирвен и Карлет"), "Label36"));
  counts->addWidget(label(general, QStringLiteral("настройка в таблице задания типов групп ТИ"), "Label37"));
  g->addLayout(counts, row++, 0, 1, 3);
  // After the last row++ the row number names an empty row. It takes the spare height, so the
  // fields stay together at the top.
  g->setRowStretch(row, 1);
  g->setColumnStretch(2, 1);
  PageControl1->addTab(general, QStringLiteral("Общие"));

  // --- "Протокол" ---
  auto* protocol = new QWidget(PageControl1);
  protocol->setObjectName(QStringLiteral("TabSheet2"));
  auto* p = new QVBoxLayout(protocol);

  MirvenPanel = panel(protocol, "MirvenPanel", QStringLiteral("Мирвен или Карлет "));
  auto* mf = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  mf->setRowWrapPolicy(QFormLayout::WrapLongRows);
  mf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  SpinEditWaitTU = spin(MirvenPanel, "SpinEditWaitTU", 1, 65500);
  SpinEditArrayN = spin(MirvenPanel, "SpinEditArrayN", 1, 255);
  mf->addRow(QStringLiteral("Время ожидания квитанции ТУ, ТР, мс"), SpinEditWaitTU);
  mf->addRow(label(MirvenPanel, QStringLiteral("Адрес логического канала массивов"), "Label8"), SpinEditArrayN);
  static_cast<QVBoxLayout*>(MirvenPanel->layout())->addLayout(mf);
  MirvenPanel->layout()->addWidget(label(MirvenPanel, QStringLiteral("Таблица задания типов групп ТИ")));
  GridTI = new QTableWidget(GridRows, GridColumns, MirvenPanel);
  GridTI->setObjectName(QStringLiteral("GridTI"));
  QStringList columns, rows;
  for (int c = 0; c < GridColumns; ++c) columns << QString::number(c);
  // Each row title is the first group of its row: row 3 reads "30..", and adding the column number
  // gives the group.
  for (int r = 0; r < GridRows; ++r) rows << QStringLiteral("%1..").arg(10 * r);
  GridTI->setHorizontalHeaderLabels(columns);
  GridTI->setVerticalHeaderLabels(rows);
  // Types change only through the popup menu, so the cells take no typed text.
  GridTI->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridTI->setSelectionMode(QAbstractItemView::ContiguousSelection);
  QFont cells = GridTI->font();
  cells.setPointSize(9);
  GridTI->setFont(cells);
  QFont fixed = GridTI->font();
  fixed.setPointSize(10);
  GridTI->horizontalHeader()->setFont(fixed);
  GridTI->verticalHeader()->setFont(fixed);
  GridTI->horizontalHeader()->setDefaultSectionSize(48);
  GridTI->verticalHeader()->setDefaultSectionSize(20);
  GridTI->setStyleSheet(QStringLiteral(
      "QTableWidget#GridTI { background: white; selection-background-color: rgb(0, 255, 0); "
      "selection-color: black; }"));
  // Each cell gets its item here because setGroupCell and MenuClick skip cells that have none.
  for (int r = 0; r < GridRows; ++r)
    for (int c = 0; c < GridColumns; ++c) GridTI->setItem(r, c, new QTableWidgetItem);
  GridTI->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  for (int code = 0; code < TKP::TypeCount; ++code) {
    // The code is captured by value; a reference to the loop variable would be dangling by the
    // time the user picks an entry.
    QAction* a = PopupMenu1->addAction(TKP::TypeMenuText(uint8_t(code)));
    a->setData(code);
    connect(a, &QAction::triggered, this, [this, code] { MenuClick(code); });
  }
  PopupMenu1->addSeparator();
  // No handler is attached: choosing it just closes the menu and leaves the types as they are.
  PopupMenu1->addAction(QStringLiteral("Отмена"));
  // A scroll area reports the position in the coordinates of its viewport, so the viewport maps it
  // to the screen. Mapping through GridTI itself would shift the menu by the size of the headers.
  connect(GridTI, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(GridTI->viewport()->mapToGlobal(pos)); });
  MirvenPanel->layout()->addWidget(GridTI);
  p->addWidget(MirvenPanel, 1);

  MEK101Panel = panel(protocol, "MEK101Panel", QStringLiteral("МЭК 870-5-101 "));
  auto* mekColumns = new QVBoxLayout;
  auto* kf = new QFormLayout;
  // A long row puts its field under the caption where the panel is narrow.
  kf->setRowWrapPolicy(QFormLayout::WrapLongRows);
  AsduAddr101Edit = spin(MEK101Panel, "AsduAddr101Edit", 1, 255);
  SpinEditTimeSet = spin(MEK101Panel, "SpinEditTimeSet", 0, 24);
  LenAddrEdit1 = spin(MEK101Panel, "LenAddrEdit1", 1, 2);
  LenAddrEdit2 = spin(MEK101Panel, "LenAddrEdit2", 1, 2);
  kf->addRow(label(MEK101Panel, QStringLiteral("Адрес ASDU"), "Label27"), AsduAddr101Edit);
  kf->addRow(QStringLiteral("Период установки времени, мин"), SpinEditTimeSet);
  for (int i = 0; i < 3; ++i) {
    // The object names count from 1 while the array counts from 0: index 0 is "SpinEditTimeGr1".
    // The byte array must outlive the spin call, which turns the characters into a QString.
    const QByteArray name = QByteArray("SpinEditTimeGr") + QByteArray::number(i + 1);
    SpinEditTimeGr[size_t(i)] = spin(MEK101Panel, name.constData(), 0, 60000);
    kf->addRow(QStringLiteral("Период опроса группы %1, мин").arg(i + 1), SpinEditTimeGr[size_t(i)]);
  }
  kf->addRow(QStringLiteral("Длина адреса канального уровня"), LenAddrEdit1);
  kf->addRow(QStringLiteral("Длина адреса ASDU"), LenAddrEdit2);
  // Shows a fixed length as a sunken label. It has no member and no part in showFrom or readInto.
  auto fixedPanel = [&](const QString& caption, const QString& value) {
    auto* v = label(MEK101Panel, value);
    v->setFrameShape(QFrame::Panel);
    v->setFrameShadow(QFrame::Sunken);
    kf->addRow(caption, v);
  };
  fixedPanel(QStringLiteral("Длина причины передачи"), QStringLiteral(" 1"));
  fixedPanel(QStringLiteral("Длина адреса объекта информации"), QStringLiteral(" 2"));
  kf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  mekColumns->addLayout(kf);
  mekColumns->addSpacing(12);
  BaseEdits = new TIecBaseEdits(MEK101Panel);
  // Its captions line up with those of the form above.
  BaseEdits->layout()->setContentsMargins(0, 0, 0, 0);
  mekColumns->addWidget(BaseEdits);
  static_cast<QVBoxLayout*>(MEK101Panel->layout())->addLayout(mekColumns);
  static_cast<QVBoxLayout*>(MEK101Panel->layout())->addStretch();
  p->addWidget(MEK101Panel, 1);
  PageControl1->addTab(protocol, QStringLiteral("Протокол"));

  // Connected only now because filling the widgets above already emits these signals: the first
  // item added to ProtBox selects itself, and setItem changes cells. Connected earlier,
  // ProtBoxChange would use panels that are still null.
  connect(AddrEdit, &QSpinBox::valueChanged, this, &TKPFrame::AddrEditChange);
  connect(ProtBox, &QComboBox::currentIndexChanged, this, &TKPFrame::ProtBoxChange);
  connect(CountGrid, &QTableWidget::cellChanged, this, &TKPFrame::CountGridSetEditText);
}

// The order of the tests matters. A selection lets a digit, Backspace or Enter through before the
// value and the slot are looked at. Without one, "1999" still takes a further digit because 1999
// is below 2000, while "2000" takes none; the longer number is cut later in readInto. Backspace
// passes the value test, so an overlong number can be shortened, but not the slot test for the ТИ
// and ТИИ rows under the older protocols.
bool TKPFrame::CountKeyAccepted(int key, const QString& text, bool hasSelection, int slot, int protocol) {
  const bool digit = key >= '0' && key <= '9';
  if (!digit && key != '\b' && key != '\r') return false;
  if (hasSelection) return true;
  bool ok = false;
  const int value = text.toInt(&ok);
  if (key != '\b' && ok && value >= 2000) return false;
  if (protocol < TKP::Iec101 && (slot == TKP::ciTI || slot == TKP::ciTII)) return false;
  return true;
}

// Returning true swallows the key before the cell editor gets it. Keys without text, such as the
// arrows, go on to the base class.
bool TKPFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->property("countSlot").isValid()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Characters only; Esc still cancels the edit.
    if (!typed.isEmpty() && typed[0] != QChar(27)) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      // The protocol comes from the station, not from ProtBox. ProtBoxChange stores a new choice
      // at once, so the rule follows the box without delay.
      const TKP* kp = station();
      if (edit && kp &&
          !CountKeyAccepted(typed[0].unicode(), edit->text(), edit->hasSelectedText(),
                            watched->property("countSlot").toInt(), kp->Protocol))
        return true;
    }
  }
  return TEditorFrame::eventFilter(watched, event);
}

// Keeps the type code in the cell under CodeRole next to the text shown. MenuClick reads the codes
// back from there, so the text never has to be parsed.
void TKPFrame::setGroupCell(int row, int column, uint8_t code) {
  QTableWidgetItem* cell = GridTI->item(row, column);
  if (!cell) return;
  cell->setData(CodeRole, int(code));
  // Group 0 is never used: its cell stays empty whatever it holds.
  cell->setText(row == 0 && column == 0 ? QString() : TKP::TypeText(code));
}

void TKPFrame::showCounts(const TKP& kp) {
  // The former flag is put back rather than cleared, because showFrom calls this in the middle of
  // its own filling and must stay guarded afterwards. Without the flag each setText would run
  // CountGridSetEditText, which calls back here.
  const bool was = showing_;
  showing_ = true;
  // The counts are set as text, so the default delegate opens a QLineEdit, the editor type
  // eventFilter expects. An integer value would bring up a spin box instead.
  for (int r = 0; r < TKP::CountSlots; ++r)
    if (QTableWidgetItem* cell = CountGrid->item(r, 1)) cell->setText(QString::number(kp.SignalCounts[size_t(r)]));
  showing_ = was;
}

void TKPFrame::showGroupTypes(const TKP& kp) {
  for (int r = 0; r < GridRows; ++r)
    for (int c = 0; c < GridColumns; ++c) setGroupCell(r, c, kp.TIGroupTypeTable[size_t(GridColumns * r + c)]);
}

void TKPFrame::showFrom(TItem& item) {
  auto* kp = dynamic_cast<TKP*>(&item);
  if (!kp) return;
  // From here until the flag is cleared the handlers store nothing. Otherwise the first changed
  // widget could write into the station while others still show older values.
  showing_ = true;
  ErrorLabel->setVisible(kp->AddressTaken());
  PlaceEdit->setText(kp->Place);
  // Stored values outside the edits' ranges, and periods that are no whole
  // number of minutes, stay as they are until the user changes them.
  AddrEdit->ShowStored(kp->Number);
  // A stored protocol that the box does not offer selects nothing. The index -1 then hides both
  // panels, and readInto leaves Protocol untouched.
  ProtBox->setCurrentIndex(kp->Protocol < ProtBox->count() ? kp->Protocol : -1);
  SpinEditWait->ShowStored(kp->ReplyTime);
  RepeatEdit->ShowStored(kp->Attempts);
  // The division drops the remainder: a period of 90 seconds is shown as 1 minute. That is why
  // readInto hands the stored period to TakeBack along with the edit.
  SpinEditTimeOBD->ShowStored(int(kp->ControlPollPeriod / MinuteMs));
  showCounts(*kp);
  SpinEditWaitTU->ShowStored(kp->ReceiptTime);
  SpinEditArrayN->ShowStored(kp->ArrayChannel);
  AsduAddr101Edit->ShowStored(kp->AsduAddress);
  SpinEditTimeSet->ShowStored(int(kp->TimeSyncPeriod / MinuteMs));
  for (int i = 0; i < 3; ++i) SpinEditTimeGr[size_t(i)]->ShowStored(int(kp->GroupPollPeriods[size_t(i)] / MinuteMs));
  LenAddrEdit1->ShowStored(kp->LinkAddressLength);
  LenAddrEdit2->ShowStored(kp->AsduAddressLength);
  BaseEdits->showBases(kp->Bases);
  showing_ = false;
  // Called directly because the box emits no signal when the index stays the same, for instance
  // when two stations in turn use one protocol, and the panels must match in that case too.
  ProtBoxChange(ProtBox->currentIndex());
  showGroupTypes(*kp);
}

void TKPFrame::readInto(TItem& item) {
  auto* kp = dynamic_cast<TKP*>(&item);
  if (!kp) return;
  kp->Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName);
  kp->Number = uint8_t(AddrEdit->value());
  // Nothing is selected when the stored protocol is unknown to the box; the station then keeps its
  // own code.
  if (ProtBox->currentIndex() >= 0) kp->Protocol = uint8_t(ProtBox->currentIndex());
  kp->ReplyTime = uint16_t(SpinEditWait->value());
  kp->Attempts = uint8_t(RepeatEdit->value());
  kp->ControlPollPeriod = TakeBack(SpinEditTimeOBD, kp->ControlPollPeriod, MinuteMs);
  for (int r = 0; r < TKP::CountSlots; ++r) {
    const QTableWidgetItem* cell = CountGrid->item(r, 1);
    const QString text = cell ? cell->text().trimmed() : QString();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // The number is cut to MaxSignals while still 64 bits wide. Cast first, 5000000000 would wrap
    // to 705032704 in an int. Empty or unreadable text leaves the stored count alone.
    if (!text.isEmpty() && ok) kp->SignalCounts[size_t(r)] = TKP::BoundCount(int(std::min<qlonglong>(n, TKP::MaxSignals)));
  }
  kp->ReceiptTime = uint16_t(SpinEditWaitTU->value());
  kp->ArrayChannel = uint8_t(SpinEditArrayN->value());
  kp->AsduAddress = uint8_t(AsduAddr101Edit->value());
  kp->TimeSyncPeriod = TakeBack(SpinEditTimeSet, kp->TimeSyncPeriod, MinuteMs);
  for (int i = 0; i < 3; ++i) {
    uint32_t& period = kp->GroupPollPeriods[size_t(i)];
    period = TakeBack(SpinEditTimeGr[size_t(i)], period, MinuteMs);
  }
  kp->LinkAddressLength = uint8_t(LenAddrEdit1->value());
  kp->AsduAddressLength = uint8_t(LenAddrEdit2->value());
  BaseEdits->readBases(kp->Bases);
}

// A new address goes into the station at once, so that Rebuild, the caption and the AddressTaken
// test work with it. The warning is refreshed even when the number is unchanged.
void TKPFrame::AddrEditChange(int value) {
  TKP* kp = station();
  if (showing_ || !kp) return;
  if (value != kp->Number) {
    kp->Number = uint8_t(value);
    kp->Rebuild();
    kp->UpdateCaption();
  }
  ErrorLabel->setVisible(kp->AddressTaken());
}

// Switches the panels even while the frame is being filled; only the write to the station waits
// for showing_ to be clear. Index -1 hides both panels and stores nothing.
void TKPFrame::ProtBoxChange(int index) {
  MirvenPanel->setVisible(index == TKP::Mirven || index == TKP::Karlet);
  MEK101Panel->setVisible(index == TKP::Iec101);
  if (TKP* kp = station(); kp && index >= 0 && !showing_) kp->Protocol = uint8_t(index);
}

void TKPFrame::CountGridSetEditText(int row, int column) {
  TKP* kp = station();
  if (showing_ || !kp || column != 1) return;
  const QTableWidgetItem* cell = CountGrid->item(row, column);
  // An emptied cell is left as it is: nothing is stored and the station keeps its former count.
  if (!cell || cell->text().trimmed().isEmpty()) return;
  // Takes the whole frame, not just this cell, so Rebuild sees the other fields as they stand on
  // the screen.
  readInto(*kp);
  kp->Rebuild();
  // The cells show what the station now holds (a bounded count, the counts
  // the group types give).
  showCounts(*kp);
}

void TKPFrame::MenuClick(int tag) {
  TKP* kp = station();
  if (!kp) return;
  for (const QTableWidgetSelectionRange& range : GridTI->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) setGroupCell(r, c, uint8_t(tag));
  // Group 0 goes back to code 0 in case the selection covered it. This has to come before the copy
  // below, which takes the codes from the cells.
  setGroupCell(0, 0, 0);
  for (int r = 0; r < GridRows; ++r)
    for (int c = 0; c < GridColumns; ++c)
      if (const QTableWidgetItem* cell = GridTI->item(r, c))
        kp->TIGroupTypeTable[size_t(GridColumns * r + c)] = uint8_t(cell->data(CodeRole).toInt());
  // Rebuild follows the finished table, and the counts are shown last because those of ТИ and ТИИ
  // can follow from the group types.
  kp->Rebuild();
  showCounts(*kp);
}
