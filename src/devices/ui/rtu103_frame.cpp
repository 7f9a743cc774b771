/*
 * Edits an IEC 870-5-103 device: its place, address, attempts, library type and three tables of
 * address bytes. showFrom fills the widgets and keeps in shown_ the text and bytes of the table
 * rows; readInto goes the other way and changes the device only when the tables read without an
 * invalid cell. An address change is stored at once, while applying or saving a type and picking
 * parameters go through readBack. While showing_ is set, the address and type handlers ignore
 * changes made by the code itself. The polling port's frame, with three times of its own, follows
 * at the end.
 */
#include "devices/ui/rtu103_frame.h"

#include "devices/device_library.h"
#include "devices/iec103_library.h"
#include "devices/port103.h"
#include "devices/ui/library_type_boxes.h"
#include "devices/ui/select_param103.h"
#include "model/context.h"
#include "platform/codec.h"
#include "shell/ui/spin_helpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

TSpinEdit* spin(QWidget* parent, const char* name, int min, int max, int digits, int step = 1) {
  // The minimum width is that of a row of zeros plus 40 pixels: with digits 3 the text measured is
  // "000".
  TSpinEdit* edit = MakeSpinEdit(parent, QString::fromLatin1(name), min, max, step);
  // As wide as its digits need, no wider.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 40);
  return edit;
}

QString cut(const QString& s) { return cp1251::storable(s, TItem::MaxName); }

struct TableSetup {
  const char* name;
  const char* panel;
  const char* tab;
  const char* button;
  const char* heading;  // UTF-8
  int columns;
};

// The order must match tTS, tTU and tTI: the constructor uses one index for the entry here, the
// tab, Tables, SelectButtons and the button's tag.
const TableSetup kTables[3] = {
    {"TableTS", "PanelTS", "ТС", "SelectParamButtonTS", "Таблица адресации принимаемых данных", 2},
    {"TableTU", "PanelTU", "ТУ", "SelectParamButtonTU", "Таблица адресации НОМЕРОВ ИНФОРМАЦИИ общих команд", 2},
    {"TableTI", "PanelTI", "ТИ", "SelectParamButtonTI", "Таблица адресации принимаемых данных", 3},
};

const QString& catalogueOf(int index) {
  return index == TRTU103Frame::tTS ? iec103::CatalogueTS()
                                    : index == TRTU103Frame::tTU ? iec103::CatalogueTU() : iec103::CatalogueTI();
}

}  // namespace

