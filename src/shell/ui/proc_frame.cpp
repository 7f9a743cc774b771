#include "shell/ui/proc_frame.h"

#include "link/controller_link.h"
#include "model/context.h"
#include "platform/codec.h"
#include "shell/proc.h"
#include "shell/ui/spin_helpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace {

// The value a cell showed and its text: a cell whose text is still the one
// shown gives back the value exactly as stored, and a cell that holds no
// number keeps the value.
constexpr int ShownValueRole = Qt::UserRole + 1;
constexpr int ShownTextRole = Qt::UserRole + 2;
// The name column takes what the value columns leave, but no less.
constexpr int MinNameWidth = 100;

// Indexes without a range check, so the column must lie in 0 to Columns - 1. The heads serve the
// constructor and the error text of readInto.
const QString& columnHead(int column) {
  static const QString heads[TProcFrame::Columns] = {
      QStringLiteral("Наименование Группы"), QStringLiteral("Абсолютная апертура"),
      QStringLiteral("Относительная апертура, %"), QStringLiteral("Нижний порог"), QStringLiteral("Верхний порог")};
  return heads[column];
}

// QTableWidget has no item for a cell that was never filled; such a cell reads as empty text, so a
// blank row counts as unnamed.
QString cellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* cell = grid->item(row, column);
  return cell ? cell->text() : QString();
}

}  // namespace

TProcFrame::TProcFrame(QWidget* parent, TProc& proc, ControllerLink* link, std::function<QMenu*()> popupMenu)
    : TEditorFrame(parent, QStringLiteral("TProcFrame"), 17, &proc), link_(link) {
  if (popupMenu) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The callback is copied into the lambda and asked at each request; a null menu shows nothing.
    connect(this, &QWidget::customContextMenuRequested, this, [this, popupMenu](const QPoint& pos) {
      if (QMenu* menu = popupMenu()) menu->popup(mapToGlobal(pos));
    });
  }
  auto* layout = new QVBoxLayout(this);

  auto* heading = new QLabel(QStringLiteral("Процессор"), this);
  heading->setObjectName(QStringLiteral("Label1"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* placeRow = new QHBoxLayout;
  auto* placeLabel = new QLabel(QStringLiteral("Место установки"), this);
  placeLabel->setObjectName(QStringLiteral("Label2"));
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
  PlaceEdit->setMaxLength(TItem::MaxName);
  placeRow->addWidget(placeLabel);
  placeRow->addWidget(PlaceEdit, 1);
  layout->addLayout(placeRow);

  ProgButton = new QPushButton(QStringLiteral(" Перейти в режим записи программы работы контроллера "), this);
  ProgButton->setObjectName(QStringLiteral("ProgButton"));
  ProgButton->setToolTip(QStringLiteral("Выбор файла контроллера"));
  auto* progRow = new QHBoxLayout;
  progRow->addWidget(ProgButton);
  progRow->addStretch();
  layout->addLayout(progRow);

  Label3 = new QLabel(QStringLiteral("Таблица настройки спорадических Групп ТИ"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  layout->addWidget(Label3);

  // The column heads stand above the grid as panels of their own, so that
  // the firmware rule can hide them with the grid. They wrap onto two lines
  // and follow the widths of the grid's columns.
  auto* heads = new QHBoxLayout;
  heads->setSpacing(0);
  TableTI = new QTableWidget(MinRows, Columns, this);
  TableTI->setObjectName(QStringLiteral("TableTI"));
  // Shifts the heads by the grid's frame, so that the first one starts exactly above the first
  // column.
  heads->setContentsMargins(TableTI->frameWidth(), 0, 0, 0);
  const QFontMetrics metrics(font());
  // A value column fits the longest word of its head and a seven-digit number with sign and fraction.
  int valueWidths = 0;
  for (int c = 0; c < Columns; ++c) {
    auto* head = new QLabel(columnHead(c), this);
    head->setObjectName(QStringLiteral("Panel%1").arg(c + 2));
    head->setFrameStyle(QFrame::Panel | QFrame::Raised);
    head->setAlignment(Qt::AlignCenter);
    head->setWordWrap(true);
    heads_[size_t(c)] = head;
    heads->addWidget(head);
    // The name column gets its head here but no width: fitColumns gives it what is left over.
    if (c == 0) continue;
    int width = metrics.horizontalAdvance(QStringLiteral("-0000000,0"));
    for (const QString& word : columnHead(c).split(QLatin1Char(' ')))
      width = std::max(width, metrics.horizontalAdvance(word));
    TableTI->setColumnWidth(c, width + 8);
    valueWidths += width + 8;
  }
  heads->addStretch();
  layout->addLayout(heads);

  TableTI->horizontalHeader()->hide();
  TableTI->verticalHeader()->hide();
  TableTI->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Permanently visible, so the viewport keeps its width, and the columns theirs, when cellChanged
  // adds rows.
  TableTI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Room for the value columns, the narrowest name column, both frame edges and the scroll bar.
  // Below this width columns would be cut off, as there is no horizontal scroll bar.
  TableTI->setMinimumWidth(valueWidths + MinNameWidth + 2 * TableTI->frameWidth() +
                           TableTI->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  TableTI->setEditTriggers(QAbstractItemView::AllEditTriggers);
  TableTI->setItemDelegate(new TableTIDelegate(TableTI));
  // The columns depend on the width of the viewport, so its resize events are the ones to watch;
  // eventFilter answers them with fitColumns.
  TableTI->viewport()->installEventFilter(this);
  layout->addWidget(TableTI, 1);
  connect(TableTI->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) { heads_[size_t(column)]->setFixedWidth(width); });
  fitColumns();

  auto* passwords = new QGroupBox(QStringLiteral(" Требовать пароль для  "), this);
  passwords->setObjectName(QStringLiteral("GroupBox1"));
  auto* pl = new QVBoxLayout(passwords);
  auto check = [&](const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), passwords);
    box->setObjectName(QString::fromLatin1(name));
    pl->addWidget(box);
    return box;
  };
  // These four boxes stand for PasswordFlags[0] to [3] in this order; showFrom and readInto both
  // rely on it.
  CheckReadFile = check("CheckReadFile", "чтения файлов Конфигуратором");
  CheckWriteFile = check("CheckWriteFile", "записи файлов Конфигуратором");
  CheckReadMem = check("CheckReadMem", "чтения данных Диагностикой");
  CheckWriteMem = check("CheckWriteMem", "записи данных Диагностикой");
  layout->addWidget(passwords);
  // Takes the room the grid leaves when the firmware rule hides it.
  layout->addStretch();

  connect(ProgButton, &QPushButton::clicked, this, &TProcFrame::ProgButtonClick);
  connect(TableTI, &QTableWidget::cellChanged, this, &TProcFrame::cellChanged);
}

// Null when the item is not a TProc; the callers check for that.
TProc* TProcFrame::proc() const { return dynamic_cast<TProc*>(item()); }

// With value columns adding up to 400, a viewport of 600 gives the name column 200, while one of
// 450 would leave 50 and is raised to MinNameWidth, 100.
void TProcFrame::fitColumns() {
  int values = 0;
  for (int c = 1; c < Columns; ++c) values += TableTI->columnWidth(c);
  TableTI->setColumnWidth(0, std::max(MinNameWidth, TableTI->viewport()->width() - values));
  // The heads are set directly too: sectionResized reports only widths that change, and the value
  // columns got theirs before it was connected.
  for (int c = 0; c < Columns; ++c) heads_[size_t(c)]->setFixedWidth(TableTI->columnWidth(c));
}

bool TProcFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TableTI->viewport() && event->type() == QEvent::Resize) fitColumns();
  return TEditorFrame::eventFilter(watched, event);
}

