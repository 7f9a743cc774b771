#include "shell/ui/treeframe_widget.h"

#include "model/context.h"
#include "model/tree.h"
#include "model/ui/editor_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const char* const DragMime = "application/x-velto-tree-node";

QIcon makeIcon(const QColor& fill, const QString& glyph, bool cross) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(fill);
  p.setPen(fill.darker(160));
  // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the 16 by
  // 16 pixmap.
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QFont f = p.font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
  if (cross) {
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(2, 2, 14, 14);
    p.drawLine(14, 2, 2, 14);
  }
  return QIcon(pm);
}

}  // namespace

QVariant TreeDecoration(int imageIndex, int stateIndex) {
  struct Look {
    QColor color;
    const char* glyph;
  };
  static const std::map<int, Look> looks = {
      {0, {QColor(128, 128, 128), ""}},   {1, {QColor(0, 96, 160), "CPU"}}, {2, {QColor(0, 140, 60), ""}},
      {3, {QColor(40, 40, 120), "RTU"}},  {4, {QColor(160, 90, 0), "ТИ"}},  {5, {QColor(0, 110, 150), "ТС"}},
      {6, {QColor(150, 30, 30), "ТУ"}},   {7, {QColor(110, 60, 140), "ИИ"}}, {8, {QColor(0, 140, 60), "COM"}},
      {9, {QColor(90, 90, 40), "IO"}},    {12, {QColor(60, 100, 60), "ТР"}}, {14, {QColor(0, 80, 140), "IP"}},
      {13, {QColor(0, 140, 60), "ПУ"}},  // a control-point port linked to its board
      // Modbus devices.
      {28, {QColor(120, 70, 0), "MB"}},
  };
  // A negative image index normally means no icon, but a disallowed port must still show its
  // cross: (-1, 3) gives a grey box crossed in red, and (-1, 0) gives nothing. An index not in the
  // table gets the same grey box.
  if (imageIndex < 0 && stateIndex != 3) return {};
  auto it = looks.find(imageIndex);
  const Look look = it != looks.end() ? it->second : Look{QColor(100, 100, 100), ""};
  return makeIcon(look.color, QString::fromUtf8(look.glyph), stateIndex == 3);
}

// --- BlockTreeView ------------------------------------------------------------

BlockTreeView::BlockTreeView(TFrame1& frame, QWidget* parent) : QTreeView(parent), frame_(frame) {
  setObjectName(QStringLiteral("BlockTree"));
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  setDragEnabled(false);  // drags are started by hand, under the rules of the tree
  setDropIndicatorShown(true);
  // A press takes the focus in mousePressEvent, once the pressed node is known.
  setFocusPolicy(Qt::TabFocus);
  QFont f = font();
  f.setBold(true);
  setFont(f);
}

TreeNode* BlockTreeView::nodeAt(const QPoint& pos) const {
  return frame_.ctx().tree.nodeOf(indexAt(pos));
}

void BlockTreeView::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  // The frame's editor that gives up the focus may commit and rebuild its
  // item, adding or dropping rows above the one pressed: the press selects
  // the node it was made on, wherever that row is now.
  const TreeNode* pressed = nodeAt(pressPos_);
  const quint64 serial = pressed ? pressed->serial() : 0;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const TreeNode* now = nodeAt(pressPos_);
  if (serial && (!now || now->serial() != serial)) {
    if (TreeNode* node = frame_.ctx().tree.findBySerial(serial)) frame_.SelectNode(node);
    return;
  }
  QTreeView::mousePressEvent(event);  // a press selects the node first
  // The view marks the row under the cursor after the protocol ran: a
  // read-back that added or dropped rows above it has put another node there.
  frame_.SyncSelection();
}

void BlockTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  frame_.SyncSelection();
}

void BlockTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  frame_.SyncSelection();
}

void BlockTreeView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    QTreeView::mouseMoveEvent(event);
    return;
  }
  // A held button never drags the selection to another row (each row would
  // read back and build a frame): it can only start a drag of the pressed node.
  if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  TreeNode* node = nodeAt(pressPos_);
  if (!node || node != frame_.SelectedNode || !TFrame1::CanStartDrag(node)) return;
  dragged_ = node;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(DragMime), QByteArray::number(node->serial()));
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
  dragged_ = nullptr;
  // The drag took the button's release: the view would go on taking the
  // next click for a part of this one and leave the current row where it is.
  setState(NoState);
  frame_.SyncSelection();
}

void BlockTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Drags from other widgets or programs are refused, because no node of this tree stands behind
  // them.
  if (event->source() == this && dragged_)
    event->acceptProposedAction();
  else
    event->ignore();
}

void BlockTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const bool ok = event->source() == this && dragged_ &&
                  frame_.DragAccept(dragged_, nodeAt(event->position().toPoint()));
  if (ok)
    event->acceptProposedAction();
  else
    event->ignore();
}

void BlockTreeView::dropEvent(QDropEvent* event) {
  TreeNode* target = nodeAt(event->position().toPoint());
  // The target is checked again at the point of release, so Drop runs only for a pair that
  // DragAccept allows.
  if (event->source() != this || !dragged_ || !frame_.DragAccept(dragged_, target)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  frame_.Drop(dragged_, target);
}

// --- TFrame1Widget ------------------------------------------------------------

TFrame1Widget::TFrame1Widget(TFrame1& frame, const FrameRegistry& frames, QWidget* parent)
    : QWidget(parent), frame_(frame), frames_(frames) {
  setObjectName(QStringLiteral("Frame1"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter1"));
  Splitter->setChildrenCollapsible(false);
  layout->addWidget(Splitter);

  TreePanel = new QWidget(Splitter);
  TreePanel->setObjectName(QStringLiteral("TreePanel"));
  TreePanel->setMinimumWidth(100);
  auto* tl = new QVBoxLayout(TreePanel);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(0);
  ProgressBar1 = new QProgressBar(TreePanel);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setFixedHeight(12);
  ProgressBar1->setTextVisible(false);
  BlockTree = new BlockTreeView(frame, TreePanel);
  tl->addWidget(ProgressBar1);
  tl->addWidget(BlockTree);

  TopPanel = new QWidget(Splitter);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  TopPanel->setMinimumWidth(100);
  auto* fl = new QVBoxLayout(TopPanel);
  fl->setContentsMargins(0, 0, 0, 0);
  FrameArea = new QScrollArea(TopPanel);
  FrameArea->setObjectName(QStringLiteral("FrameArea"));
  FrameArea->setFrameShape(QFrame::NoFrame);
  FrameArea->setWidgetResizable(true);
  fl->addWidget(FrameArea);

  RightPanel = new QWidget(Splitter);
  RightPanel->setObjectName(QStringLiteral("RightPanel"));
  RightPanel->setMinimumWidth(100);
  auto* rl = new QVBoxLayout(RightPanel);
  rl->setContentsMargins(0, 0, 0, 0);
  // When the window is resized, the editor frame in the middle takes the difference and the outer
  // panels keep their widths.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setStretchFactor(2, 0);
  Splitter->setSizes({220, 440, 120});

  ModelContext& ctx = frame.ctx();
  ctx.tree.setDecorationProvider(&TreeDecoration);
  BlockTree->setModel(&ctx.tree);
  // This must follow setModel, which installs a selection model of its own and would replace the
  // shared one.
  BlockTree->setSelectionModel(frame.selectionModel());
  BlockTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(BlockTree, &QWidget::customContextMenuRequested, this, &TFrame1Widget::showContextMenu);
  connect(&ctx.tree, &ConfigTree::expandRequested, this, [this](TreeNode* n, bool expanded) {
    BlockTree->setExpanded(frame_.ctx().tree.indexOf(n), expanded);
  });
  connect(BlockTree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (!index.parent().isValid()) BlockTree->expand(index);  // the root never collapses
  });
  connect(&frame, &TFrame1::progressChanged, ProgressBar1, &QProgressBar::setValue);
  // The port menu copies the captions and states of its entries when it is built, so a change
  // rebuilds it. Other menus do not depend on those entries.
  connect(&frame, &TFrame1::portMenuChanged, this, [this] {
    if (menuId_ == PopupMenuId::PortMenu) setPopupMenu(menuId_);
  });
  // Registered once the panels and the tree exist, since the host calls use them.
  frame.setHost(this);
  // Nodes made before the view keep the expansion they asked for.
  for (TreeNode* n = ctx.tree.root(); n; n = n->getNext())
    if (n->expanded()) BlockTree->setExpanded(ctx.tree.indexOf(n), true);
}

TFrame1Widget::~TFrame1Widget() {
  // Another widget may have become the host since; then its registration and the current frame are
  // left alone.
  if (frame_.host() == this) {
    // The frame dies with this widget's children, so the context must not keep a pointer to it.
    if (current_ && frame_.ctx().CurrentFrame == current_) frame_.ctx().CurrentFrame = nullptr;
    frame_.setHost(nullptr);
  }
}

void TFrame1Widget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later showings keep the widths the user has set.
  if (sized_) return;
  // Sizes given before the first showing are scaled to nothing: give them now.
  sized_ = true;
  const int total = std::max(width(), 600);
  // Enough for the tree's texts; at the smallest window the editor frame needs the rest.
  const int tree = std::clamp(total / 5, 185, 260);
  // An item with a ListKind starts with the wide storage panel. A width of 1000 gives 200, 680 and
  // 120 without one, and 200, 360 and 440 with one.
  const int right = frame_.ctx().CurrentItem && frame_.ctx().CurrentItem->ListKind ? 440 : 120;
  Splitter->setSizes({tree, std::max(100, total - tree - right), right});
  // The engineer starts in the tree: arrows, Enter, Del and the menu key work at once.
  BlockTree->setFocus();
}

void TFrame1Widget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!sized_ || event->size().width() >= event->oldSize().width()) return;
  // A narrower window takes its room from the tree first, down to the width
  // the tree has at the first start, so the editor frame keeps its room.
  QList<int> sizes = Splitter->sizes();
  if (sizes.size() != 3) return;
  const int startTree = std::clamp(std::max(width(), 600) / 5, 185, 260);
  const int give = sizes[0] - startTree;
  if (give <= 0) return;
  sizes[0] -= give;
  sizes[1] += give;
  Splitter->setSizes(sizes);
}