// run is dereferenced without a test and must not be null. It outlives a single frame, which is
// how the last open tab passes from one frame to the next.
TRTU103Frame::TRTU103Frame(QWidget* parent, TRTU103& device, std::shared_ptr<Rtu103FrameRun> run)
    : TEditorFrame(parent, QStringLiteral("TRTU103Frame"), HelpContext, &device), run_(std::move(run)) {
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("МЭК 870-5-103 устройство"), this);
  heading->setObjectName(QStringLiteral("Label1"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* g = new QGridLayout;
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  AddrEdit = spin(this, "AddrEdit", 1, 255, 3);
  ErrorLabel = new QLabel(QStringLiteral("Уже существует"), this);
  ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
  QPalette red = ErrorLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ErrorLabel->setPalette(red);
  ErrorLabel->setFont(bold);
  ErrorLabel->hide();
  RepeatEdit = spin(this, "RepeatEdit", 2, 99, 2);
  TypeBox = new QComboBox(this);
  TypeBox->setObjectName(QStringLiteral("TypeBox"));
  TypeBox->setMinimumWidth(200);
  TypeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  DeleteButton = new QPushButton(QStringLiteral("Удалить"), this);
  DeleteButton->setObjectName(QStringLiteral("DeleteButton"));

  int row = 0;
  g->addWidget(new QLabel(QStringLiteral("Место установки"), this), row, 0);
  g->addWidget(PlaceEdit, row++, 1, 1, 4);
  g->addWidget(new QLabel(QStringLiteral("Адрес в сети"), this), row, 0);
  g->addWidget(AddrEdit, row, 1);
  g->addWidget(ErrorLabel, row++, 2, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Число попыток обмена"), this), row, 0);
  g->addWidget(RepeatEdit, row++, 1);
  g->addWidget(new QLabel(QStringLiteral("Тип"), this), row, 0);
  g->addWidget(TypeBox, row++, 1, 1, 4);
  // The library's buttons under the type: the frame keeps to the smallest window.
  auto* library = new QHBoxLayout;
  library->addWidget(SaveButton);
  library->addWidget(DeleteButton);
  library->addStretch();
  g->addLayout(library, row++, 1, 1, 4);
  g->setColumnStretch(5, 1);
  layout->addLayout(g);

  PageControl0 = new QTabWidget(this);
  PageControl0->setObjectName(QStringLiteral("PageControl0"));
  for (int i = 0; i < 3; ++i) {
    const TableSetup& s = kTables[i];
    auto* page = new QWidget(PageControl0);
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QString::fromUtf8(s.heading), page));
    auto* panel = new QFrame(page);
    panel->setObjectName(QString::fromLatin1(s.panel));
    panel->setFrameShape(QFrame::NoFrame);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* t = new TTableFrame(panel, device.ctx().boxes, run_->Tables);
    t->setObjectName(QString::fromLatin1(s.name));
    t->table().MaxRows = Iec103Tables::MaxRows;
    t->SetColumnCount(s.columns);
    // The first two columns take 0 to 255. The three-column table adds a word number from 1 to 32,
    // so a 0 there is outside the range.
    if (s.columns == 2) {
      t->SetColumnTitles({QStringLiteral("ТИП ФУНКЦИИ"), QStringLiteral("НОМЕР ИНФОРМАЦИИ")});
      t->SetColumnWidths({130, 170});
      t->SetColumnTypes({ctByte, ctByte});
      t->SetColumnMins({0, 0});
      t->SetColumnMaxs({255, 255});
      t->SetListLimits({3, 3});
    } else {
      t->SetColumnTitles({QStringLiteral("ТИП ФУНКЦИИ"), QStringLiteral("НОМЕР ИНФОРМАЦИИ"), QStringLiteral("Номер слова")});
      t->SetColumnWidths({130, 170, 110});
      t->SetColumnTypes({ctByte, ctByte, ctByte});
      t->SetColumnMins({0, 0, 1});
      t->SetColumnMaxs({255, 255, 32});
      t->SetListLimits({3, 3, 2});
    }
    t->Renumber();
    t->SetCurrent(2, 1);
    pl->addWidget(t);
    v->addWidget(panel, 1);
    auto* button = new QPushButton(QStringLiteral("Выбрать параметры"), page);
    button->setObjectName(QString::fromLatin1(s.button));
    button->setProperty("Tag", i == tTS ? 1 : i == tTU ? 2 : 3);
    auto* br = new QHBoxLayout;
    br->addWidget(button);
    br->addStretch();
    v->addLayout(br);
    PageControl0->addTab(page, QString::fromUtf8(s.tab));
    Tables[size_t(i)] = t;
    SelectButtons[size_t(i)] = button;
    // Tags count from 1 in the order TS, TU, TI; SelectParamButtonClick turns them back into table
    // indexes.
    const int tag = i == tTS ? 1 : i == tTU ? 2 : 3;
    connect(button, &QPushButton::clicked, this, [this, tag] { SelectParamButtonClick(tag); });
  }
  layout->addWidget(PageControl0, 1);
  // The clamp keeps a remembered tab within the three pages: 5 would open page 2. It is set before
  // the connection below, so restoring the tab does not write LastTab.
  PageControl0->setCurrentIndex(std::clamp(run_->LastTab, 0, 2));
  // Kept as it changes: the next frame may be made before this one is freed.
  connect(PageControl0, &QTabWidget::currentChanged, this, [this](int index) { run_->LastTab = index; });

  fillTypes(QString());
  // valueChanged also fires when code sets the value, which is why AddrEditChange has to test
  // showing_.
  connect(AddrEdit, &QSpinBox::valueChanged, this, &TRTU103Frame::AddrEditChange);
  connect(TypeBox, &QComboBox::activated, this, [this] { TypeBoxChange(); });
  connect(SaveButton, &QPushButton::clicked, this, &TRTU103Frame::SaveButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TRTU103Frame::DeleteButtonClick);
}

TRTU103Frame::~TRTU103Frame() { run_->LastTab = PageControl0->currentIndex(); }

