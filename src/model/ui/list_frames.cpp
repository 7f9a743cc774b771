/*
 * Runs the editor frame of a signal list: it paints the rows, turns mouse and keyboard input into
 * changes of the list, and polls the controller for live values. TParamListBox deals with
 * scrolling and raw events and passes them to its TFrameParams, which finds the row and column and
 * works on the list behind Params(). Dialogs, drags and link reads run events while they wait, so
 * a WaitGuard holds back a deferred delete of the frame, and code that goes on afterwards checks
 * again that the frame and its list are there.
 */
#include "model/ui/list_frames.h"

#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tigroups.h"
#include "model/tree.h"
#include "model/ui/list_frames_old.h"
#include "model/ui/signal_editors.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const SignalsMime = "application/x-velto-signals";

const QColor FreeGrey(224, 224, 224);
const QColor SeparatorGrey(128, 128, 128);
const QColor CaptionGreen(0, 128, 0);
const QColor CaptionRed(255, 0, 0);

// The program's link as the live view sees it, with the flag that tells
// the other controller commands to wait.
class FrameLiveLink final : public ILiveLink {
public:
  // Both pointers are borrowed and may be null: without a link Open gives a cause and reads fail,
  // and without the flag polling is simply not announced. The wrapper has no state of its own, so
  // callers build a new one on the stack whenever they need it.
  FrameLiveLink(ILiveLink* link, bool* busy) : link_(link), busy_(busy) {}
  bool Busy() const override { return (busy_ && *busy_) || (link_ && link_->Busy()); }
  void FlushArp() override {
    if (link_) link_->FlushArp();
  }
  bool Open(QString& cause) override {
    if (!link_) {
      cause = QStringLiteral("Связь с контроллером не настроена.");
      return false;
    }
    return link_->Open(cause);
  }
  void Close() override {
    if (link_) link_->Close();
  }
  bool ReadValue(uint16_t address, uint32_t& value) override { return link_ && link_->ReadValue(address, value); }
  bool ReportErrors() const override { return !link_ || link_->ReportErrors(); }
  // Busy reads this same flag, so while polling is on, any wrapper over the flag reports busy,
  // including the one that set it.
  void SetPolling(bool on) override {
    if (busy_) *busy_ = on;
  }

private:
  ILiveLink* link_;
  bool* busy_;
};

// The type column's icons: one box for a single-position ТС, two joined boxes for a pair.
void drawSingleIcon(QPainter& p, int x, int y) {
  p.setPen(QColor(0, 0, 160));
  p.setBrush(QColor(170, 200, 255));
  p.drawRect(x, y + 3, 9, 9);
  // Without this reset, a later drawRect with the same painter, such as the focus frame of a name
  // cell, would be filled instead of outlined.
  p.setBrush(Qt::NoBrush);
}

void drawPairIcon(QPainter& p, int x, int y) {
  p.setPen(QColor(160, 0, 0));
  p.setBrush(QColor(255, 190, 170));
  p.drawRect(x, y + 3, 9, 9);
  p.drawRect(x + 4, y + 6, 9, 9 - 3);
  p.setBrush(Qt::NoBrush);
}

}  // namespace

namespace listpaint {

const QColor Silver(192, 192, 192);
const QColor LightGrey(212, 208, 200);
const QColor Navy(0, 0, 128);
const QColor TextGrey(128, 128, 128);

void drawSeparator(QPainter& p, const QRect& cell) {
  // The separator takes the last three pixels of the cell. The row painting leaves them free by
  // ending its text 3 pixels early and its focus frame just before them.
  const int x = cell.right();
  p.setPen(Qt::white);
  p.drawLine(x - 2, cell.top(), x - 2, cell.bottom());
  p.setPen(SeparatorGrey);
  p.drawLine(x - 1, cell.top(), x - 1, cell.bottom());
  p.setPen(Qt::white);
  p.drawLine(x, cell.top(), x, cell.bottom());
}

void drawMarkIcon(QPainter& p, int x, int y) {
  const QPoint tri[] = {QPoint(x + 1, y + 3), QPoint(x + 8, y + 8), QPoint(x + 1, y + 13)};
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 0, 0));
  p.drawPolygon(tri, 3);
  p.setBrush(Qt::NoBrush);
}

QColor nameInk(const TParam* p, bool selected) {
  // Selection comes first because the selected cell is filled with navy, on which the other inks
  // would be hard to read. A row without a signal falls back to black.
  if (selected) return Qt::white;
  if (!p) return Qt::black;
  switch (NameColourOf(*p)) {
    case NameColour::Grey: return TextGrey;
    case NameColour::Blue: return Qt::blue;
    case NameColour::Black: break;
  }
  return Qt::black;
}

}  // namespace listpaint

using namespace listpaint;

// --- waits ---------------------------------------------------------------------------

class TFrameParams::WaitGuard {
public:
  // Waits can nest, for example a drag inside another handler, so they are counted, and a held
  // delete is carried out when the last guard ends.
  explicit WaitGuard(TFrameParams* f) : f_(f) { ++f->waits_; }
  ~WaitGuard() {
    // The QPointer is null when the frame was destroyed during the wait by something other than a
    // deferred delete; its counter must not be touched then.
    if (!f_ || --f_->waits_ > 0 || !f_->deletePending_) return;
    // Not deleteLater() again: Qt drops a second deferred delete of an object
    // whose first one it has already handed out.
    f_->deletePending_ = false;
    TFrameParams* f = f_;
    // The delete is queued because members of the frame are still running further up the stack.
    // Another wait may begin before the call is delivered, so the count is checked again, and if
    // one is running the delete is handed to that wait's guard. With the frame as context, Qt
    // drops the call if the frame dies first.
    QMetaObject::invokeMethod(
        f,
        [f] {
          if (f->waits_ > 0)
            f->deletePending_ = true;
          else
            delete f;
        },
        Qt::QueuedConnection);
  }
  WaitGuard(const WaitGuard&) = delete;
  WaitGuard& operator=(const WaitGuard&) = delete;

private:
  QPointer<TFrameParams> f_;
};