// Tells whether key may be inserted at position into remaining, the text without its selected
// part. In "-5" a digit is refused at position 0, where it would land before the minus, and
// accepted from position 1 on. One separator is allowed, comma or point, and a minus only at the
// very start.
bool TProcFrame::TableTIKeyPress(int column, const QString& remaining, int position, QChar key) {
  if (column == 0) return true;
  // Backspace arrives as a character, and the delegate does not skip it, so it has to be let
  // through here.
  if (key == QChar(u'\b')) return true;
  if (key >= QChar(u'0') && key <= QChar(u'9')) return position > 0 || !remaining.startsWith(QChar(u'-'));
  if (key == QChar(u',') || key == QChar(u'.'))
    return !remaining.contains(QChar(u',')) && !remaining.contains(QChar(u'.')) &&
           (position > 0 || !remaining.startsWith(QChar(u'-')));
  if (key == QChar(u'-')) return position == 0 && !remaining.startsWith(QChar(u'-'));
  return false;
}

// Zero is shown as a blank cell, and readInto takes a blank as 0. Otherwise to_chars gives the
// shortest text that reads back as the same float: 0.1f becomes "0,1", not a long tail of digits.
QString TProcFrame::FormatValue(float value) {
  if (value == 0) return {};
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  return QString::fromLatin1(text, end - text).replace(QChar(u'.'), QChar(u','));
}

