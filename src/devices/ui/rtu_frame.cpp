/*
 * Builds the Modbus editors' widgets in code and moves values between them and a TRTU or TRTUTCP
 * item. showFrom fills the widgets from the device and readInto stores them back. The bus address,
 * the library type and the multi-ТС flag also have handlers that write to the device at once.
 * While showFrom or fillTypeBox fills widgets, showing_ is set, so the address, type and flag
 * handlers ignore changes the user did not make. The buttons that save, pick register parameters
 * or change the type call ReadFrame, so edits still on screen reach the device. The TCP frame runs
 * the base class's step first, then puts the unit id and the IP address in place of the bus
 * address.
 */
#include "devices/ui/rtu_frame.h"

#include "devices/device_library.h"
#include "devices/modbus_library.h"
#include "devices/modbus_pickers.h"
#include "devices/ui/library_type_boxes.h"
#include "devices/ui/modbus_pickers_dialogs.h"
#include "model/context.h"
#include "model/params.h"
#include "platform/codec.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// Static, so RTU and TCP frames share it. It is written when a frame is destroyed and read when
// the next one is constructed; 0 is TabTS.
int TRTUFrame::activeTab_ = 0;

namespace {

// Indexed by table number minus one, like Grids and SelectParamButtons, so the order has to follow
// TRTU::Table.
const char* const kGridNames[4] = {"TSGrid", "TUGrid", "TIGrid", "TRGrid"};
const char* const kButtonNames[4] = {"SelectParamButtonTS", "SelectParamButtonTU", "SelectParamButtonTI",
                                     "SelectParamButtonTR"};
// In the order of the Tab enum, which is also the order the pages are added in. TabTime and
// TabLogs serve both as indexes here and as page indexes, so a new tab must be placed alike in all
// three.
const char* const kTabCaptions[6] = {"ТС", "ТУ", "ТИ", "ТР", "Время", "Журналы"};

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The width is that of the largest value's digits plus 48 pixels for the frame and arrows, so a
// field up to 255 stays narrower than one up to 65535.
TSpinEdit* spin(QWidget* parent, const QString& name, int min, int max) {
  TSpinEdit* edit = MakeSpinEdit(parent, name, min, max);
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString::number(max)) + 48);
  return edit;
}

QString hex4(int value) { return TRTU::RegisterKey(value, false); }

// A hexadecimal edit of four digits: anything else typed is removed.
QLineEdit* hexEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(4);
  edit->setMaximumWidth(70);
  // textEdited fires for user input only, so the setText below does not call this lambda again.
  // Filtering the whole text also covers pasted text: "1G2" becomes "12". setText moves the cursor
  // to the end, so it is called only when something was removed.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    QString clean;
    for (QChar c : text)
      if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
        clean += c;
    if (clean != text) edit->setText(clean);
  });
  return edit;
}

// An empty or unreadable text gives 0, so clearing an address field stores address 0. "1F" gives
// 31.
uint16_t readHex(const QLineEdit* edit) {
  bool ok = false;
  const uint v = edit->text().trimmed().toUInt(&ok, 16);
  return ok ? uint16_t(std::min<uint>(v, 0xFFFF)) : 0;
}

QVBoxLayout* legend(QWidget* parent, std::initializer_list<const char*> lines) {
  auto* box = new QVBoxLayout;
  box->setSpacing(2);
  box->addWidget(label(parent, QStringLiteral("Функции:")));
  for (const char* l : lines) box->addWidget(label(parent, QString::fromUtf8(l)));
  // The stretch stays the last item of the layout. The ТИ tab relies on that when it inserts
  // further lines before it.
  box->addStretch();
  return box;
}

// Grid cells take their keys through the frame's filter.
class GridDelegate : public QStyledItemDelegate {
public:
  // The filter is the frame, whose eventFilter checks the keys. addressColumn is compared with the
  // model's column index, so it counts from zero.
  GridDelegate(QObject* filter, int addressColumn, QObject* parent)
      : QStyledItemDelegate(parent), filter_(filter), addressColumn_(addressColumn) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      // Set on the editor of every column, true or false: eventFilter takes the presence of the
      // property as the sign of a grid cell and its value as the choice of rule.
      editor->setProperty("addressColumn", index.column() == addressColumn_);
      editor->installEventFilter(filter_);
    }
    return editor;
  }

private:
  QObject* filter_;
  int addressColumn_;
};

}  // namespace