// Returning true swallows the deferred delete, so the frame lives on until the guard of the
// running wait carries the delete out.
bool TFrameParams::event(QEvent* e) {
  if (e->type() == QEvent::DeferredDelete && waits_ > 0) {
    // A handler of this frame is still waiting further up the stack.
    deletePending_ = true;
    return true;
  }
  return TEditorFrame::event(e);
}

// --- TParamListBox ---------------------------------------------------------------------

TParamListBox::TParamListBox(TFrameParams& frame) : QAbstractScrollArea(&frame), frame_(frame) {
  setObjectName(QStringLiteral("ListBox"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
}

int TParamListBox::topRow() const { return verticalScrollBar()->value(); }
void TParamListBox::setTopRow(int row) { verticalScrollBar()->setValue(row); }
// A row that is partly visible at the bottom is not counted, so scrollToRow brings a row fully
// into view. The minimum of 1 keeps the page keys moving in a very low window.
int TParamListBox::visibleRows() const { return std::max(1, viewport()->height() / RowHeight); }

int TParamListBox::rowAt(const QPoint& pos) const {
  const TParams* list = frame_.Params();
  // Integer division rounds towards zero, so without this test a position slightly above the
  // viewport would count as the top row.
  if (!list || pos.y() < 0) return -1;
  const int row = topRow() + pos.y() / RowHeight;
  return row < list->Count ? row : -1;
}

void TParamListBox::updateScrollRange() {
  const TParams* list = frame_.Params();
  const int count = list ? list->Count : 0;
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(visibleRows());
  // The last position shows a full last page: 100 rows with 20 visible scroll from 0 to 80. A list
  // that fits has the range 0 to 0.
  bar->setRange(0, std::max(0, count - visibleRows()));
}

// Scrolls no further than needed. With top row 10 and 20 visible rows, row 29 is already in view,
// while row 30 moves the top to 30 - 20 + 1 = 11 and appears at the bottom.
void TParamListBox::scrollToRow(int row) {
  const int top = topRow();
  if (row < top)
    setTopRow(row);
  else if (row >= top + visibleRows())
    setTopRow(row - visibleRows() + 1);
}

void TParamListBox::keyPressEvent(QKeyEvent* e) {
  const TParams* list = frame_.Params();
  const int count = list ? list->Count : 0;
  const int current = frame_.itemIndex();
  int row = current;
  switch (e->key()) {
    case Qt::Key_Up: row = current - 1; break;
    case Qt::Key_Down: row = current + 1; break;
    case Qt::Key_PageUp: row = current - visibleRows(); break;
    case Qt::Key_PageDown: row = current + visibleRows(); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  // The key is accepted before the test for an empty list, so a navigation key is used up here
  // even when there is nothing to walk over.
  e->accept();
  if (count == 0) return;
  if (current < 0) row = 0;  // nothing marked yet: the walk starts at the top
  // Steps beyond the ends stop at the first or last row: Page Up from row 3 with 20 visible rows
  // gives -17 and lands on 0.
  frame_.walkTo(std::clamp(row, 0, count - 1), e->modifiers() & Qt::ShiftModifier);
}

void TParamListBox::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  updateScrollRange();
}

void TParamListBox::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  p.fillRect(e->rect(), Qt::white);
  frame_.ListBoxDrawItems(p, e->rect());
}

void TParamListBox::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = e->position().toPoint();
  pressPos_ = pos;
  pressed_ = e->button() == Qt::LeftButton;
  // This may open a modal editor that runs events, so the press is recorded first and nothing of
  // this object is touched afterwards.
  frame_.ListBoxMouseDown(e->button(), pos, e->modifiers());
}

void TParamListBox::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !(e->buttons() & Qt::LeftButton) ||
      (e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
    return;
  // Cleared before the drag starts, so further moves of the same press cannot start a second one.
  // The row tested next is the one that was pressed, not the one the pointer has reached by now.
  pressed_ = false;
  if (frame_.canStartDrag(rowAt(pressPos_))) frame_.startDrag();
  // Nothing of this object is touched after the drag: it ran events.
}

void TParamListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) frame_.ListBoxDoubleClick(e->position().toPoint());
}

TFrameParams* SignalDragSource(const QDropEvent* e) {
  if (!e || !e->mimeData() || !e->mimeData()->hasFormat(QString::fromLatin1(SignalsMime))) return nullptr;
  // source() is null for a drag from another program, and the cast fails for any other widget.
  // Both give nullptr, which acceptsDrop refuses.
  auto* box = qobject_cast<TParamListBox*>(e->source());
  return box ? &box->frame() : nullptr;
}

TFrameParams* TParamListBox::sourceOf(const QDropEvent* e) const { return SignalDragSource(e); }