std::optional<float> TProcFrame::ParseValue(const QString& text) {
  QString t = text.trimmed();
  t.replace(QChar(u','), QChar(u'.'));
  // Straight to float: through a double the last digit could round twice.
  const QByteArray latin = t.toLatin1();
  float v = 0;
  const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
  // The whole text has to be a number: "12x" stops before the end and is refused. from_chars also
  // understands "inf" and "nan", which the isfinite test keeps out.
  if (latin.isEmpty() || error != std::errc() || end != latin.constData() + latin.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

void TProcFrame::showFrom(TItem& item) {
  auto* p = dynamic_cast<TProc*>(&item);
  if (!p) return;
  showing_ = true;
  PlaceEdit->setText(p->Place);
  const TiGroupTable& t = p->TiGroups;
  TableTI->clearContents();
  TableTI->setRowCount(std::max(MinRows, t.Count()));
  for (int i = 0; i < t.Count(); ++i) {
    const TiGroup& g = t.At(i);
    auto* nameCell = new QTableWidgetItem(g.Name);
    nameCell->setData(ShownTextRole, g.Name);
    TableTI->setItem(i, 0, nameCell);
    const float values[4] = {g.AbsAperture, g.RelAperture, g.LowerThreshold, g.UpperThreshold};
    for (int c = 1; c < Columns; ++c) {
      const QString text = FormatValue(values[c - 1]);
      auto* cell = new QTableWidgetItem(text);
      cell->setData(ShownValueRole, values[c - 1]);
      cell->setData(ShownTextRole, text);
      TableTI->setItem(i, c, cell);
    }
  }
  CheckReadFile->setChecked(p->PasswordFlags[0] != 0);
  CheckWriteFile->setChecked(p->PasswordFlags[1] != 0);
  CheckReadMem->setChecked(p->PasswordFlags[2] != 0);
  CheckWriteMem->setChecked(p->PasswordFlags[3] != 0);
  showing_ = false;
}

void TProcFrame::readInto(TItem& item) {
  auto* p = dynamic_cast<TProc*>(&item);
  if (!p) return;
  p->Place = cp1251::storable(PlaceEdit->text(), TItem::MaxName);
  // A cell still being edited counts with the text it holds.
  if (auto* d = qobject_cast<TableTIDelegate*>(TableTI->itemDelegate()); d && d->Editor) Q_EMIT d->commitData(d->Editor);

  p->TiGroups.Clear();
  QStringList bad;
  for (int r = 0; r < TableTI->rowCount(); ++r) {
    const QString name = cellText(TableTI, r, 0);
    // A row without a name is no group, unless it is a stored group (a
    // file may hold one) that the user left as it was shown.
    bool asShown = true;
    for (int c = 0; c < Columns && asShown; ++c) {
      const QTableWidgetItem* cell = TableTI->item(r, c);
      asShown = cell && cell->data(ShownTextRole).isValid() && cell->text() == cell->data(ShownTextRole).toString();
    }
    if (name.isEmpty() && !asShown) continue;
    TiGroup g;
    g.Name = name;
    float* targets[4] = {&g.AbsAperture, &g.RelAperture, &g.LowerThreshold, &g.UpperThreshold};
    for (int c = 1; c < Columns; ++c) {
      QTableWidgetItem* cell = TableTI->item(r, c);
      // A cell the user left alone gives back what was stored, bit for bit.
      if (cell && cell->data(ShownTextRole).isValid() && cell->text() == cell->data(ShownTextRole).toString()) {
        *targets[c - 1] = cell->data(ShownValueRole).toFloat();
        continue;
      }
      const QString text = cell ? cell->text().trimmed() : QString();
      if (text.isEmpty()) {
        *targets[c - 1] = 0;
        continue;
      }
      if (const std::optional<float> v = ParseValue(text)) {
        *targets[c - 1] = *v;
        continue;
      }
      // No number: the value shown before stays, and the cell shows it again.
      const float kept = cell->data(ShownValueRole).isValid() ? cell->data(ShownValueRole).toFloat() : 0.0f;
      *targets[c - 1] = kept;
      bad << QStringLiteral("«%1», %2: \"%3\"").arg(name.left(20), columnHead(c), text.left(12));
      const bool wasShowing = showing_;
      showing_ = true;
      cell->setText(cell->data(ShownTextRole).isValid() ? cell->data(ShownTextRole).toString() : FormatValue(kept));
      showing_ = wasShowing;
    }
    p->TiGroups.Append(g);
  }
  const QCheckBox* flags[] = {CheckReadFile, CheckWriteFile, CheckReadMem, CheckWriteMem};
  for (size_t i = 0; i < p->PasswordFlags.size(); ++i)
    p->PasswordFlags[i] = TakeBackChecked(flags[i], p->PasswordFlags[i]);
  if (!bad.isEmpty()) {
    QString text = QStringLiteral("В таблице групп ТИ не число, оставлено прежнее значение:");
    for (int i = 0; i < bad.size() && i < 3; ++i) text += QStringLiteral("\r\n") + bad[i];
    if (bad.size() > 3) text += QStringLiteral("\r\nи ещё %1").arg(bad.size() - 3);
    p->ctx().boxes.ShowError(text);
  }
}

int TProcFrame::namedRows() const {
  int n = 0;
  for (int r = 0; r < TableTI->rowCount(); ++r)
    if (!cellText(TableTI, r, 0).isEmpty()) ++n;
  return n;
}

// Only names matter here: values are checked in readInto, and clearing a name neither adds a group
// nor needs a new row.
void TProcFrame::cellChanged(int row, int column) {
  if (showing_ || column != 0 || cellText(TableTI, row, 0).isEmpty()) return;
  TProc* p = proc();
  if (!p) return;
  // The new name is already in the grid and included in the count, so exactly MaxGroups named rows
  // are still accepted.
  if (namedRows() > TiGroupTable::MaxGroups) {
    // Clearing the cell raises cellChanged again; the flag makes that nested call return at once.
    showing_ = true;
    TableTI->item(row, 0)->setText(QString());
    showing_ = false;
    p->ctx().boxes.ShowError(
        QStringLiteral("В таблице не более %1 групп ТИ: группа не добавлена.").arg(TiGroupTable::MaxGroups));
    return;
  }
  // A name in the last row opens the next one, so more than eight groups can be entered.
  if (row == TableTI->rowCount() - 1) TableTI->setRowCount(TableTI->rowCount() + 1);
}

void TProcFrame::ProgButtonClick() {
  TProc* p = proc();
  if (!p) return;
  Boxes& boxes = p->ctx().boxes;
  if (boxes.AskYesNo(QStringLiteral("Этот режим предназначен только для записи программы функционирования "
                                    "контроллера. \r\nДля записи конфигурации он не требуется. \r\nПерейти в "
                                    "режим записи программы контроллера?")) != mrOk)
    return;
  const QString failed = QStringLiteral("Ошибка при инициализации порта");
  // The frame can be built without a link; the button then reports the same port error as a failed
  // opening without a cause.
  if (!link_) {
    boxes.ShowError(failed);
    return;
  }
  // Program mode is entered only on a link that opened, and that link is closed again right after.
  // A failed opening is not closed, and it is reported only while ReportLinkErrors is set.
  if (link_->OpenControllerLink()) {
    link_->EnterProgramMode();
    link_->CloseControllerLink();
  } else if (link_->ReportLinkErrors) {
    const QString cause = link_->OpenError();
    boxes.ShowError(cause.isEmpty() ? failed : failed + QStringLiteral("\r\n") + cause);
  }
}

// --- TableTIDelegate ---------------------------------------------------------------

QWidget* TableTIDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // The line edit does not know its cell, so the column travels with it as a property for
  // eventFilter to pick the key rule.
  if (editor) editor->setProperty("column", index.column());
  // Kept so that readInto can commit an edit that is still open.
  Editor = editor;
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == 0) line->setMaxLength(TItem::MaxName);
  return editor;
}

bool TableTIDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Only typed text in a value column is filtered; names take any character, up to the length
    // set in createEditor.
    if (line && !typed.isEmpty() && line->property("column").toInt() > 0) {
      QString remaining = line->text();
      int position = line->cursorPosition();
      // A typed character replaces the selection, so the rule must see the text without it. With
      // "-5" fully selected, typing 7 is tested against an empty text at position 0 and accepted;
      // tested against "-5" it would be refused.
      if (line->hasSelectedText()) {
        remaining.remove(line->selectionStart(), line->selectedText().size());
        position = line->selectionStart();
      }
      for (QChar ch : typed) {
        // Navigation and editing keys carry no text or a control code the
        // filter leaves alone; Ctrl+letters (paste among them) are dropped.
        if (ch == QChar(u'\r') || ch == QChar(u'\n') || ch == QChar(u'\t') || ch == QChar(0x1B) ||
            ch == QChar(0x7F))
          break;
        // Returning true swallows the key press, so the line edit never receives a refused
        // character.
        if (!TProcFrame::TableTIKeyPress(line->property("column").toInt(), remaining, position, ch)) return true;
      }
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}