// The signals are connected last, after the widgets have their ranges and the first tab is chosen,
// so no handler runs on a half-built frame. The widgets hold no device values until showFrom is
// called.
TRTUFrame::TRTUFrame(QWidget* parent, TRTU& device) : TEditorFrame(parent, device.FrameClass, 1, &device) {
  auto* layout = new QVBoxLayout(this);
  TitleLabel = label(this, QStringLiteral("Устройство MODBUS-RTU"), "TitleLabel");
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  layout->addWidget(TitleLabel);

  // Also kept in the member, because the TCP frame's constructor appends its IP row to this grid.
  auto* top = top_ = new QGridLayout;
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  // Both limits fit the uint8_t that the handlers cast the value to.
  AddrEdit = spin(this, QStringLiteral("AddrEdit"), 1, 255);
  AddrLabel = label(this, QStringLiteral("Адрес в сети"), "AddrLabel");
  ErrorLabel = label(this, QStringLiteral("Уже существует"), "ErrorLabel");
  QPalette red = ErrorLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ErrorLabel->setPalette(red);
  ErrorLabel->setFont(bold);
  // Hidden until showFrom or an address handler finds the address in use.
  ErrorLabel->hide();
  RepeatEdit = spin(this, QStringLiteral("RepeatEdit"), 2, 99);
  TypeBox = new QComboBox(this);
  TypeBox->setObjectName(QStringLiteral("TypeBox"));
  TypeBox->setEditable(false);
  TypeBox->setMinimumWidth(200);
  SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  DeleteButton = new QPushButton(QStringLiteral("Удалить"), this);
  DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
  AddDefButton = new QPushButton(QStringLiteral("В шаблон"), this);
  AddDefButton->setObjectName(QStringLiteral("AddDefButton"));
  SetDefButton = new QPushButton(QStringLiteral("Настроить по шаблону"), this);
  SetDefButton->setObjectName(QStringLiteral("SetDefButton"));
  // There may be no template yet; showFrom enables the button when the device reports one, and
  // AddDefButtonClick when one is stored.
  SetDefButton->setEnabled(false);
  int row = 0;
  top->addWidget(label(this, QStringLiteral("Место установки")), row, 0);
  top->addWidget(PlaceEdit, row++, 1, 1, 3);
  top->addWidget(AddrLabel, row, 0);
  top->addWidget(AddrEdit, row, 1);
  top->addWidget(ErrorLabel, row++, 2, 1, 2);
  top->addWidget(label(this, QStringLiteral("Число попыток обмена")), row, 0);
  top->addWidget(RepeatEdit, row++, 1);
  top->addWidget(label(this, QStringLiteral("Тип устройства")), row, 0);
  top->addWidget(TypeBox, row++, 1, 1, 3);
  // The library's buttons under the type, the template's below them: the
  // frame keeps to the width of the smallest window.
  auto* library = new QHBoxLayout;
  library->addWidget(SaveButton);
  library->addWidget(DeleteButton);
  library->addStretch();
  top->addLayout(library, row++, 1, 1, 3);
  auto* templates = new QHBoxLayout;
  templates->addWidget(AddDefButton);
  templates->addWidget(SetDefButton);
  templates->addStretch();
  top->addLayout(templates, row++, 0, 1, 4);
  top->setColumnStretch(4, 1);
  layout->addLayout(top);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  layout->addWidget(PageControl, 1);

  // --- the four register tabs ---
  for (int t = 0; t < 4; ++t) {
    auto* tab = new QWidget(PageControl);
    auto* g = new QGridLayout(tab);
    const int table = t + 1;
    // An empty grid of this table supplies the column layout and the headings before any device is
    // shown.
    const RegisterGrid empty(table);
    auto* grid = new QTableWidget(tab);
    grid->setObjectName(QString::fromLatin1(kGridNames[t]));
    StyleRegisterGrid(grid, empty.ColumnCount() - 1);
    ShowRegisterGrid(grid, empty);
    // AddressColumn counts from one and the model's columns from zero, hence the minus one. The
    // grid is the delegate's parent and deletes it, since setItemDelegate does not take ownership.
    grid->setItemDelegate(new GridDelegate(this, empty.AddressColumn() - 1, grid));
    FitRegisterGridWidth(grid);
    Grids[size_t(t)] = grid;
    auto* pick = new QPushButton(QStringLiteral("Выбрать параметры"), tab);
    pick->setObjectName(QString::fromLatin1(kButtonNames[t]));
    pick->setProperty("tag", table);
    // The table number is captured by value, so each button keeps its own number after the loop
    // has moved on.
    connect(pick, &QPushButton::clicked, this, [this, table] { SelectParamButtonClick(table); });
    SelectParamButtons[size_t(t)] = pick;
    // The legend goes under the grid, so the frame fits the smallest window.
    g->addWidget(grid, 0, 0, Qt::AlignLeft);
    g->addWidget(pick, 1, 0, Qt::AlignLeft);
    switch (table) {
      case TRTU::tTS:
        g->addLayout(legend(tab, {"1, 2 - чтение бит", "3, 4 - чтение слов, количество бит кратно 16"}), 2, 0);
        break;
      case TRTU::tTU: {
        g->addLayout(legend(tab, {"5 - запись 1 бита", "6 - запись 1 слова", "16 - запись слов, количество слов =  1"}),
                     2, 0);
        auto* f = new QGridLayout;
        TimeTUEdit = spin(tab, QStringLiteral("TimeTUEdit"), 0, 60000);
        PasswordEdit = new QLineEdit(tab);
        PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
        // Four characters is the full length of the password; readInto pads a shorter one to it.
        PasswordEdit->setMaxLength(4);
        PasswordEdit->setMaximumWidth(70);
        PswdAddrEdit = hexEdit(tab, QStringLiteral("PswdAddrEdit"));
        f->addWidget(label(tab, QStringLiteral("Автоотключение канала, мс")), 0, 0);
        f->addWidget(TimeTUEdit, 0, 1);
        f->addWidget(label(tab, QStringLiteral("Пароль ТУ")), 1, 0);
        f->addWidget(PasswordEdit, 1, 1);
        f->addWidget(label(tab, QStringLiteral("Адрес, hex")), 1, 2);
        f->addWidget(PswdAddrEdit, 1, 3);
        f->addWidget(label(tab, QStringLiteral("функция 16 - запись слов, количество слов =  2")), 2, 0, 1, 4);
        f->setColumnStretch(4, 1);
        g->addLayout(f, 3, 0);
        break;
      }
      case TRTU::tTI: {
        auto* legends = legend(tab, {"3, 4 - чтение слов"});
        // count() - 1 is the position of the closing stretch, so each line goes in just before it
        // and the lines keep the order they are written in.
        legends->insertWidget(legends->count() - 1, label(tab, QStringLiteral("Тип ТИ:")));
        for (const char* type :
             {"0 - Знаковое целое, 2 байта.", "1 - Знаковое целое, 4 байта, младшее слово первым.",
              "2 - Вещественное, 4 байта, младшее слово первым.", "3 - Вещественное, 4 байта, старшее слово первым.",
              "4 - Знаковое целое, 4 байта, старшее слово первым.", "5 - Беззнаковое целое, 2 байта.",
              "6 - Беззнаковое целое, 4 байта, младшее слово первым.",
              "7 - Беззнаковое целое, 4 байта, старшее слово первым."})
          legends->insertWidget(legends->count() - 1, label(tab, QString::fromUtf8(type)));
        g->addLayout(legends, 2, 0);
        break;
      }
      // Only the ТР table is left for this branch, as the loop runs over tables 1 to 4.
      default:
        g->addLayout(legend(tab, {"6 - запись 1 слова", "16 - запись слов, количество слов =  1"}), 2, 0);
        break;
    }
    // Row 4 lies below the lowest row in use, the ТУ settings in row 3, and takes the spare height
    // so that the content stays at the top.
    g->setRowStretch(4, 1);
    g->setColumnStretch(1, 1);
    PageControl->addTab(tab, QString::fromUtf8(kTabCaptions[t]));
  }
  TSGrid = Grids[0];
  TUGrid = Grids[1];
  TIGrid = Grids[2];
  TRGrid = Grids[3];

  // --- "Время" ---
  auto* time = new QWidget(PageControl);
  auto* tg = new QGridLayout(time);
  TimeAddrEdit = hexEdit(time, QStringLiteral("TimeAddrEdit"));
  TimeStrEdit = new QLineEdit(time);
  TimeStrEdit->setObjectName(QStringLiteral("TimeStrEdit"));
  TimeStrEdit->setMaxLength(TItem::MaxName);
  tg->addWidget(label(time, QStringLiteral("Адрес, hex")), 0, 0);
  tg->addWidget(TimeAddrEdit, 0, 1, Qt::AlignLeft);
  tg->addWidget(label(time, QStringLiteral("Строка параметров")), 1, 0);
  tg->addWidget(TimeStrEdit, 1, 1);
  tg->addWidget(label(time, QStringLiteral("Функция: 16 - запись слов")), 2, 0, 1, 2);
  tg->setRowStretch(3, 1);
  tg->setColumnStretch(1, 1);
  PageControl->addTab(time, QString::fromUtf8(kTabCaptions[TabTime]));

  // --- "Журналы" ---
  auto* logs = new QWidget(PageControl);
  auto* lv = new QVBoxLayout(logs);
  CheckBoxMTS = new QCheckBox(QStringLiteral("Использовать мульти ТС"), logs);
  CheckBoxMTS->setObjectName(QStringLiteral("CheckBoxMTS"));
  lv->addWidget(CheckBoxMTS);
  // The two logs one under the other: side by side they would not fit the smallest window.
  auto* both = new QVBoxLayout;
  // k is 0 for the system log and 1 for the alarm log. Object names, tags and the handler's
  // argument use k + 1, which is the numbering log() expects.
  for (int k = 0; k < 2; ++k) {
    const QString n = QString::number(k + 1);
    auto* box = new QGroupBox(k == 0 ? QStringLiteral("Журнал Системы") : QStringLiteral("Журнал Аварий"), logs);
    auto* f = new QGridLayout(box);
    LogAddrEdits[size_t(k)] = hexEdit(box, QStringLiteral("LogAddrEdit") + n);
    LogSelectEdits[size_t(k)] = hexEdit(box, QStringLiteral("LogSelectEdit") + n);
    LogRecDeltaEdits[size_t(k)] = spin(box, QStringLiteral("LogRecDeltaEdit") + n, 0, 255);
    LogRecCountEdits[size_t(k)] = spin(box, QStringLiteral("LogRecCountEdit") + n, 0, 65535);
    LogRecStrEdits[size_t(k)] = new QLineEdit(box);
    LogRecStrEdits[size_t(k)]->setObjectName(QStringLiteral("LogRecStrEdit") + n);
    LogRecStrEdits[size_t(k)]->setMaxLength(TItem::MaxName);
    LogParamCountLabels[size_t(k)] = new QLabel(box);
    LogParamCountLabels[size_t(k)]->setObjectName(QStringLiteral("LogParamCountLabel") + n);
    SelectLogParamButtons[size_t(k)] = new QPushButton(QStringLiteral("Выбрать параметры"), box);
    SelectLogParamButtons[size_t(k)]->setObjectName(QStringLiteral("SelectLogParamButton") + n);
    SelectLogParamButtons[size_t(k)]->setProperty("tag", k + 1);
    connect(SelectLogParamButtons[size_t(k)], &QPushButton::clicked, this, [this, k] { SelectLogParamButtonClick(k + 1); });
    int r = 0;
    f->addWidget(label(box, QStringLiteral("Адрес начала журнала, hex")), r, 0);
    f->addWidget(LogAddrEdits[size_t(k)], r++, 1);
    f->addWidget(label(box, QStringLiteral("Адрес выбора записи, hex")), r, 0);
    f->addWidget(LogSelectEdits[size_t(k)], r++, 1);
    f->addWidget(label(box, QStringLiteral("Интервал записей, слов")), r, 0);
    f->addWidget(LogRecDeltaEdits[size_t(k)], r++, 1);
    f->addWidget(label(box, QStringLiteral("Количество записей")), r, 0);
    f->addWidget(LogRecCountEdits[size_t(k)], r++, 1);
    f->addWidget(label(box, QStringLiteral("Строка записи")), r, 0);
    f->addWidget(LogRecStrEdits[size_t(k)], r++, 1);
    f->addWidget(label(box, QStringLiteral("Выбрано параметров")), r, 0);
    f->addWidget(LogParamCountLabels[size_t(k)], r++, 1);
    f->addWidget(SelectLogParamButtons[size_t(k)], r++, 0, 1, 2, Qt::AlignLeft);
    f->setRowStretch(r, 1);
    both->addWidget(box);
  }
  lv->addLayout(both, 1);
  PageControl->addTab(logs, QString::fromUtf8(kTabCaptions[TabLogs]));
  // The clamp keeps the remembered index within the pages that exist.
  PageControl->setCurrentIndex(std::clamp(activeTab_, 0, PageControl->count() - 1));

  // Goes through a lambda to the virtual AddrEditChange, so in a TCP frame the same field reaches
  // the override that sets the unit id.
  connect(AddrEdit, &QSpinBox::valueChanged, this, [this](int v) { AddrEditChange(v); });
  // activated comes only from the user's choice in the list, not from setCurrentIndex, so
  // refilling the box does not count as a change of type. clicked on the check box below likewise
  // ignores setChecked.
  connect(TypeBox, &QComboBox::activated, this, &TRTUFrame::TypeBoxChange);
  connect(CheckBoxMTS, &QCheckBox::clicked, this, &TRTUFrame::CheckBoxMTSClick);
  connect(SaveButton, &QPushButton::clicked, this, &TRTUFrame::SaveButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TRTUFrame::DeleteButtonClick);
  connect(AddDefButton, &QPushButton::clicked, this, &TRTUFrame::AddDefButtonClick);
  connect(SetDefButton, &QPushButton::clicked, this, &TRTUFrame::SetDefButtonClick);
}