void TParamListBox::dragEnterEvent(QDragEnterEvent* e) {
  if (frame_.acceptsDrop(sourceOf(e)))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TParamListBox::dragMoveEvent(QDragMoveEvent* e) {
  if (frame_.acceptsDrop(sourceOf(e)))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TParamListBox::dropEvent(QDropEvent* e) {
  TFrameParams* source = sourceOf(e);
  if (!frame_.acceptsDrop(source)) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  const TParams* list = frame_.Params();
  int row = rowAt(e->position().toPoint());
  // A drop below the last row counts as the position after it, so the signals go to the end of the
  // list.
  if (row < 0) row = list ? list->Count : 0;
  frame_.dropFrom(source, row);
}

// --- TFrameParams ----------------------------------------------------------------------

TFrameParams::TFrameParams(QWidget* parent, const QString& frameClass, TParams& list,
                           const ListFrameServices& services)
    : TEditorFrame(parent, frameClass, HelpContext, &list), services_(services), poll_(services.ctx.boxes) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);

  headerModel_ = new QStandardItemModel(0, 1, this);
  headerModel_->setHorizontalHeaderLabels({QStringLiteral(" №")});
  HeaderControl1 = new QHeaderView(Qt::Horizontal, this);
  HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
  HeaderControl1->setModel(headerModel_);
  HeaderControl1->setSectionsClickable(false);
  HeaderControl1->setHighlightSections(false);
  HeaderControl1->setStretchLastSection(true);
  HeaderControl1->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  HeaderControl1->setMinimumSectionSize(8);
  HeaderControl1->resizeSection(0, 49);
  // One line of titles; left to itself the header asks for several.
  HeaderControl1->setFixedHeight(HeaderControl1->fontMetrics().height() + 6);
  ValueCheckBox = new QCheckBox(QStringLiteral("Значение"), this);
  ValueCheckBox->setObjectName(QStringLiteral("ValueCheckBox"));
  ValueCheckBox->hide();
  // Above the header where the frame is too narrow for both on one line.
  valueLine_ = new QHBoxLayout;
  valueLine_->setContentsMargins(0, 0, 0, 0);
  valueLine_->addStretch();
  layout->addLayout(valueLine_);
  top->addWidget(HeaderControl1, 1);
  top->addWidget(ValueCheckBox);
  headerLine_ = top;
  layout->addLayout(top);

  ListBox = new TParamListBox(*this);
  layout->addWidget(ListBox, 1);

  // The edit and both choice lists are children of the viewport, so the coordinates of rowRect and
  // columnSpan can be used for them unchanged.
  NameEdit = new QLineEdit(ListBox->viewport());
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setFrame(false);
  NameEdit->hide();
  NameEdit->installEventFilter(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(LivePoll::IntervalMs);
  // Single shot, because liveTick starts the timer again after a read has ended. A slow reply then
  // delays the next read instead of letting reads overlap.
  Timer1->setSingleShot(true);

  SelectBoxTS = new QListWidget(ListBox->viewport());
  SelectBoxTS->setObjectName(QStringLiteral("SelectBoxTS"));
  // The order matters: the row of the entry is passed to chooseType as the position to store, 0
  // for the first and 1 for the second.
  SelectBoxTS->addItems({QStringLiteral("Однопозиционный  (1, 30)"), QStringLiteral("Двухпозиционный  (3, 31)")});
  SelectBoxTS->hide();
  SelectBoxTS->installEventFilter(this);

  SelectBoxTI = new QListWidget(ListBox->viewport());
  SelectBoxTI->setObjectName(QStringLiteral("SelectBoxTI"));
  // The blank first entry lets the user take a signal out of its group, since chooseGroup stores
  // the text of the entry. The groups follow in table order, as they stand when the frame is
  // created.
  SelectBoxTI->addItem(QString());
  if (const TiGroupTable* groups = ctx().TiGroups)
    for (int i = 0; i < groups->Count(); ++i) SelectBoxTI->addItem(groups->At(i).Name);
  SelectBoxTI->hide();
  SelectBoxTI->installEventFilter(this);

  // This lone column is a placeholder. showFrom takes a column count of 1 as the sign that the
  // real columns have not been set yet.
  columns_ = {ColumnSpec{ListColumn::Number, QStringLiteral(" №"), 49}};

  // Cell positions come from the header's section sizes, so a resized section means the whole list
  // has to be painted again.
  connect(HeaderControl1, &QHeaderView::sectionResized, ListBox->viewport(), qOverload<>(&QWidget::update));
  connect(ValueCheckBox, &QCheckBox::toggled, this, &TFrameParams::setLiveView);
  connect(Timer1, &QTimer::timeout, this, &TFrameParams::liveTick);
  connect(SelectBoxTS, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* it) { chooseType(SelectBoxTS->row(it)); });
  connect(SelectBoxTI, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* it) { chooseGroup(SelectBoxTI->row(it)); });
}

TFrameParams::~TFrameParams() {
  // The frame going away ends the live view, so the link is closed.
  if (poll_.Running()) {
    FrameLiveLink live(services_.link, services_.controllerBusy);
    poll_.Stop(live);
  }
}

// The cast holds because the constructor passes a TParams as the item. After detach() the result
// is nullptr, so callers test it, and fetch it again after anything that ran events.
TParams* TFrameParams::Params() const { return static_cast<TParams*>(item()); }

void TFrameParams::addColumns(const TParams& list) { setColumns(ListColumns(list.ListKind, list.ListMode)); }