void TFrame1Widget::setStoragePanel(QWidget* panel) {
  panel->setParent(RightPanel);
  RightPanel->layout()->addWidget(panel);
}

TEditorFrame* TFrame1Widget::currentFrameWidget() const { return current_; }

QMenu* TFrame1Widget::popupMenu() const { return menu_; }

IEditorFrame* TFrame1Widget::createFrame(const QString& frameClass, TItem& item) {
  TEditorFrame* f = frames_.create(frameClass, TopPanel, item);
  // Without a new frame the old one stays in place and current.
  if (!f) return nullptr;
  // The area would delete a frame it still holds: the old one is taken out first.
  if (QWidget* old = FrameArea->takeWidget()) {
    // takeWidget gives up ownership. Under TopPanel the old frame still has an owner until
    // destroyFrame is called for it.
    old->setParent(TopPanel);
    old->hide();
  }
  FrameArea->setWidget(f);
  // A widget put into a scroll area that is already visible stays hidden until it is shown
  // explicitly.
  f->show();
  current_ = f;
  return f;
}

void TFrame1Widget::destroyFrame(IEditorFrame* frame) {
  auto* f = dynamic_cast<TEditorFrame*>(frame);
  if (!f) return;
  // The frame destroyed may be an older one that createFrame has already replaced; the new one
  // then stays current.
  if (f == current_) current_ = nullptr;
  f->detach();
  // Taken out only if the area still holds this frame, otherwise its successor would be removed.
  if (FrameArea->widget() == f) FrameArea->takeWidget();
  // The frame may be in the middle of one of its own handlers: free it once that has returned.
  f->hide();
  f->setParent(nullptr);
  f->deleteLater();
}

// Gating goes one way: a false flag leaves the component as it is and does not show or enable it
// again. An unknown component is skipped.
void TFrame1Widget::gateComponent(IEditorFrame* frame, const QString& component, bool hide, bool disable) {
  auto* f = dynamic_cast<TEditorFrame*>(frame);
  QWidget* w = f ? f->component(component) : nullptr;
  if (!w) return;
  if (hide) w->hide();
  if (disable) w->setEnabled(false);
}

void TFrame1Widget::setComboIndex(IEditorFrame* frame, const QString& component, int index) {
  auto* f = dynamic_cast<TEditorFrame*>(frame);
  // A changed index emits the combo box's signals, so handlers the frame has connected run as they
  // do for a user's choice.
  if (auto* box = f ? f->component<QComboBox>(component) : nullptr) box->setCurrentIndex(index);
}