// The child widgets still exist here, since QObject deletes them after this body. A hidden page is
// not remembered, so the next frame does not start on one.
TRTUFrame::~TRTUFrame() {
  if (PageControl->isTabVisible(PageControl->currentIndex())) activeTab_ = PageControl->currentIndex();
}

// Backspace and Enter pass whatever the length. With "12A4" in the address column a further "5" is
// refused unless part of the text is selected, since typing then replaces the selection. In the
// other columns the same happens from the fourth digit on.
bool TRTUFrame::GridKeyAccepted(QChar key, const QString& text, bool hasSelection, bool addressColumn) {
  const QChar c = key.toUpper();
  if (c == QLatin1Char('\b') || c == QLatin1Char('\r')) return true;
  const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const bool hex = c >= QLatin1Char('A') && c <= QLatin1Char('F');
  if (!digit && !(addressColumn && hex)) return false;
  return hasSelection || text.size() < (addressColumn ? 4 : 3);
}

bool TRTUFrame::eventFilter(QObject* watched, QEvent* event) {
  // Other watched objects lack the property, so their events go straight to the base class.
  if (event->type() == QEvent::KeyPress && watched->property("addressColumn").isValid()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Characters only: Esc, Tab and the arrows keep their meaning.
    if (edit && !typed.isEmpty() && typed[0] != QChar(27) && typed[0] != QLatin1Char('\t')) {
      const bool address = watched->property("addressColumn").toBool();
      // Returning true swallows the key, so the cell never sees a refused character.
      if (!GridKeyAccepted(typed[0], edit->text(), edit->hasSelectedText(), address)) return true;
      // Only a to f in the address column can get here, as other lower-case letters were refused
      // above. insert replaces the selection as normal typing would, and returning true stops the
      // original letter from being added as well.
      if (typed[0].isLower()) {
        edit->insert(typed.toUpper());
        return true;
      }
    }
  }
  return TEditorFrame::eventFilter(watched, event);
}