void TFrameParams::setColumns(std::vector<ColumnSpec> columns) {
  columns_ = std::move(columns);
  QStringList titles;
  for (const ColumnSpec& c : columns_) titles << c.title;
  headerModel_->setColumnCount(int(columns_.size()));
  headerModel_->setHorizontalHeaderLabels(titles);
  // The last column is left out because it stretches over the remaining width. Header sections and
  // columns_ share the same indexes, which columnSpan relies on.
  for (int i = 0; i + 1 < int(columns_.size()); ++i) {
    const int width = columns_[size_t(i)].width;
    // Sections have a minimum width; one of no width is not shown at all.
    HeaderControl1->setSectionHidden(i, width == 0);
    if (width > 0) HeaderControl1->resizeSection(i, width);
  }
}

void TFrameParams::showFrom(TItem& item) {
  auto* list = dynamic_cast<TParams*>(&item);
  // A frame shows just the list it was created for; any other item, or a frame already detached,
  // is ignored.
  if (!list || list != Params()) return;
  HeaderControl1->setVisible(list->ListMode != lmStorage);
  ValueCheckBox->setVisible(ListAllowsLiveValues(*list));
  if (columns_.size() == 1) addColumns(*list);
  placeValueBox();

  // A storage frame shades the signals that the current reference list of its kind can still take.
  shadeFree_ = false;
  held_.clear();
  if (list->ListMode == lmStorage) {
    const auto* current = dynamic_cast<const TParams*>(ctx().CurrentItem);
    if (current && current->ListMode == lmReference && current->ListKind == list->ListKind) {
      shadeFree_ = true;
      held_.reserve(current->Count);
      // The names already in the reference list are gathered once here, so the painting can tell
      // for each storage row whether its signal is still free without searching that list.
      for (int i = 0; i < current->Count; ++i)
        if (const TParam* p = current->Items[size_t(i)]) held_.insert(p->Name);
    }
  }
  // The list may have become shorter since the row was marked. An empty list gives -1, which means
  // no row.
  if (itemIndex_ >= list->Count) itemIndex_ = list->Count - 1;
  const int top = ListBox->topRow();
  ListBox->updateScrollRange();
  ListBox->setTopRow(top);
  show();
  ListBox->viewport()->update();
}

// Gives the left edge and the edge just past the right one, in viewport pixels. With widths 49 and
// 200 before the last column, a viewport of 300 gives 0-49, 49-249 and 249-300. In a viewport of
// 200 the second is cut to 49-200 and the last is empty. A column the frame does not have gives an
// empty span at 0.
std::pair<int, int> TFrameParams::columnSpan(ListColumn column) const {
  const int width = ListBox->viewport()->width();
  const bool header = !HeaderControl1->isHidden();
  int x = 0;
  for (int i = 0; i < int(columns_.size()); ++i) {
    const bool last = i + 1 == int(columns_.size());
    // With the header hidden, as in a storage frame, its sizes are not used and the designed
    // widths apply.
    int w = last ? width - x : (header ? HeaderControl1->sectionSize(i) : columns_[size_t(i)].width);
    w = std::max(0, std::min(w, width - x));
    if (columns_[size_t(i)].column == column) return {x, x + w};
    x += w;
  }
  return {0, 0};
}

ListColumn TFrameParams::columnAt(int x) const {
  for (const ColumnSpec& c : columns_) {
    const auto [l, r] = columnSpan(c.column);
    if (x >= l && x < r) return c.column;
  }
  // No span contains x when it lies outside the viewport, so the last column takes it.
  return columns_.back().column;
}

void TFrameParams::setItemIndex(int row) {
  itemIndex_ = row;
  ListBox->viewport()->update();
}

QRect TFrameParams::rowRect(int row) const {
  return QRect(0, (row - ListBox->topRow()) * TParamListBox::RowHeight, ListBox->viewport()->width(),
               TParamListBox::RowHeight);
}

void TFrameParams::refreshLists() {
  // A change in one list can alter what other frames show, such as the shading of free signals, so
  // the storage does the refresh where there is one. Otherwise repainting this frame has to do.
  if (TStorage* s = ctx().Storage.get())
    s->RefreshLists();
  else
    ListBox->viewport()->update();
}

void TFrameParams::ListBoxMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers mods) {
  const int row = ListBox->rowAt(pos);
  // A press with another button, or below the last row, clears the selection.
  if (button != Qt::LeftButton || row < 0) {
    clearPressed();
    return;
  }
  rowPressed(row, columnAt(pos.x()), mods);
}

void TFrameParams::ListBoxDoubleClick(const QPoint& pos) {
  const int row = ListBox->rowAt(pos);
  if (row >= 0) rowDoubleClicked(row, columnAt(pos.x()));
}

void TFrameParams::clearPressed() {
  if (TParams* list = Params()) ClearSelection(*list);
  refreshLists();
}

void TFrameParams::rowPressed(int row, ListColumn column, Qt::KeyboardModifiers mods) {
  TParams* list = Params();
  if (!list || !list->Row(row)) return;
  setItemIndex(row);
  // chooseType, BeginEditName and EndEditName work on CurrentRow later, after the popup or edit
  // has been open for a while, so it is set before any of them can open.
  CurrentRow = row;
  CurrentColumn = -1;
  for (int i = 0; i < int(columns_.size()); ++i)
    if (columns_[size_t(i)].column == column) CurrentColumn = i;
  switch (column) {
    case ListColumn::Number:
    case ListColumn::Address: return;
    case ListColumn::Inversion:
      // The test comes before the selection changes, so a click on a cell that cannot be toggled
      // leaves the selection as it was.
      if (!CanToggleInversion(*list, row)) return;
      SelectOnly(*list, row);
      ToggleInversion(*list, row);
      refreshLists();
      return;
    case ListColumn::Type:
      if (!CanChooseType(*list, row)) return;
      SelectOnly(*list, row);
      refreshLists();
      if (ctx().TwoPosTSAllowed) openTypeChoice(row);
      return;
    case ListColumn::Calc:
      SelectOnly(*list, row);
      refreshLists();
      editTi(row);
      return;
    case ListColumn::Group:
      SelectRow(*list, row);
      refreshLists();
      openGroupChoice(row);
      return;
    case ListColumn::Blocking:
      SelectOnly(*list, row);
      refreshLists();
      editTu(row);
      return;
    case ListColumn::Name:
      if (mods & Qt::ControlModifier)
        ToggleSelected(*list, row);
      else if (mods & Qt::ShiftModifier)
        SelectRange(*list, row);
      else
        SelectRow(*list, row);
      refreshLists();
      return;
  }
}