QMenu* TFrame1Widget::buildMenu(PopupMenuId id) {
  auto* m = new QMenu(this);
  auto entry = [&](const QString& name, const QString& caption, const QKeySequence& key, auto handler) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  auto addDevice = [&](const QString& caption, int tag, bool enter) {
    QAction* a = entry(QStringLiteral("AddDevice%1").arg(tag), caption, QKeySequence(), [this, tag] { frame_.AddRTUClick(tag); });
    // The menu shows the key as the keyboard names it ("Enter"; Qt's own name
    // of the main key is "Return"); both Enter keys add.
    if (enter) a->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    const TItem* item = frame_.ctx().CurrentItem;
    a->setEnabled(!item || item->CanAddDevice(tag));
  };
  auto del = [&] {
    entry(QStringLiteral("Delete"), QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete),
          [this] { frame_.DeleteClick(); });
  };
  auto cancel = [&] {
    m->addSeparator();
    m->addAction(QStringLiteral("Отмена"))->setObjectName(QStringLiteral("Cancel"));
  };
  switch (id) {
    case PopupMenuId::None:
      delete m;
      return nullptr;
    case PopupMenuId::PortMenu:
      for (const PortMenuEntry& e : frame_.PortMenu()) {
        if (e.tag == 0) continue;  // "Отмена" goes last, behind the separator
        QAction* a = m->addAction(e.caption);
        a->setObjectName(e.component);
        a->setEnabled(e.enabled);
        a->setVisible(e.visible);
        const int tag = e.tag;
        connect(a, &QAction::triggered, this, [this, tag] { frame_.AddPortClick(tag); });
      }
      cancel();
      break;
    case PopupMenuId::AddRTUMenu:
      addDevice(QStringLiteral("Добавить устройство"), 0, true);
      del();
      cancel();
      break;
    case PopupMenuId::AddKPMenu:
      addDevice(QStringLiteral("Добавить КП"), 0, true);
      del();
      cancel();
      break;
    case PopupMenuId::AddPCMenu:
      addDevice(QStringLiteral("Добавить ПЭВМ"), 0, true);
      cancel();
      break;
    case PopupMenuId::AddCC301Menu:
      addDevice(QStringLiteral("Добавить CC301"), 0, true);
      del();
      cancel();
      break;
    case PopupMenuId::AddCE303Menu:
      addDevice(QStringLiteral("Добавить CE303"), 0, true);
      del();
      cancel();
      break;
    case PopupMenuId::AddCE318Menu:
      addDevice(QStringLiteral("Добавить CE318"), 0, true);
      del();
      cancel();
      break;
    case PopupMenuId::AddTavLurMenu:
      addDevice(QStringLiteral("Добавить ТАВ-24"), 221, true);
      addDevice(QStringLiteral("Добавить ЛУР-12"), 222, false);
      addDevice(QStringLiteral("Добавить НЕК-24"), 229, false);
      del();
      cancel();
      break;
    case PopupMenuId::DeleteMenu:
      del();
      cancel();
      break;
    case PopupMenuId::DubbleDelMenu:
      entry(QStringLiteral("Dubble"), QStringLiteral("Дублировать"), QKeySequence(), [this] { frame_.DubblePCClick(); });
      del();
      cancel();
      break;
  }
  return m;
}

void TFrame1Widget::setPopupMenu(PopupMenuId menu) {
  menuId_ = menu;
  // One of the old menu's own actions may have led here, so it is freed later. Its actions are
  // deleted with it, which also takes them off the tree.
  if (menu_) menu_->deleteLater();
  menu_ = buildMenu(menu);
  // The shortcuts (Enter, Del) act while the tree has the focus.
  if (menu_)
    for (QAction* a : menu_->actions()) {
      a->setShortcutContext(Qt::WidgetShortcut);
      // A widget shortcut works only on widgets that hold the action, and the menu itself is
      // closed while the user is in the tree.
      BlockTree->addAction(a);
    }
}

void TFrame1Widget::showContextMenu(const QPoint& pos) {
  // A scroll area reports the position in viewport coordinates, so the viewport does the mapping,
  // not the tree.
  if (menu_) menu_->popup(BlockTree->viewport()->mapToGlobal(pos));
}

void TFrame1Widget::setStoragePanelWide(bool wide) {
  QList<int> sizes = Splitter->sizes();
  if (sizes.size() != 3) return;
  const int total = sizes[0] + sizes[1] + sizes[2];
  // A list's frame keeps 340 pixels (its titles, the ТИ list's too) and the
  // tree 150: in a small window the storage panel stays below 440 rather
  // than cutting the list off.
  constexpr int MinTree = 150, MinFrame = 340;
  const int right = wide ? std::max(sizes[2], std::max(120, std::min(440, total - MinTree - MinFrame)))
                         : std::min(sizes[2], 120);
  int tree = sizes[0];
  bool narrowed = false;
  if (wide) {
    // The editor frame keeps a usable width: the tree gives way first.
    const int room = std::max(MinTree, total - right - MinFrame);
    if (tree > room) {
      if (treeBeforeWide_ == 0) treeBeforeWide_ = tree;
      tree = room;
      narrowed = true;
    }
  } else if (treeBeforeWide_ > 0) {
    // The tree gets back what it gave up, unless the user has moved it since.
    if (tree == treeNarrowedTo_) tree = treeBeforeWide_;
    treeBeforeWide_ = 0;
  }
  const int middle = std::max(100, total - tree - right);
  Splitter->setSizes({tree, middle, right});
  if (narrowed) treeNarrowedTo_ = Splitter->sizes()[0];
}

void TFrame1Widget::setWaitCursor(bool on) {
  // Override cursors form a stack in Qt. Ignoring repeated calls keeps one push to one pop, so a
  // single "off" brings the normal cursor back.
  if (on == waitCursor_) return;
  waitCursor_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