// Tables are numbered from 1 and Grids from 0: table 3 (ТИ) is Grids[2]. Callers must pass 1 to 4,
// as there is no range check here.
RegisterGrid TRTUFrame::GridOf(int table) const { return ReadRegisterGrid(Grids[size_t(table - 1)], table); }

void TRTUFrame::ShowGrid(int table, const RegisterGrid& grid) { ShowRegisterGrid(Grids[size_t(table - 1)], grid); }

// Sorting, removal of duplicates and the search all ignore case, so "Abc" and "ABC" make one entry
// and either spelling selects it. A type the library lacks, or a device without a library, leaves
// index -1 and an empty current text; showFrom and readInto depend on that.
void TRTUFrame::fillTypeBox(const QString& type) {
  TRTU* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  QStringList names = lib ? lib->TypeNames() : QStringList();
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
              names.end());
  // The old value is put back rather than false, because showFrom calls this with the flag already
  // set and still needs it afterwards.
  const bool was = showing_;
  showing_ = true;
  TypeBox->clear();
  TypeBox->addItems(names);
  TypeBox->setCurrentIndex(TypeBox->findText(type, Qt::MatchFixedString));
  showing_ = was;
}

void TRTUFrame::showLogCounts(const TRTU& d) {
  LogParamCountLabels[0]->setText(QString::number(d.SystemLog.EventCount));
  LogParamCountLabels[1]->setText(QString::number(d.AlarmLog.EventCount));
}