void TFrameParams::walkTo(int row, bool extend) {
  TParams* list = Params();
  if (!list || !list->Row(row)) return;
  setItemIndex(row);
  CurrentRow = row;
  // With Shift the selection is extended to the new row; otherwise that row becomes the whole
  // selection.
  if (extend)
    SelectRange(*list, row);
  else
    SelectOnly(*list, row);
  ListBox->scrollToRow(row);
  refreshLists();
}

void TFrameParams::rowDoubleClicked(int row, ListColumn column) {
  const TParams* list = Params();
  const TParam* p = list ? list->Row(row) : nullptr;
  // Names can be edited by double click just in a list of mode lmOwn, and not on a locked signal.
  if (column != ListColumn::Name || !p || list->ListMode != lmOwn || p->Locked) return;
  CurrentRow = row;
  BeginEditName();
}

void TFrameParams::BeginEditName() {
  const TParams* list = Params();
  const TParam* p = list ? list->Row(CurrentRow) : nullptr;
  if (!p) return;
  const int left = columnSpan(ListColumn::Name).first + 4;
  openNameEdit(left, ListBox->viewport()->width() - left, EditNameText(*p));
}

void TFrameParams::openNameEdit(int left, int width, const QString& text) {
  // Scrolling has to come first, because rowRect is relative to the top row and would otherwise
  // place the edit where the row used to be.
  ListBox->scrollToRow(CurrentRow);
  const QRect r = rowRect(CurrentRow);
  NameEdit->setGeometry(left, r.top(), std::max(20, width), r.height());
  NameEdit->setText(text);
  NameEdit->show();
  NameEdit->raise();
  NameEdit->setFocus(Qt::OtherFocusReason);
  NameEdit->selectAll();
}

NameCommit TFrameParams::EndEditName() {
  // The edit can be ended by Enter, an arrow key or loss of focus, so a call that finds it already
  // closed must do nothing.
  if (NameEdit->isHidden()) return NameCommit::Unchanged;
  TParams* list = Params();
  NameCommit result = NameCommit::Unchanged;
  // Once the tree has let go of the list there is nothing to commit to, so the edit is closed and
  // its text dropped.
  if (list) {
    result = CommitName(*list, CurrentRow, NameEdit->text());
    if (result == NameCommit::Empty) return result;  // nothing taken; the edit stays open
  }
  closeNameEdit();
  return result;
}

void TFrameParams::closeNameEdit() {
  ending_ = true;  // hiding the edit moves the focus: that must not commit again
  NameEdit->clear();
  NameEdit->hide();
  ending_ = false;
  ListBox->viewport()->update();
}

void TFrameParams::runWaiting(const std::function<void()>& wait) {
  WaitGuard guard(this);
  wait();
}

void TFrameParams::openTypeChoice(int row) {
  const TParam* p = Params() ? Params()->Row(row) : nullptr;
  if (!p) return;
  const auto [left, right] = columnSpan(ListColumn::Type);
  const int h = 2 * SelectBoxTS->sizeHintForRow(0) + 2 * SelectBoxTS->frameWidth();
  const int w = std::max(right - left, SelectBoxTS->sizeHintForColumn(0) + 2 * SelectBoxTS->frameWidth() + 4);
  int y = rowRect(row).bottom() + 1;
  // If the choice does not fit below the row, it opens above it: 40 pixels high in a viewport of
  // 300, a row with its top at 270 puts it at 230. The max keeps its upper edge in view.
  if (y + h > ListBox->viewport()->height()) y = std::max(0, rowRect(row).top() - h);
  SelectBoxTS->setGeometry(left, y, w, h);
  SelectBoxTS->setCurrentRow(std::min<int>(p->Position, 1));
  SelectBoxTS->show();
  SelectBoxTS->raise();
  SelectBoxTS->setFocus(Qt::OtherFocusReason);
}

void TFrameParams::chooseType(int position) {
  // Hiding the list takes its focus, and the focus-out filter then calls this again; the hidden
  // test ends that second call before it can store anything.
  if (SelectBoxTS->isHidden()) return;
  SelectBoxTS->hide();
  if (TParams* list = Params(); list && position >= 0 && position <= 1) SetTsPosition(*list, CurrentRow, position);
  refreshLists();
}

