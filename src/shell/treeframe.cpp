/*
 * Turns clicks, menu commands, drags and resets into changes of the configuration tree, and keeps
 * the current item, its editor frame and the parameter storage in step. A change of the current
 * row goes through onCurrentChanged to ItemTreeChange, which reads the old frame back, destroys
 * it, opens the new item's frame and rebuilds the storage. Deleting and resetting raise busy_
 * first, so that selection signals from vanishing rows are merely noted in wanted_. Boards and
 * ports come from factories looked up by tag, so the ItemRegistry must be filled before any are
 * created.
 */
#include "shell/treeframe.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/storage.h"
#include "model/tree.h"
#include "shell/controller.h"
#include "shell/rs232.h"

// --- registry ---------------------------------------------------------------

const ItemFactory* ItemRegistry::board(int tag) const {
  // The result points into the map and is null for an unregistered tag. Adding other tags does not
  // move std::map entries, so the pointer stays valid, but registering the same tag again replaces
  // the function behind it.
  auto it = boards_.find(tag);
  return it == boards_.end() ? nullptr : &it->second;
}

const ItemFactory* ItemRegistry::port(int tag) const {
  auto it = ports_.find(tag);
  return it == ports_.end() ? nullptr : &it->second;
}

const std::function<void(TItem&, uint8_t)>* ItemRegistry::oldFirmwareDefaults(int tag) const {
  auto it = oldDefaults_.find(tag);
  return it == oldDefaults_.end() ? nullptr : &it->second;
}

// --- gating -------------------------------------------------------------------