void TRTUFrame::showFrom(TItem& item) {
  auto* d = dynamic_cast<TRTU*>(&item);
  if (!d) return;
  // Filling AddrEdit emits valueChanged; without the flag its handler would treat the stored
  // number as a user's edit.
  showing_ = true;
  // Must come before the check below, which uses the box's index to learn whether the library has
  // the type. The type is then applied before any field is filled, so the fields show the new
  // description.
  fillTypeBox(d->Name);
  // A new device whose type the library knows takes its description first.
  if (d->RebuildAll && TypeBox->currentIndex() >= 0) d->ApplyDeviceType();
  // The warning follows the stored address as soon as the device is shown, not only after an edit.
  ErrorLabel->setVisible(d->AddressTaken());
  PlaceEdit->setText(d->Place);
  AddrEdit->ShowStored(d->Number);
  RepeatEdit->ShowStored(d->Attempts);
  for (int table = TRTU::tTS; table <= TRTU::tTR; ++table) ShowGrid(table, RegisterGrid::Of(*d, table));
  TimeTUEdit->ShowStored(d->TUAutoOff);
  PasswordEdit->setText(d->TUPassword);
  PswdAddrEdit->setText(hex4(d->TUPasswordAddress));
  TimeAddrEdit->setText(hex4(d->TimeAddress));
  TimeStrEdit->setText(d->TimeString);
  CheckBoxMTS->setChecked(d->UseMTS);
  const ModbusLog* logs[2] = {&d->SystemLog, &d->AlarmLog};
  for (size_t k = 0; k < 2; ++k) {
    LogAddrEdits[k]->setText(hex4(logs[k]->StartAddress));
    LogSelectEdits[k]->setText(hex4(logs[k]->SelectAddress));
    LogRecDeltaEdits[k]->ShowStored(logs[k]->Interval);
    LogRecCountEdits[k]->ShowStored(logs[k]->RecordCount);
    LogRecStrEdits[k]->setText(logs[k]->RecordString);
  }
  showLogCounts(*d);
  SetDefButton->setEnabled(d->TemplateDevice() != nullptr);
  showing_ = false;
}