void TFrameParams::openGroupChoice(int row) {
  const TParam* p = Params() ? Params()->Row(row) : nullptr;
  if (!p) return;
  const auto [left, right] = columnSpan(ListColumn::Group);
  // At most eight entries show at once, and the list scrolls through the rest.
  const int rows = std::min(SelectBoxTI->count(), 8);
  const int h = rows * std::max(SelectBoxTI->sizeHintForRow(0), 14) + 2 * SelectBoxTI->frameWidth();
  const int w = std::max(right - left, SelectBoxTI->sizeHintForColumn(0) + 2 * SelectBoxTI->frameWidth() + 20);
  int y = rowRect(row).bottom() + 1;
  if (y + h > ListBox->viewport()->height()) y = std::max(0, rowRect(row).top() - h);
  SelectBoxTI->setGeometry(left, y, w, h);
  // Stays -1 when the signal's group name is not among the entries. Leaving the list without a
  // choice then passes -1 to chooseGroup, which keeps the name as it is.
  int entry = -1;
  for (int i = 0; i < SelectBoxTI->count(); ++i)
    if (SelectBoxTI->item(i)->text() == p->TIGroupName) {
      entry = i;
      break;
    }
  SelectBoxTI->setCurrentRow(entry);
  SelectBoxTI->show();
  SelectBoxTI->raise();
  SelectBoxTI->setFocus(Qt::OtherFocusReason);
}

void TFrameParams::chooseGroup(int entry) {
  if (SelectBoxTI->isHidden()) return;
  SelectBoxTI->hide();
  TParams* list = Params();
  if (list && entry >= 0 && entry < SelectBoxTI->count()) {
    const QString name = SelectBoxTI->item(entry)->text();
    // The group goes to every selected signal of the list, not just to the row whose cell was
    // clicked.
    for (int i = 0; i < list->Count; ++i)
      if (TParam* p = list->Items[size_t(i)]; p && p->Selected) p->TIGroupName = name;
  }
  refreshLists();
}

void TFrameParams::editTi(int row) {
  TParams* list = Params();
  TParam* p = list ? list->Row(row) : nullptr;
  TEditorTI* editor = services_.editorTI ? services_.editorTI() : nullptr;
  if (!p || !editor) return;
  QPointer<TFrameParams> self(this);
  // The dialog runs events: the signal must outlive it whatever the tree does meanwhile.
  p->AddRef();
  int result = 0;
  {
    WaitGuard wait(this);
    result = editor->ExecuteEditorTI(*p);
  }
  // Pairs with AddRef and comes before the test of self, so the reference is given back even when
  // the frame is gone by now.
  TParam::Release(p);
  if (!self) return;
  // The user asked to see the groups, so the node of the current board is selected. Without a
  // selectNode service the request is posted, and the tree handles it after the current event.
  if (result == TEditorTI::GoToGroups && ctx().CurrentBoard && ctx().CurrentBoard->Node) {
    TreeNode* node = ctx().CurrentBoard->Node;
    if (services_.selectNode)
      services_.selectNode(node);
    else
      ctx().tree.PostSelectNode(node);
  }
  // The frame can outlive its list: after detach() Params() is nullptr and there is nothing to
  // refresh.
  if (Params()) refreshLists();
}

void TFrameParams::editTu(int row) {
  TParams* list = Params();
  TParam* p = list ? list->Row(row) : nullptr;
  TEditorTU* editor = services_.editorTU ? services_.editorTU() : nullptr;
  if (!p || !editor) return;
  QPointer<TFrameParams> self(this);
  // As in editTi, this reference keeps the signal alive while the dialog runs events.
  p->AddRef();
  {
    WaitGuard wait(this);
    editor->ExecuteEditorTU(*p);
  }
  TParam::Release(p);
  if (self && Params()) refreshLists();
}

bool TFrameParams::canStartDrag(int row) const {
  const TParams* list = Params();
  const TParam* p = list ? list->Row(row) : nullptr;
  if (!p) return false;
  if (list->ListMode == lmStorage) return ctx().Storage && ctx().Storage->AddSelectEnabled();
  // In a reference list the drag moves the selected signals, so it has to start on one of them.
  return list->ListMode == lmReference && p->Selected;
}

void TFrameParams::startDrag() {
  WaitGuard wait(this);  // the drag runs events until the drop
  // The drag must come from ListBox itself, because SignalDragSource finds the frame by casting
  // the source widget. The data stays empty: the format marks the drag, and the signals are taken
  // from the selection when it is dropped.
  auto* drag = new QDrag(ListBox);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(SignalsMime), QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction);
}

bool TFrameParams::acceptsDrop(const TFrameParams* source) const {
  const TParams* list = Params();
  const TParams* from = source ? source->Params() : nullptr;
  // A drop goes only to the frame that is current in the context, and only while both lists are
  // still attached to their frames.
  if (!list || !from || ctx().CurrentFrame != static_cast<const IEditorFrame*>(this)) return false;
  if (list->ListMode != lmReference) return false;
  // Dropping onto the same list reorders it. Any other source has to be a storage list with adding
  // enabled.
  if (source == this) return true;
  return from->ListMode == lmStorage && ctx().Storage && ctx().Storage->AddSelectEnabled();
}

void TFrameParams::dropFrom(const TFrameParams* source, int row) {
  if (!acceptsDrop(source)) return;
  TParams* list = Params();
  // Count itself is allowed, as it stands for the position after the last row.
  row = std::clamp(row, 0, list->Count);
  if (source == this) {
    // The mark follows the signals to the row that MoveSelectedTo returns.
    setItemIndex(MoveSelectedTo(*list, row));
    refreshLists();
  } else {
    ctx().Storage->InsertSelectedAt(row);
  }
}