// Refills the type box and selects the given type. An empty or unknown name leaves nothing
// selected, and the match ignores case. The former value of showing_ is put back rather than
// false, so a call made while the frame is being shown does not end the silence early.
void TRTU103Frame::fillTypes(const QString& select) {
  QStringList types;
  if (TRTU103* d = device(); d && d->Library()) types = d->Library()->TypeNames();
  // A sorted list, as the engineer looks for a type by its name.
  std::stable_sort(types.begin(), types.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  const bool was = showing_;
  showing_ = true;
  TypeBox->clear();
  TypeBox->addItems(types);
  TypeBox->setCurrentIndex(select.isEmpty() ? -1 : TypeBox->findText(select, Qt::MatchFixedString));
  showing_ = was;
}

namespace {

// Both showTables and readTables take a row's text from here, so the texts they compare are formed
// alike. Data starts at column 1.
QStringList rowTexts(const TableGrid& g, int row, int words) {
  QStringList texts;
  for (int c = 1; c <= words; ++c) texts << g.Cell(c, row);
  return texts;
}

}  // namespace

void TRTU103Frame::showTables(const TRTU103& d) {
  auto show = [](TTableFrame* t, const uint8_t* rows, int count, int words, std::vector<ShownRow>& shown) {
    TableGrid& g = t->table();
    // One row more than the device has is asked for, up to MaxRows, which leaves an empty line to
    // type in.
    g.Clear(std::min(count + 1, g.MaxRows));
    shown.clear();
    for (int r = 0; r < count && r < g.RowCount(); ++r) {
      // The rows lie one after another as plain bytes: with 3 words, row 2 starts at byte 6 and
      // goes to grid row 3.
      const uint8_t* bytes = rows + size_t(r) * size_t(words);
      for (int c = 0; c < words; ++c) g.SetCell(c + 1, r + 1, bytes + size_t(c));
      // The text is read back from the grid after the cells are set, so it is what the grid gives
      // for these bytes.
      shown.push_back({rowTexts(g, r + 1, words), std::vector<uint8_t>(bytes, bytes + words)});
    }
    g.Renumber();
  };
  // shown_ is ordered TS, TI, TU, unlike Tables; readTables must use the same order. An empty
  // table passes null, as front() needs an element, and with a count of 0 the pointer is never
  // read.
  show(TableTS(), d.Tables.TS.empty() ? nullptr : d.Tables.TS.front().data(), int(d.Tables.TS.size()), 2, shown_[0]);
  show(TableTI(), d.Tables.TI.empty() ? nullptr : d.Tables.TI.front().data(), int(d.Tables.TI.size()), 3, shown_[1]);
  show(TableTU(), d.Tables.TU.empty() ? nullptr : d.Tables.TU.front().data(), int(d.Tables.TU.size()), 2, shown_[2]);
}

void TRTU103Frame::showFrom(TItem& item) {
  auto* d = dynamic_cast<TRTU103*>(&item);
  if (!d) return;
  showing_ = true;
  ErrorLabel->setVisible(d->AddressTaken());
  PlaceEdit->setText(d->Place);
  AddrEdit->ShowStored(d->Number);
  RepeatEdit->ShowStored(d->Attempts);
  showTables(*d);
  showing_ = false;
  // The grids show the device before a type it names is applied from them.
  if (TypeBox->currentText() != d->Name) {
    // The comparison above is case-sensitive and this search is not: a device named "abc" finds
    // the entry "ABC" and takes the list's spelling in ApplyTypeBox. A type missing from the list
    // changes neither the box nor the device.
    const int i = TypeBox->findText(d->Name, Qt::MatchFixedString);
    if (i >= 0) {
      showing_ = true;
      TypeBox->setCurrentIndex(i);
      showing_ = false;
      ApplyTypeBox();
    }
  }
}

// Collects the three grids into out and stops at the first cell GetCell refuses. out may then be
// partly filled, so a caller must drop it on false.
bool TRTU103Frame::readTables(Iec103Tables& out) {
  auto read = [](TTableFrame* t, auto& rows, std::vector<ShownRow>& shown) {
    using Row = typename std::decay_t<decltype(rows)>::value_type;
    // A cell still being typed in counts as part of the table.
    t->CommitEdit();
    rows.clear();
    // A row that still reads as a stored row was shown gives back that row's
    // bytes, also where they lie outside the cells' ranges: a look asks nothing.
    std::vector<bool> used(shown.size(), false);
    for (int r : t->table().FilledRows()) {
      if (int(rows.size()) >= Iec103Tables::MaxRows) break;
      Row row{};
      const QStringList texts = rowTexts(t->table(), r, int(row.size()));
      // A stored row can be claimed once. If two stored rows both read "5", "7", the first such
      // grid row takes the bytes of one and the second those of the other; a third goes through
      // the cell checks below.
      size_t k = 0;
      while (k < shown.size() && (used[k] || shown[k].texts != texts)) ++k;
      if (k < shown.size() && shown[k].bytes.size() == row.size()) {
        used[k] = true;
        std::copy(shown[k].bytes.begin(), shown[k].bytes.end(), row.begin());
      } else {
        // A new or edited row has no stored bytes to fall back on, so each cell must pass GetCell.
        for (size_t c = 0; c < row.size(); ++c)
          if (!t->GetCell(int(c) + 1, r, &row[c])) return false;
      }
      rows.push_back(row);
    }
    return true;
  };
  return read(TableTS(), out.TS, shown_[0]) && read(TableTI(), out.TI, shown_[1]) &&
         read(TableTU(), out.TU, shown_[2]);
}

void TRTU103Frame::readInto(TItem& item) {
  auto* d = dynamic_cast<TRTU103*>(&item);
  if (!d) return;
  // Every cell is checked before anything of the device changes.
  Iec103Tables tables;
  if (!readTables(tables)) {
    // readInto has no result, so a refusal is reported through this flag, which readBack tests and
    // clears.
    d->ctx().ReadBackCancelled = true;
    return;
  }
  d->Place = cut(PlaceEdit->text());
  // An empty box means no listed type is chosen, and the device then keeps its name. The address
  // is not read here because AddrEditChange has already stored it.
  if (!TypeBox->currentText().isEmpty()) d->Name = cut(TypeBox->currentText());
  d->Attempts = uint8_t(RepeatEdit->value());
  d->Tables = std::move(tables);
}

// Reads the frame into the device and tells whether that went through. The flag is cleared on a
// refusal, so one invalid cell does not make the next read look cancelled as well.
bool TRTU103Frame::readBack(TRTU103& d) {
  d.ReadFrame();
  if (!d.ctx().ReadBackCancelled) return true;
  d.ctx().ReadBackCancelled = false;
  return false;
}

void TRTU103Frame::AddrEditChange(int value) {
  TRTU103* d = device();
  if (showing_ || !d) return;
  // The spin box was made for 1 to 255, so the value fits the byte. The number is stored before
  // AddressTaken is asked, and a taken address stays stored with the label shown.
  if (value != d->Number) {
    d->Number = uint8_t(value);
    d->Rebuild();
    d->UpdateCaption();
  }
  ErrorLabel->setVisible(d->AddressTaken());
}

// Applies the type the user chose. ApplyPending is the signal between this method and
// ApplyTypeBox: it is set before the call, and if it is still set afterwards the change counts as
// cancelled. A call that arrives while it is set returns at once.
void TRTU103Frame::TypeBoxChange() {
  TRTU103* d = device();
  if (showing_ || !d || d->ApplyPending) return;
  // ApplyTypeBox overwrites the name before it reads the cells, so the old one must be kept here
  // for a cancelled change.
  const QString before = d->Name;
  d->ApplyPending = true;
  ApplyTypeBox();
  if (d->ApplyPending) {
    // Cancelled at an invalid cell: the device keeps its type, and the box shows it.
    d->ApplyPending = false;
    d->Name = before;
    d->UpdateCaption();
    showing_ = true;
    TypeBox->setCurrentIndex(TypeBox->findText(before, Qt::MatchFixedString));
    showing_ = false;
  }
}

// Takes the name from the box and, only with ApplyPending set, the type's settings too. Called
// from showFrom without a pending change, it updates just the name and caption and leaves the
// tables alone.
void TRTU103Frame::ApplyTypeBox() {
  TRTU103* d = device();
  if (!d) return;
  d->Name = cut(TypeBox->currentText());
  d->UpdateCaption();
  if (!d->ApplyPending) return;
  // The frame is read first because ShowFrame redraws it from the device: a place or attempt count
  // just typed would otherwise be lost.
  if (!readBack(*d)) return;
  d->ApplyDeviceType();
  d->ShowFrame();
}

void TRTU103Frame::SaveButtonClick() {
  // The question runs its own event loop, during which this frame may be deleted or given another
  // device.
  QPointer<TRTU103Frame> self(this);
  TRTU103* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  if (!lib) return;
  Boxes& boxes = d->ctx().boxes;
  const QString name = AskTypeNameToSave(*lib, boxes, TypeBox->currentText(),
                                         QStringLiteral("Блок уже существует.\rПереписать настройку?"));
  // The order of the tests matters: self must be checked before device() is called on this frame,
  // and readBack comes last so that the tables saved below hold the current cells.
  if (name.isEmpty() || !self || device() != d || !readBack(*d)) return;
  // A refused write leaves the type box and the device's type as they were.
  QString error;
  if (!iec103::SaveType(*lib, name, d->Tables, &error)) {
    boxes.ShowError(error);
    return;
  }
  // The name is set before TypeBoxChange runs, so a cancelled apply there falls back to the saved
  // type, not to the former one.
  d->Name = name;
  if (TypeBox->findText(name, Qt::MatchFixedString) < 0) TypeBox->addItem(name);
  showing_ = true;
  TypeBox->setCurrentIndex(TypeBox->findText(name, Qt::MatchFixedString));
  // This must be false again before TypeBoxChange, which otherwise returns without applying
  // anything.
  showing_ = false;
  // The device takes exactly what the file now holds.
  TypeBoxChange();
}

void TRTU103Frame::DeleteButtonClick() {
  TRTU103* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  const QString type = TypeBox->currentText();
  if (!lib || !AskDeleteType(*lib, d->ctx().boxes, type, this)) return;
  // The device keeps its type; the box shows none, so a read-back keeps it too.
  showing_ = true;
  TypeBox->removeItem(TypeBox->findText(type, Qt::MatchFixedString));
  TypeBox->setCurrentIndex(-1);
  showing_ = false;
}

// Opens the parameter picker for one table. The device's type must be in the library, as its file
// supplies the list to pick from; without it, or with a tag outside 1 to 3, nothing opens.
void TRTU103Frame::SelectParamButtonClick(int tag) {
  TRTU103* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  const DeviceLibrary::Type* type = lib ? lib->FindType(d->Name) : nullptr;
  if (!type || tag < 1 || tag > 3) return;
  const int index = tag == 1 ? tTS : tag == 2 ? tTU : tTI;
  TTableFrame* table = Tables[size_t(index)];
  // The picker is given this grid, so a cell still being edited is committed first.
  table->CommitEdit();
  QPointer<TRTU103Frame> self(this);
  {
    TSelectParamIEC103 picker(this);
    picker.setWindowTitle(catalogueOf(index));
    picker.SetTable(table->table(), *table->Grid);
    picker.LoadParamList(lib->FilePath(type->FileName), catalogueOf(index));
    const bool accepted = picker.exec() == QDialog::Accepted;
    if (!self) return;
    // The picker's table replaces the frame's only on acceptance; a cancelled picker leaves the
    // grid as it was.
    if (accepted) table->table().CopyFrom(picker.table());
  }
  // This runs after a cancel as well, so a cell committed above reaches the device either way. An
  // invalid cell leaves the device unchanged.
  if (TRTU103* now = device(); now == d) readBack(*d);
}

// --- the port's frame ------------------------------------------------------------

const PollingPortFrameKind TPort103Frame::Kind{"TPort103Frame", 26,
                                               // The first letter is the Latin M, as the heading always had it.
                                               "Порт опроса устройств по протоколу MЭК 870-5-103",
                                               "Количество подключенных устройств = %1", true};

TPort103Frame::TPort103Frame(QWidget* parent, TPort103& port) : TPollingPortFrame(parent, port, Kind) {
  // The reply time is in milliseconds, in steps of 100; the two periods are in minutes and step by
  // 1.
  SpinEditWait = spin(this, "SpinEditWait", 100, 2000, 4, 100);
  SpinEditTimeSet = spin(this, "SpinEditTimeSet", 0, 60000, 5);
  SpinEditTimeOBD = spin(this, "SpinEditTimeOBD", 0, 60000, 5);
  for (TSpinEdit* e : {SpinEditWait, SpinEditTimeSet, SpinEditTimeOBD}) e->setMaximumWidth(e->minimumWidth() + 20);
  OwnFields()->addRow(QStringLiteral("Время ожидания ответа, мс"), SpinEditWait);
  OwnFields()->addRow(QStringLiteral("Период синхронизации времени, мин"), SpinEditTimeSet);
  OwnFields()->addRow(QStringLiteral("Период общего опроса, мин"), SpinEditTimeOBD);
}

void TPort103Frame::readInto(TItem& item) {
  auto* p = dynamic_cast<TPort103*>(&item);
  if (!p) return;
  p->ReplyTime = uint16_t(SpinEditWait->value());
  // The boxes hold minutes and the port holds multiples of MinuteMs, so the old period is passed
  // along with the factor.
  p->TimeSyncPeriod = TakeBack(SpinEditTimeSet, p->TimeSyncPeriod, MinuteMs);
  p->GeneralPollPeriod = TakeBack(SpinEditTimeOBD, p->GeneralPollPeriod, MinuteMs);
}

void TPort103Frame::showFrom(TItem& item) {
  // The base fills the address, count and board; only the three times are left for this frame.
  TPollingPortFrame::showFrom(item);
  auto* p = dynamic_cast<TPort103*>(&item);
  if (!p) return;
  SpinEditWait->ShowStored(p->ReplyTime);
  // Whole-number division drops a part of a minute: a period of two and a half times MinuteMs is
  // shown as 2.
  SpinEditTimeSet->ShowStored(int(p->TimeSyncPeriod / MinuteMs));
  SpinEditTimeOBD->ShowStored(int(p->GeneralPollPeriod / MinuteMs));
}