// The bus address is not read here: AddrEditChange has already stored it, and the TCP frame
// derives the number from the IP address. An item of another class is left untouched.
void TRTUFrame::readInto(TItem& item) {
  auto* d = dynamic_cast<TRTU*>(&item);
  if (!d) return;
  d->Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName);
  // The box is empty when the library lacks the device's type; the device then keeps the name it
  // has.
  if (!TypeBox->currentText().isEmpty()) d->setName(TypeBox->currentText());
  d->Attempts = uint8_t(RepeatEdit->value());
  d->TUAutoOff = uint16_t(TimeTUEdit->value());
  d->TimeAddress = readHex(TimeAddrEdit);
  d->TimeString = cp1251::storable(TimeStrEdit->text(), TItem::MaxName);
  QString password = cp1251::storable(PasswordEdit->text(), 4);
  // A password that is set always has four characters: "12" is stored as "12" and two spaces. An
  // empty one stays empty, so no password remains distinct from a password of spaces.
  if (!password.isEmpty()) password = password.leftJustified(4, QLatin1Char(' '));
  d->TUPassword = password;
  d->TUPasswordAddress = readHex(PswdAddrEdit);
  // Each grid is parsed from its cells and written to its own table, so the device takes over what
  // the cells hold, picked or typed.
  for (int table = TRTU::tTS; table <= TRTU::tTR; ++table) GridOf(table).ReadInto(*d);
  d->UseMTS = CheckBoxMTS->isChecked();
  ModbusLog* logs[2] = {&d->SystemLog, &d->AlarmLog};
  for (size_t k = 0; k < 2; ++k) {
    logs[k]->StartAddress = readHex(LogAddrEdits[k]);
    logs[k]->SelectAddress = readHex(LogSelectEdits[k]);
    logs[k]->Interval = uint16_t(LogRecDeltaEdits[k]->value());
    logs[k]->RecordCount = uint16_t(LogRecCountEdits[k]->value());
    logs[k]->RecordString = cp1251::storable(LogRecStrEdits[k]->text(), TItem::MaxName);
  }
}

void TRTUFrame::AddrEditChange(int value) {
  TRTU* d = device();
  if (showing_ || !d) return;
  // Rebuild and the caption are needed only for a real change, while the warning below is
  // refreshed in either case.
  if (value != d->Number) {
    d->Number = uint8_t(value);
    d->Rebuild();
    d->UpdateCaption();
  }
  ErrorLabel->setVisible(d->AddressTaken());
}