void TFrameParams::updateCaption() {
  QFont f = ValueCheckBox->font();
  // Starting from the frame's own palette drops the green or red of an earlier state, so a normal
  // caption needs no case of its own.
  QPalette pal = palette();
  const LivePoll::Caption c = poll_.caption();
  f.setBold(c != LivePoll::Caption::Normal);
  if (c == LivePoll::Caption::Green) pal.setColor(QPalette::WindowText, CaptionGreen);
  if (c == LivePoll::Caption::Red) pal.setColor(QPalette::WindowText, CaptionRed);
  ValueCheckBox->setFont(f);
  ValueCheckBox->setPalette(pal);
}

void TFrameParams::setLiveView(bool on) {
  if (!on) {
    stopLiveView();
    return;
  }
  if (poll_.Running()) return;
  FrameLiveLink live(services_.link, services_.controllerBusy);
  QPointer<TFrameParams> self(this);
  bool started = false;
  {
    WaitGuard wait(this);  // the error box runs events
    started = Params() && poll_.Start(live);
  }
  if (!self) return;
  if (!started || !Params()) {
    // The list was detached while Start was running, so the polling that has just begun is stopped
    // again.
    if (started) poll_.Stop(live);
    // Unchecking the box would otherwise emit toggled and enter this method again with false.
    const QSignalBlocker block(ValueCheckBox);
    ValueCheckBox->setChecked(false);
    updateCaption();
    return;
  }
  updateCaption();
  ListBox->viewport()->update();
  Timer1->start();
}

void TFrameParams::stopLiveView() {
  // The timer stops first, so no tick is left to read over a link that is being closed.
  Timer1->stop();
  FrameLiveLink live(services_.link, services_.controllerBusy);
  poll_.Stop(live);
  if (ValueCheckBox->isChecked()) {
    const QSignalBlocker block(ValueCheckBox);
    ValueCheckBox->setChecked(false);
  }
  updateCaption();
  ListBox->viewport()->update();
}

void TFrameParams::liveTick() {
  Timer1->stop();
  if (!poll_.Running()) return;
  TParams* list = Params();
  if (!list) {
    stopLiveView();  // the tree has let go of the list
    return;
  }
  const std::optional<LivePoll::Request> request = poll_.Next(*list);
  // Nothing to read this time; the poll is asked again after another interval.
  if (!request) {
    Timer1->start();
    return;
  }
  FrameLiveLink live(services_.link, services_.controllerBusy);
  QPointer<TFrameParams> self(this);
  uint32_t value = 0;
  bool ok = false;
  {
    WaitGuard wait(this);
    ok = live.ReadValue(request->address, value);
  }
  // The reply was awaited with events running: the frame, the list and the row may all have changed.
  if (!self || !poll_.Running()) return;
  // The list is fetched again because the earlier pointer may refer to a list freed during the
  // read.
  list = Params();
  if (!list) {
    stopLiveView();
    return;
  }
  const LivePoll::Outcome outcome = poll_.Done(list, *request, ok, value);
  updateCaption();
  // The end of a cycle repaints the whole view. Another outcome that changes something repaints
  // the row of the request, and Nothing repaints no row.
  if (outcome == LivePoll::Outcome::Cycle)
    ListBox->viewport()->update();
  else if (outcome != LivePoll::Outcome::Nothing)
    ListBox->viewport()->update(rowRect(request->row));
  // The interval counts from the end of this read, not from its start.
  Timer1->start();
}

bool TFrameParams::eventFilter(QObject* watched, QEvent* e) {
  if (watched == NameEdit) {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndEditName();
        return true;
      }
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const TParams* list = Params();
        const int next = CurrentRow + (key == Qt::Key_Up ? -1 : 1);
        // EndEditName runs first in the condition, so the name is committed even on the first or
        // last row, where there is no next row to go to. An empty name keeps the edit open on its
        // row.
        if (EndEditName() != NameCommit::Empty && list && next >= 0 && next < list->Count) {
          CurrentRow = next;
          BeginEditName();
        }
        return true;
      }
    } else if (e->type() == QEvent::FocusOut && !ending_) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
      // Switching to another window or opening a popup, such as the context menu of the edit,
      // leaves the edit open. Other losses of focus commit the name.
      if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) EndEditName();
    }
  } else if (e->type() == QEvent::FocusOut && (watched == SelectBoxTS || watched == SelectBoxTI)) {
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
      // Leaving a choice list by a click elsewhere or by the keyboard takes the entry marked at
      // that moment, the same as clicking it.
      if (watched == SelectBoxTS)
        chooseType(SelectBoxTS->currentRow());
      else
        chooseGroup(SelectBoxTI->currentRow());
    }
  }
  return TEditorFrame::eventFilter(watched, e);
}

void TFrameParams::resizeEvent(QResizeEvent* e) {
  TEditorFrame::resizeEvent(e);
  placeValueBox();
  ListBox->viewport()->update();
}

void TFrameParams::placeValueBox() {
  // Beside the header while the last title still fits, else on a line of its own.
  int titles = 0;
  // Adds up the visible sections. The last one stretches, so its title text plus margins is
  // counted instead of its present width.
  for (int i = 0; i < HeaderControl1->count(); ++i)
    if (!HeaderControl1->isSectionHidden(i))
      titles += i + 1 < HeaderControl1->count()
                    ? HeaderControl1->sectionSize(i)
                    : HeaderControl1->fontMetrics().horizontalAdvance(
                          HeaderControl1->model()->headerData(i, Qt::Horizontal).toString()) +
                          2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, HeaderControl1);
  // With titles of 300 pixels and a box of 90, the box stands beside the header from a frame width
  // of 390 on.
  const bool beside = width() >= titles + ValueCheckBox->sizeHint().width();
  QBoxLayout* wanted = beside ? headerLine_ : valueLine_;
  // This runs on every resize, so the layouts are left alone when the box is already on the right
  // line.
  if (wanted->indexOf(ValueCheckBox) >= 0) return;
  (beside ? valueLine_ : headerLine_)->removeWidget(ValueCheckBox);
  wanted->addWidget(ValueCheckBox);
}