std::vector<GateAction> GatingFor(const QString& frameClass, const ControllerIdent& ident, uint8_t controllerType) {
  // The rules are collected as plain data and touch no widget; ItemTreeChange applies them in list
  // order through the host. A class without rules, or firmware that meets no condition, gives an
  // empty list.
  std::vector<GateAction> out;
  auto hide = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) out.push_back({QString::fromLatin1(n), true, false, -1});
  };
  auto disable = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) out.push_back({QString::fromLatin1(n), false, true, -1});
  };
  // The minor test is on the plain number: 1.26 does not pass "minor below 2".
  const bool oldAddressing = ident.Major <= 2 && ident.Minor < 2;
  if (frameClass == QLatin1String("TGPSFrame")) {
    disable({"ProtBox"});
  } else if (frameClass == QLatin1String("TRS232Frame")) {
    disable({"InterfaceBox"});
  } else if (frameClass == QLatin1String("TCC301Frame")) {
    hide({"TypeEGroup"});
  } else if (frameClass == QLatin1String("TProcFrame")) {
    if (ident.Major == 1) hide({"Label3", "TableTI", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6"});
  } else if (frameClass == QLatin1String("TPCFrame")) {
    if (ident.Major == 1) disable({"RiseBoxTI", "CycleBoxTI", "AskBoxTI", "AskBoxTII"});
    // Versions 1.0, 1.1, 2.0 and 2.1 count as old addressing, 2.2 does not. Version 1.1 therefore
    // collects this entry on top of the four above, while 2.1 gets this one alone.
    if (oldAddressing) disable({"TabSheetAddr"});
  } else if (frameClass == QLatin1String("TPUFrame")) {
    if (ident.Major == 1) {
      disable({"RiseBoxTI", "CycleBoxTI", "AskBoxTI", "AskBoxTII"});
      hide({"Label27", "AsduAddr101Edit"});
    }
    if (oldAddressing) {
      disable({"TabSheetAddr"});
      // Pushed by hand because it carries a combo index: entry 2 is selected first and the box is
      // then disabled, which fixes the choice for the user.
      out.push_back({QStringLiteral("ProtBox"), false, true, 2});
    }
  } else if (frameClass == QLatin1String("TKPFrame")) {
    if (ident.Major == 1 && controllerType == models::Type18) {
      disable({"ProtBox"});
      hide({"Label34", "Label35", "Label36", "Label37", "Label8", "SpinEditArrayN"});
    }
  }
  return out;
}

QString EffectiveFrameClass(const QString& frameClass, const ControllerIdent& ident) {
  // With firmware 1.5, TFrameTS becomes TFrameTSold. The host may have no frame under the new
  // name; ItemTreeChange then tries the plain one.
  if (ident.Major < 2 &&
      (frameClass == QLatin1String("TFrameTS") || frameClass == QLatin1String("TFrameTI") ||
       frameClass == QLatin1String("TFrameTR") || frameClass == QLatin1String("TFrameTU")))
    return frameClass + QStringLiteral("old");
  return frameClass;
}

// --- TFrame1 ----------------------------------------------------------------

namespace {

std::vector<PortMenuEntry> designedPortMenu() {
  auto e = [](const char* c, int tag, const char* caption, bool enabled, bool visible = true) {
    return PortMenuEntry{QString::fromLatin1(c), tag, QString::fromUtf8(caption), enabled, visible};
  };
  // The enabled values are a starting state that setPortMenuEnabled overwrites for the whole list.
  // It leaves visible alone, so an entry hidden here stays hidden even when its tag becomes
  // enabled.
  return {
      e("MenuItem2", 101, "Добавить Порт связи с ПУ", true),
      e("ORBA1", 125, "Добавить Порт ORBA", true),
      e("MenuItem4", 102, "Добавить Порт опроса MODBUS-RTU", true),
      e("MODBUSTCP1", 129, "Добавить Порт опроса MODBUS-TCP", false),
      e("MenuItem3", 112, "Добавить Порт опроса КП", true),
      e("M87051031", 115, "Добавить Порт опроса MЭК 870-5-103", true),
      e("MEK104", 119, "Добавить Порт выдачи MЭК 870-5-104 (RS)", true),
      e("MenuItem5", 104, "Добавить Порт Телефон", false, false),
      e("MenuItem7", 105, "Добавить Порт СЭМ+2", false, false),
      e("N3012", 106, "Добавить Порт счётчиков СС-301", true),
      e("MenuItem8", 118, "Добавить Порт счётчиков СE-303", true),
      e("E3181", 135, "Добавить Порт счётчиков СE-318", true),
      e("MenuItem10", 107, "Добавить Порт ТЭМ-05М-2", false, false),
      e("MenuItem11", 108, "Добавить Порт ТЭМ-05М-3", false, false),
      e("MenuItem12", 109, "Добавить Порт \"Струмень\" РТМ-03", false, false),
      e("N41", 113, "Добавить Порт СЭТ-4ТМ", false, false),
      e("N2301", 114, "Добавить Порт Меркурий-230", false, false),
      e("N85001", 116, "Добавить Порт ЦП8500", false, false),
      e("MenuPortLD", 131, "Добавить Порт дискретной логики", true),
      e("MenuPortAuto", 117, "Добавить Порт автоматики", true),
      e("MenuPortAlarm", 123, "Добавить Порт допуска", false, false),
      e("MenuPortTS2", 132, "Добавить Порт двухпозиционных ТС", true),
      e("MenuPortTU2", 133, "Добавить Порт двухпозиционного ТУ", true),
      e("MenuPortGSM", 120, "Добавить Порт точного времени", true),
      e("MenuItem14", 0, "Отмена", true),
  };
}

}  // namespace

TFrame1::TFrame1(ModelContext& ctx, const ItemRegistry& registry, IFrameHost* host, QObject* parent)
    : QObject(parent), ctx_(ctx), registry_(registry), host_(host), selection_(&ctx.tree), portMenu_(designedPortMenu()) {
  // Row changes arrive here whether the view or SelectNode caused them; selecting_ tells the two
  // apart.
  connect(&selection_, &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { onCurrentChanged(current); });
  connect(&ctx.tree, &ConfigTree::selectNodeRequested, this, [this](TreeNode* n) { SelectNode(n); });
}

// The open frame is destroyed without being read back, so input still in it is lost unless
// ReadBackCurrent ran before. The context lives on, hence the cleared pointers.
TFrame1::~TFrame1() {
  if (ctx_.CurrentFrame && host_) host_->destroyFrame(ctx_.CurrentFrame);
  ctx_.CurrentFrame = nullptr;
  ctx_.CurrentItem = nullptr;
}

void TFrame1::CreateTree() {
  TreeNode* root = ctx_.tree.addTop();
  controller_ = new TController(*this, root);
  ctx_.CurrentItem = controller_;
  // The reset runs before the root is selected, so the first frame opens on an item that already
  // has the settings of its type.
  controller_->ResetForType(controller_->ControllerType);
  SelectNode(root);
}

// Gives null for an unknown tag, a null node or a factory that makes nothing, and leaves the node
// in place; removing it is up to the caller, as AddBoard does. TypeId is one byte, so tags must
// stay within 0 to 255 to be kept whole.
TItem* TFrame1::CreateBoard(int tag, TreeNode* node) {
  const ItemFactory* f = registry_.board(tag);
  if (!f || !node) return nullptr;
  TItem* item = (*f)(*this, node, tag);
  if (item) item->TypeId = uint8_t(tag);
  return item;
}

// Same contract as CreateBoard, but on the port table, where a tag is independent of an equal
// board tag.
TItem* TFrame1::CreatePort(int tag, TreeNode* node) {
  const ItemFactory* f = registry_.port(tag);
  if (!f || !node) return nullptr;
  TItem* item = (*f)(*this, node, tag);
  if (item) item->TypeId = uint8_t(tag);
  return item;
}

// PendingTag must be set beforehand. The new board is neither selected nor collected into the
// storage here; both are left to the caller.
TItem* TFrame1::AddBoard() {
  TreeNode* root = ctx_.tree.root();
  if (!root) return nullptr;
  TreeNode* node = ctx_.tree.addChild(root);
  TItem* item = CreateBoard(PendingTag, node);
  if (!item) ctx_.tree.deleteNode(node);
  return item;
}

TItem* TFrame1::AddPort(QString* failure) {
  // Without a current board the call returns null with no message and leaves *failure untouched,
  // so a caller cannot take an empty failure text for success.
  TreeNode* parent = ctx_.CurrentBoard ? FindNode(ctx_.CurrentBoard) : nullptr;
  if (!parent) return nullptr;
  TreeNode* node = ctx_.tree.addChild(parent);
  TItem* item = CreatePort(PendingTag, node);
  if (item) {
    node->setExpanded(true);
  } else {
    // The node was added before the type was known to exist, so it has to go again or an empty row
    // would remain.
    ctx_.tree.deleteNode(node);
    const QString text = QStringLiteral("Неизвестный тип порта,\rID = %1").arg(PendingTag);
    if (failure)
      *failure = text;
    else
      ctx_.boxes.ShowError(text);
  }
  return item;
}

void TFrame1::AddPortClick(int tag) {
  PendingTag = tag;
  if (TItem* item = AddPort()) {
    // The storage learns of the new port before the selection moves to it. An unknown tag was
    // already reported by AddPort and leaves the selection where it was.
    RebuildStorage();
    SelectNode(item->Node);
  }
}

void TFrame1::AddRTUClick(int tag) {
  if (!ctx_.CurrentItem) return;
  // The current item decides what the tag adds, and whether it adds anything.
  ctx_.CurrentItem->AddDevice(tag);
  if (SelectedNode) SelectedNode->setExpanded(true, true);
}

void TFrame1::DubblePCClick() {
  // The root has no parent that could own a copy, so it cannot be duplicated. The copy is made by
  // the parent's item, not by the duplicated one.
  if (!SelectedNode || !SelectedNode->parent() || !ctx_.CurrentItem) return;
  TreeNode* parent = SelectedNode->parent();
  if (TItem* owner = parent->data()) owner->DuplicateDevice(ctx_.CurrentItem);
  parent->setExpanded(true);
}

// Asks for confirmation only; DeleteCurrent does the work and asks nothing. The level picks the
// wording: 1 is a board, 2 a port, 3 a block. The root at level 0 and anything deeper than 3 is
// ignored.
void TFrame1::DeleteClick() {
  if (!SelectedNode) return;
  const int level = SelectedNode->level();
  QString question;
  if (level == 1)
    question = QStringLiteral("Удалить плату ");
  else if (level == 2)
    question = QStringLiteral("Удалить порт ");
  else if (level == 3)
    question = QStringLiteral("Удалить блок ");
  else
    return;
  if (ctx_.boxes.AskYesNo(question + SelectedNode->text() + QStringLiteral(" ?")) == mrOk) DeleteCurrent();
}

// Has two orders of work. A board or port loses its frame first and the selection is settled after
// the deletion; for deeper nodes the selection moves to the parent first, so the protocol itself
// closes the frame.
void TFrame1::DeleteCurrent() {
  TreeNode* node = SelectedNode;
  if (!node) return;
  if (node->level() < 3) {
    // The frame goes before the item it edits, unread: nothing may write into a freed item.
    ++busy_;
    if (ctx_.CurrentFrame && host_) host_->destroyFrame(ctx_.CurrentFrame);
    ctx_.CurrentFrame = nullptr;
    ctx_.CurrentItem = nullptr;
    SelectedNode = nullptr;
    ctx_.tree.deleteNode(node);
    // The storage's collections point into the freed lists: rebuild before anyone reads them.
    RebuildStorage();
    --busy_;
    // The row change caused by the deletion arrived while busy_ was set and opened no frame. The
    // protocol is therefore run here for whatever row is current now.
    ItemTreeChange(ctx_.tree.nodeOf(selection_.currentIndex()));
    // The removed row took the highlight with it: mark the node whose frame is shown.
    if (SelectedNode) SelectNode(SelectedNode);
  } else {
    TreeNode* parent = node->parent();
    // SelectNode marks this as a change by the program, so an invalid value in the frame cannot
    // hold the selection on the node about to be deleted.
    SelectNode(parent);  // the deleted item reads its frame back and loses it
    if (SelectedNode != parent) ItemTreeChange(parent);
    ++busy_;
    ctx_.tree.deleteNode(node);
    RebuildStorage();
    --busy_;
    // The parent's frame was opened while the deleted node was still among its children, so it is
    // shown once more.
    if (TItem* owner = parent->data()) owner->ShowFrame();
  }
}

// Handles three cases: the node is already current and only its highlight may be missing; its row
// is current but another node's frame is open; or the row itself has to move.
void TFrame1::SelectNode(TreeNode* node) {
  const QModelIndex idx = ctx_.tree.indexOf(node);
  if (selection_.currentIndex() == idx && SelectedNode == node) {
    if (idx.isValid() && !selection_.isSelected(idx)) selection_.select(idx, QItemSelectionModel::ClearAndSelect);
    return;
  }
  if (selection_.currentIndex() == idx) {
    // The selection model emits currentChanged only when the index differs, so here the protocol
    // must be started directly.
    ItemTreeChange(node);
  } else {
    // The old value is restored rather than cleared, because the protocol can lead to another
    // SelectNode while this one is still running.
    const bool was = selecting_;
    selecting_ = true;
    selection_.setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    selecting_ = was;
  }
}

void TFrame1::onCurrentChanged(const QModelIndex& current) {
  // keepSelection and SyncSelection move the row merely to match the open frame. Running the
  // protocol for that would close and reopen the frame.
  if (restoring_) return;
  const bool was = userChange_;
  userChange_ = !selecting_;
  ItemTreeChange(ctx_.tree.nodeOf(current));
  userChange_ = was;
}

void TFrame1::keepSelection() {
  // The serial is captured instead of the pointer, as the node may be deleted before the queued
  // call runs. The call also does nothing if the selection has moved on by then.
  const quint64 serial = SelectedNode ? SelectedNode->serial() : 0;
  // After the selection model has finished telling everyone of the change.
  QMetaObject::invokeMethod(
      this,
      [this, serial] {
        TreeNode* n = ctx_.tree.findBySerial(serial);
        if (!n || n != SelectedNode) return;
        restoring_ = true;
        selection_.setCurrentIndex(ctx_.tree.indexOf(n), QItemSelectionModel::ClearAndSelect);
        restoring_ = false;
      },
      Qt::QueuedConnection);
}

void TFrame1::SyncSelection() {
  // While busy_ is set the tree and SelectedNode may disagree; ItemTreeChange calls this again at
  // its end.
  if (busy_ || !SelectedNode) return;
  // SelectedNode may name a node that went without the protocol: only a node
  // still in the tree is marked.
  QModelIndex idx = selection_.currentIndex();
  // SelectedNode is compared as a bare address and not dereferenced, since it may no longer exist.
  // The walk over the tree turns it into an index only after a living node has matched.
  if (ctx_.tree.nodeOf(idx) != SelectedNode) {
    idx = {};
    for (TreeNode* n = ctx_.tree.root(); n; n = n->getNext())
      if (n == SelectedNode) {
        idx = ctx_.tree.indexOf(n);
        break;
      }
    if (!idx.isValid()) return;
  }
  const bool was = restoring_;
  restoring_ = true;
  // The current row and the highlight are separate states in Qt: the first branch moves both, the
  // second repairs the highlight when the current row is already right.
  if (selection_.currentIndex() != idx)
    selection_.setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
  else if (selection_.selectedIndexes() != QModelIndexList{idx})
    selection_.select(idx, QItemSelectionModel::ClearAndSelect);
  restoring_ = was;
}

// The frame stays open and the selection unchanged, unlike in ItemTreeChange.
void TFrame1::ReadBackCurrent() {
  if (ctx_.CurrentFrame && ctx_.CurrentItem) ctx_.CurrentItem->ReadFrame();
  // Its callers go on whatever the user answered at an invalid value.
  ctx_.ReadBackCancelled = false;
}

// The only place that opens an editor frame. Its order matters: the old item reads its frame while
// both still exist, then the pointers move to the new node, then the new frame is made, gated and
// shown, and the storage comes last.
void TFrame1::ItemTreeChange(TreeNode* node) {
  if (busy_) {
    // A change while a delete or another change runs is taken up afterwards.
    wanted_ = node ? node->serial() : 0;
    return;
  }
  ++busy_;
  wanted_ = 0;
  // 1. The old item reads its frame back, then the frame goes.
  if (ctx_.CurrentFrame) {
    if (ctx_.CurrentItem) ctx_.CurrentItem->ReadFrame();
    if (ctx_.ReadBackCancelled) {
      ctx_.ReadBackCancelled = false;
      // Only a move made by the user can be called back. After a change by the program the flag is
      // just cleared and the invalid input is given up with its frame.
      if (userChange_ && SelectedNode) {
        // Back to the cell the user chose to edit: the item keeps its frame.
        --busy_;
        wanted_ = 0;
        keepSelection();
        return;
      }
    }
    if (host_) host_->destroyFrame(ctx_.CurrentFrame);
    ctx_.CurrentFrame = nullptr;
  }
  // 2. The new item.
  SelectedNode = node;
  ctx_.CurrentItem = node ? node->data() : nullptr;
  TItem* item = ctx_.CurrentItem;
  if (item) {
    const uint8_t type = controller_ ? controller_->ControllerType : 0;
    // 3-5. Its frame, gated by firmware.
    if (host_) {
      QString cls = EffectiveFrameClass(item->FrameClass, ctx_.Ident);
      IEditorFrame* f = host_->createFrame(cls, *item);
      // If the host has no frame for the older class name, the item's own class is tried. When
      // that fails too, CurrentFrame stays null and the item is current without an editor.
      if (!f && cls != item->FrameClass) f = host_->createFrame(item->FrameClass, *item);
      ctx_.CurrentFrame = f;
      if (f) {
        // The rules are looked up by the class of the frame really created, which may be the
        // fallback and not cls.
        for (const GateAction& g : GatingFor(f->frameClass(), ctx_.Ident, type)) {
          // The entry is chosen before the component is gated: TPUFrame with firmware 2.1 gets
          // ProtBox set to entry 2, then disabled.
          if (g.comboIndex >= 0) host_->setComboIndex(f, g.component, g.comboIndex);
          host_->gateComponent(f, g.component, g.hide, g.disable);
        }
      }
    }
    // 6-8.
    item->ShowFrame();
    if (host_) {
      host_->setPopupMenu(item->PopupMenu);
      host_->setStoragePanelWide(item->ListKind != 0);
    }
    // 9.
    RebuildStorage();
    if (ctx_.Storage) ctx_.Storage->SyncToCurrentItem();
  }
  --busy_;
  if (wanted_) {
    const quint64 w = wanted_;
    wanted_ = 0;
    // The lookup by serial yields nothing if the wanted node was deleted in the meantime, and the
    // node just opened then stays selected.
    TreeNode* again = ctx_.tree.findBySerial(w);
    if (again && again != SelectedNode) {
      ItemTreeChange(again);
      return;
    }
  }
  SyncSelection();
}

void TFrame1::BeginReset() {
  // Nested calls are only counted, so a reset inside a larger rebuild does not close or clear
  // anything twice. Each call needs its own EndReset.
  if (resets_++ > 0) return;
  // What the user typed last goes into its item first, as on any change of
  // selection: the boards keep what their defaults do not reset.
  if (ctx_.CurrentFrame) {
    if (ctx_.CurrentItem) ctx_.CurrentItem->ReadFrame();
    ctx_.ReadBackCancelled = false;
    if (host_) host_->destroyFrame(ctx_.CurrentFrame);
    ctx_.CurrentFrame = nullptr;
  }
  ctx_.CurrentItem = nullptr;
  SelectedNode = nullptr;
  // Rows removed under the selection ask for the protocol: it waits for the end.
  ++busy_;
  if (TStorage* storage = ctx_.Storage.get()) {
    // The lists are emptied before nodes are deleted, as they would otherwise keep pointing at
    // freed items.
    storage->SetEnabled(false);
    storage->ClearLists();
  }
}

void TFrame1::EndReset() {
  // With two open resets the first call lowers the count to 1 and returns. A call without a
  // matching BeginReset is ignored, which keeps busy_ from going negative.
  if (resets_ == 0 || --resets_ > 0) return;
  --busy_;
  // A row noted during the rebuild is dropped, since the root is selected next in any case.
  wanted_ = 0;
  if (TStorage* storage = ctx_.Storage.get()) storage->SetEnabled(true);
  // BeginReset cleared SelectedNode, so SelectNode runs the full protocol even if the root's row
  // is already current. The storage was switched on before this so that the rebuild in that
  // protocol takes effect.
  if (TreeNode* root = ctx_.tree.root()) SelectNode(root);
}

// Relies on fixed positions: the processor is the root's first child and the IP port the
// processor's first child. Both survive with the boards, while the processor's other ports are
// removed. The remaining items below the root get their defaults before the controller applies its
// model.
void TFrame1::ResetTree() {
  BeginReset();
  TreeNode* root = ctx_.tree.root();
  TreeNode* proc = root ? root->firstChild() : nullptr;
  if (TreeNode* ip = proc ? proc->firstChild() : nullptr) {
    // The workstations go; the IP port's recount then drops its link list.
    while (ip->count() > 1) ctx_.tree.deleteNode(ip->child(1));
    if (TItem* item = ip->data()) item->ShowFrame();
  }
  while (proc && proc->count() > 1) ctx_.tree.deleteNode(proc->child(1));
  for (TreeNode* n = root ? root->getNext() : nullptr; n; n = n->getNext())
    if (TItem* item = n->data()) item->SetDefaults();
  if (controller_) controller_->ApplyModel();
  EndReset();
}

void TFrame1::RebuildStorage() {
  // A context without a storage is allowed, and callers need not check for it.
  if (ctx_.Storage) ctx_.Storage->Rebuild();
}

// Values outside the range are pulled to its ends: -5 is sent as 0 and 130 as 100.
void TFrame1::setProgress(int percent) { Q_EMIT progressChanged(std::clamp(percent, 0, 100)); }

bool TFrame1::CanStartDrag(const TreeNode* node) {
  if (!node) return false;
  // The root, the processor and the IP port stay put; lists are never dragged.
  const int abs = node->absoluteIndex();
  if (abs >= 0 && abs <= 2) return false;
  const TItem* item = node->data();
  if (!item || item->ListKind != 0) return false;
  // The access port is always the processor's second child.
  if (node->level() == 2 && item->InterfaceMask == ifAlarm) return false;
  return true;
}

namespace {

// Interface class of a board for the order the model pass expects: DI, DO, COM.
int boardClass(const TItem* item) {
  // The first match wins, so a board with both DI and DO bits counts as DI. Both serial kinds give
  // the same combined value and can be mixed in order; 0 means no class, and DragAccept refuses
  // such boards.
  if (!item) return 0;
  if (item->InterfaceMask & ifDI) return ifDI;
  if (item->InterfaceMask & ifDO) return ifDO;
  if (item->InterfaceMask & (ifRS232 | ifRS485)) return ifRS232 | ifRS485;
  return 0;
}

// Devices under a port node: its children but the link-status list.
int deviceNodes(const TreeNode* port) {
  // A port with four child nodes whose first is a list has three devices. Only the first child is
  // tested, so the list must stay in front.
  const TreeNode* first = port ? port->firstChild() : nullptr;
  const bool list = first && first->data() && first->data()->ListKind != 0;
  return port ? port->count() - (list ? 1 : 0) : 0;
}

}  // namespace

// A target stands for the place to insert at, not for a new parent, so it must be on the dragged
// node's level. A null target means the end of the board list.
bool TFrame1::DragAccept(const TreeNode* d, const TreeNode* t) const {
  if (!CanStartDrag(d)) return false;
  const int level = d->level();
  if (!t) {
    // Only a board moves to the end of the board list, and only behind a board of its kind.
    if (level != 1) return false;
    const TreeNode* last = ctx_.tree.root() ? ctx_.tree.root()->lastChild() : nullptr;
    return last && last != d && boardClass(last->data()) == boardClass(d->data()) && boardClass(d->data()) != 0;
  }
  if (t == d || t->level() != level) return false;
  if (level < 3) {
    const int abs = t->absoluteIndex();
    // Nothing may be inserted before the processor or the IP port, whose absolute indexes 1 and 2
    // other code relies on.
    if (abs == 1 || abs == 2) return false;
  }
  if (level == 1 && (boardClass(t->data()) != boardClass(d->data()) || boardClass(d->data()) == 0)) return false;
  if (level == 2 && t->data() && t->data()->InterfaceMask == ifAlarm) return false;
  if (level > 1) {
    const TItem* tp = t->parent() ? t->parent()->data() : nullptr;
    const TItem* dp = d->parent() ? d->parent()->data() : nullptr;
    if (!tp || !dp) return false;
    // Moving to another parent needs the same type tag and the same C++ class on both sides;
    // within one parent neither matters.
    if (tp != dp && (tp->TypeId != dp->TypeId || typeid(*tp) != typeid(*dp))) return false;
    if (!t->data() || t->data()->ListKind != 0) return false;
    // A port counts its devices in one byte.
    if (level == 3 && tp != dp && deviceNodes(t->parent()) >= 255) return false;
  }
  return true;
}

void TFrame1::Drop(TreeNode* d, TreeNode* t) {
  // The check is repeated here, so a caller may pass any pair of nodes, and a refused one changes
  // nothing.
  if (!DragAccept(d, t)) return;
  // Taken before the move, after which d has its new parent.
  TreeNode* oldParent = d->parent();
  TreeNode* newParent = t ? t->parent() : ctx_.tree.root();
  if (t)
    ctx_.tree.moveNode(d, newParent, t->index());
  else
    ctx_.tree.moveNode(d, newParent, newParent->count());
  // Both parents are told after the move, so they see their final children; when the move stays
  // within one parent it is told once. The storage is rebuilt after that.
  if (oldParent && oldParent->data()) oldParent->data()->ChildrenChanged();
  if (newParent && newParent != oldParent && newParent->data()) newParent->data()->ChildrenChanged();
  RebuildStorage();
  if (newParent) newParent->setExpanded(true);
  // The move can shift rows under the selection while the open frame still belongs to the same
  // node.
  SyncSelection();
}

void TFrame1::FillBoardList(TPort* port, uint16_t mask, BoardChoiceList& list) const {
  // Starts behind the root, the processor and the IP port, which hold indexes 0 to 2. The cast
  // skips nodes without a TBlock, and each block decides for itself what it offers.
  TreeNode* n = ctx_.tree.nodeAt(3);
  for (; n; n = n->getNext())
    if (auto* b = dynamic_cast<TBlock*>(n->data())) b->OfferToPort(port, mask, list);
}

void TFrame1::setPortMenuEnabled(const std::function<bool(int)>& enabled) {
  // The function is asked for every entry, including the closing one with tag 0, so it must handle
  // that tag as well.
  for (auto& e : portMenu_) e.enabled = enabled(e.tag);
  Q_EMIT portMenuChanged();
}

QByteArray DosToWin(const QByteArray& source) {
  // Input longer than 255 bytes is cut.
  QByteArray out = source.left(255);
  for (char& c : out) {
    const auto b = uint8_t(c);
    // The letters lie in two runs with different offsets: 0x80 becomes 0xC0 and 0xE0 becomes 0xF0.
    // Bytes outside both runs pass unchanged. The cast to an unsigned byte is needed because char
    // may be signed.
    if (b >= 0x80 && b <= 0xAF)
      c = char(b + 0x40);
    else if (b >= 0xE0 && b <= 0xEF)
      c = char(b + 0x10);
  }
  return out;
}

#include "shell/dido.h"
#include "shell/proc.h"

void RegisterShellItems(ItemRegistry& registry) {
  registry.addBoard(models::TagProc, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TProc(f, node); });
  // One factory serves both serial boards and tells them apart by the tag it is called with.
  // ComOrdinal is read but not advanced here, so it must be set before each creation; with
  // ComOrdinal 2 the board gets number 34.
  auto com = [](TFrame1& f, TreeNode* node, int tag) -> TItem* {
    auto* b = new TRS232(f.ctx(), node);
    b->Interface = tag == models::TagRS485 ? 1 : 0;
    b->InterfaceMask = tag == models::TagRS485 ? ifRS485 : ifRS232;
    b->SetNumber(uint8_t(32 + f.ComOrdinal));
    return b;
  };
  registry.addBoard(models::TagDI, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TDI(f, node); });
  registry.addBoard(models::TagDO, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TDO(f, node); });
  registry.addBoard(models::TagRS232, com);
  registry.addBoard(models::TagRS485, com);
}