// Choosing the type the device already has does nothing, so its edited tables are not replaced by
// the library's. RebuildAll has to be set before ApplyTypeBox, which loads the new description
// only when it is set.
void TRTUFrame::TypeBoxChange(int) {
  TRTU* d = device();
  if (showing_ || !d || TypeBox->currentText() == d->Name) return;
  d->RebuildAll = true;
  ApplyTypeBox();
}

void TRTUFrame::ApplyTypeBox() {
  TRTU* d = device();
  if (!d) return;
  d->setName(TypeBox->currentText());
  d->UpdateCaption();
  if (d->RebuildAll) {
    // The lists are built afresh: what was edited in them goes with the old type.
    d->ReadFrame();
    // Has to follow ReadFrame: in the reverse order the old type's grids would be written over the
    // tables just loaded. ReadFrame still matters for fields such as the place and the attempts,
    // which ShowFrame then shows again.
    d->ApplyDeviceType();
    d->ShowFrame();
  }
}

// Stored at once instead of waiting for readInto, because Rebuild has to work with the new value.
void TRTUFrame::CheckBoxMTSClick(bool checked) {
  TRTU* d = device();
  if (showing_ || !d) return;
  d->UseMTS = checked;
  d->Rebuild();
}

void TRTUFrame::SaveButtonClick() {
  TRTU* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  if (!lib) return;
  Boxes& boxes = d->ctx().boxes;
  const QString name = AskTypeNameToSave(*lib, boxes, TypeBox->currentText(),
                                         QStringLiteral("Файл уже существует.\rПереписать настройку?"));
  // An empty name means there is nothing to save under, so the device is left as it was.
  if (name.isEmpty()) return;
  // Comes before setName because readInto sets the name from the type box and would undo the new
  // one. It also brings the current edits into what is saved.
  d->ReadFrame();
  const QString before = d->Name;
  d->setName(name);
  QString error;
  if (!d->SaveToLibrary(&error)) {
    // After a failed save the device goes back to its previous type name; the edits read from the
    // frame stay in it.
    d->setName(before);
    if (!error.isEmpty()) boxes.ShowError(error);
    return;
  }
  // Refilled from the library so that a newly saved type appears in the list and is selected.
  fillTypeBox(d->Name);
  d->UpdateCaption();
}

void TRTUFrame::DeleteButtonClick() {
  TRTU* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  // Stops when there is no library or the question is not confirmed. After a deletion the refilled
  // box normally has no selection, and readInto then leaves the device's name alone.
  if (!lib || !AskDeleteType(*lib, d->ctx().boxes, TypeBox->currentText(), this)) return;
  // The device keeps its type name and tables; only the library forgets the type.
  fillTypeBox(d->Name);
}

void TRTUFrame::AddDefButtonClick() {
  TRTU* d = device();
  if (!d) return;
  SetDefButton->setEnabled(true);
  d->StoreTemplate();
}

void TRTUFrame::SetDefButtonClick() {
  TRTU* d = device();
  if (!d || !d->ApplyTemplate()) return;
  // Cleared before the device is shown: showFrom applies the library's type while this flag is
  // set, which would replace the settings just taken from the template.
  d->RebuildAll = false;
  d->ShowFrame();
}

void TRTUFrame::SelectParamButtonClick(int table) {
  TRTU* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  const DeviceLibrary::Type* type = lib ? lib->FindType(d->Name) : nullptr;
  // The catalogue comes from the type's library file, so the button does nothing for a type the
  // library does not know.
  if (!type || table < TRTU::tTS || table > TRTU::tTR) return;
  const QString& section = modbus::CatalogueOf(table);
  // The three values are put in by one arg call, so a "%1" inside a type name is not taken for a
  // placeholder. Number 5 and name "X" after port prefix "P" give "P.5_X.".
  const QString prefix = QStringLiteral("%1.%2_%3.").arg(d->PortPrefix, QString::number(d->Number), d->Name);
  // The picker starts from the grid on screen, including edits the device has not received yet.
  TSelectParam picker(section,
                      RegisterPicker(GridOf(table), modbus::CatalogueLines(lib->FilePath(type->FileName), section), prefix),
                      this);
  if (picker.exec() == QDialog::Accepted) ShowGrid(table, picker.Picker().Grid());
  // Runs after a cancel too: the grid is then unchanged, but edits made before the dialog opened
  // are stored.
  d->ReadFrame();
}