void TFrameParams::ListBoxDrawItems(QPainter& p, const QRect& area) {
  TParams* list = Params();
  if (!list) return;
  constexpr int RowHeight = TParamListBox::RowHeight;
  const int width = ListBox->viewport()->width();
  const int top = ListBox->topRow();
  // Only rows touched by the repainted area are drawn. With top row 10, an area reaching from the
  // third to the fifth visible row gives rows 12 to 14.
  const int first = std::max(top, top + area.top() / RowHeight);
  const int last = std::min(list->Count - 1, top + area.bottom() / RowHeight);
  const bool storage = list->ListMode == lmStorage;
  const bool live = ValueCheckBox->isChecked() && !ValueCheckBox->isHidden();
  // Live values take a strip at the right edge as wide as the check box, so they line up under it
  // when it stands beside the header.
  const int valueWidth = live ? ValueCheckBox->width() : 0;

  struct Span {
    ListColumn column;
    int left, right;
  };
  std::vector<Span> spans;
  for (const ColumnSpec& c : columns_) {
    const auto [l, r] = columnSpan(c.column);
    // Columns of no width are dropped here, so the painting below does not draw separators for
    // them.
    if (r > l) spans.push_back({c.column, l, r});
  }

  for (int row = first; row <= last; ++row) {
    const int y = (row - top) * RowHeight;
    const TParam* sig = list->Row(row);
    for (const Span& s : spans) {
      const QRect cell(s.left, y, s.right - s.left, RowHeight);
      const QRect text = cell.adjusted(2, 0, -3, 0);
      switch (s.column) {
        case ListColumn::Number: {
          // The lighter grey marks a signal the current reference list does not hold yet. Outside
          // that pairing of lists shadeFree_ is false and all numbers get the same grey.
          const bool free = shadeFree_ && sig && !heldByCurrent(sig->Name);
          p.fillRect(cell, free ? FreeGrey : Silver);
          p.setPen(Qt::black);
          p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, CellText(*list, row, s.column));
          break;
        }
        case ListColumn::Address: {
          p.fillRect(cell, LightGrey);
          int tx = text.left();
          // The lowest flag bit puts a mark in front of the address, and the text moves 10 pixels
          // to the right to clear it.
          if (list->RowFlags[size_t(row)] & 1) {
            drawMarkIcon(p, tx, y);
            tx += 10;
          }
          p.setPen(Qt::black);
          p.drawText(QRect(tx, y, text.right() - tx, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     CellText(*list, row, s.column));
          break;
        }
        case ListColumn::Type: {
          p.fillRect(cell, Qt::white);
          if (ctx().TwoPosTSAllowed) {
            const TypeIcon icon = TypeIconOf(*list, row);
            if (icon != TypeIcon::None) drawSingleIcon(p, text.left() + 2, y);
            // A pair shows both icons, the single box first and the joined boxes 14 pixels further
            // on.
            if (icon == TypeIcon::Pair) drawPairIcon(p, text.left() + 16, y);
          }
          break;
        }
        case ListColumn::Name: {
          const bool selected = sig && sig->Selected;
          p.fillRect(cell, selected ? Navy : QColor(Qt::white));
          p.setPen(nameInk(sig, selected));
          QRect nameRect = text;
          // The name ends before the value strip, so a long name cannot run into the value. The
          // max keeps the rectangle from turning inside out in a very narrow cell.
          if (live) nameRect.setRight(std::max(nameRect.left(), width - valueWidth - 1));
          p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, CellText(*list, row, s.column));
          if (live && sig) {
            const QRect valueRect(width - valueWidth, y, valueWidth, RowHeight);
            p.drawText(valueRect, Qt::AlignVCenter | Qt::AlignLeft, ValueText(*sig, list->ListKind));
          }
          if (row == itemIndex_ && ListBox->hasFocus()) {
            p.setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
            p.drawRect(cell.adjusted(0, 0, -4, -1));
          }
          break;
        }
        default:
          p.fillRect(cell, Qt::white);
          p.setPen(Qt::black);
          p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, CellText(*list, row, s.column));
          break;
      }
      // The name column of a storage frame goes without a separator; every other cell gets one.
      if (s.column != ListColumn::Name || !storage) drawSeparator(p, cell);
    }
  }
}

// --- registration -------------------------------------------------------------------------

void RegisterListFrames(FrameRegistry& frames, const ListFrameServices& services) {
  for (int kind = pkTS; kind <= pkMTS; ++kind) {
    const QString cls = QString::fromUtf8(ParamKindOf(kind)->FrameClass);
    // The factory keeps its own copies of the class name and the services, because it is called
    // long after this function has returned. An item that is not a signal list gives nullptr, the
    // same result create has for an unknown class.
    frames.add(cls, [cls, services](QWidget* parent, TItem& item) -> TEditorFrame* {
      auto* list = dynamic_cast<TParams*>(&item);
      return list ? new TFrameParams(parent, cls, *list, services) : nullptr;
    });
  }
  // add() replaces an earlier factory of the same class, so the order counts: a class registered
  // here as well takes the place of the one from the loop.
  RegisterOldListFrames(frames, services);
}