void TRTUFrame::SelectLogParamButtonClick(int which) {
  TRTU* d = device();
  DeviceLibrary* lib = d ? d->Library() : nullptr;
  const DeviceLibrary::Type* type = lib ? lib->FindType(d->Name) : nullptr;
  if (!type) return;
  // A reference into the device, so an accepted choice goes straight to its log without passing
  // through readInto. Only the count is shown in the frame.
  ModbusLog& target = log(*d, which);
  TSelectLogParam picker(EventPicker(target, modbus::CatalogueLines(lib->FilePath(type->FileName),
                                                                    modbus::EventListOf(which))),
                         this);
  if (picker.exec() == QDialog::Accepted) picker.Picker().Accept(target);
  d->Rebuild();
  showLogCounts(*d);
}

// --- TRTUTCPFrame ----------------------------------------------------------------

TRTUTCPFrame::TRTUTCPFrame(QWidget* parent, TRTUTCP& device) : TRTUFrame(parent, device) {
  TitleLabel->setText(QStringLiteral("Устройство MODBUS-TCP"));
  AddrLabel->setText(QStringLiteral("Адрес RTU"));
  PageControl->setTabVisible(TabLogs, false);
  // The remembered tab may be the logs page, which this frame does not offer, so ТС is shown if it
  // is still the current one.
  if (PageControl->currentIndex() == TabLogs) PageControl->setCurrentIndex(TabTS);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  // Counts down so that the first octet is leftmost: k = 4 makes AddrEdit4 at index 0, and k = 1
  // makes AddrEdit1 at index 3.
  for (int k = 4; k >= 1; --k) {
    // The last octet is the device's number: 1 to 255.
    TSpinEdit* edit = spin(this, QStringLiteral("AddrEdit%1").arg(k), k == 1 ? 1 : 0, 255);
    OctetEdits[size_t(4 - k)] = edit;
    row->addWidget(edit);
  }
  row->addStretch();
  // Taken before anything is added, so the label and the octets share one new row below the
  // existing ones.
  const int at = top_->rowCount();
  top_->addWidget(label(this, QStringLiteral("IP адрес ")), at, 0);
  top_->addLayout(row, at, 1, 1, 3);
  // Only the last octet acts at once, since it is the device's number. The other three reach the
  // device through readInto.
  connect(OctetEdits[3], &QSpinBox::valueChanged, this, &TRTUTCPFrame::AddrEdit1Change);
}

// The first octet ends up in the highest byte: 1, 2, 3 and 4 give 0x01020304. showFrom splits the
// address in the same order, and the two must stay in step.
uint32_t TRTUTCPFrame::octets() const {
  uint32_t ip = 0;
  for (const TSpinEdit* e : OctetEdits) ip = ip << 8 | uint32_t(e->value() & 0xFF);
  return ip;
}

void TRTUTCPFrame::showFrom(TItem& item) {
  TRTUFrame::showFrom(item);
  auto* d = dynamic_cast<TRTUTCP*>(&item);
  if (!d) return;
  // The base class cleared the flag on its way out, so it is set again for the fields filled here.
  showing_ = true;
  // Replaces the device number that the base class has just put into this field.
  AddrEdit->ShowStored(d->UnitId);
  for (int k = 0; k < 4; ++k) OctetEdits[size_t(k)]->ShowStored(int(d->IPAddress >> (24 - 8 * k) & 0xFF));
  showing_ = false;
}

void TRTUTCPFrame::readInto(TItem& item) {
  TRTUFrame::readInto(item);
  auto* d = dynamic_cast<TRTUTCP*>(&item);
  if (!d) return;
  d->UnitId = uint8_t(AddrEdit->value());
  d->IPAddress = octets();
  // Keeps the number equal to the last octet, also when the address changed without
  // AddrEdit1Change.
  d->Number = uint8_t(d->IPAddress & 0xFF);
}

// Does not call the base version, which would store the unit id as the device's number.
void TRTUTCPFrame::AddrEditChange(int value) {
  TRTUTCP* d = tcp();
  if (showing_ || !d) return;
  d->UnitId = uint8_t(value);
}

void TRTUTCPFrame::AddrEdit1Change(int value) {
  TRTUTCP* d = tcp();
  if (showing_ || !d) return;
  if (value != d->Number) {
    d->SetLastOctet(uint8_t(value));
    d->Rebuild();
  }
  bool same = false;
  if (TPollingPort* port = d->Port())
    for (const TPollingDevice* other : port->Devices())
      if (auto* o = dynamic_cast<const TRTUTCP*>(other); o && o != d && o->IPAddress == d->IPAddress) same = true;
  ErrorLabel->setVisible(same);
}
