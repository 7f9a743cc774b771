/*
 * Gives tree items their shared behaviour and keeps the link between a board and a port consistent
 * on both sides. A new link starts in the port, which drops its old board, asks the chosen one to
 * accept it, and only then records it. Either partner's destructor releases the other, so no
 * pointer to a freed item stays behind. Node images follow the link state, and calls to the editor
 * frame reach only the selected item.
 */
#include "model/item.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/tree.h"
#include "platform/codec.h"

#include <QStringList>

// --- TItem ------------------------------------------------------------------

TItem::TItem(ModelContext& ctx, TreeNode* node) : ctx_(&ctx) {
  // Without a node the item stays outside the tree and Node remains null, so code that uses Node
  // must test it first.
  if (node) {
    node->adopt(this);
    node->setImageIndex(-1);
    node->setStateIndex(-1);
    Node = node;
  }
}

TItem::~TItem() {
  // CurrentFrame may stay set: frame() hands it out only to the item equal to CurrentItem, so no
  // item reaches it after this.
  if (ctx_->CurrentItem == this) ctx_->CurrentItem = nullptr;
}

void TItem::setName(const QString& name) { Name = cp1251::storable(name, MaxName); }

IEditorFrame* TItem::frame() const { return ctx_->CurrentItem == this ? ctx_->CurrentFrame : nullptr; }

void TItem::ReadFrame() {
  if (IEditorFrame* f = frame()) f->readInto(*this);
}

void TItem::ShowFrame() {
  if (IEditorFrame* f = frame()) f->showFrom(*this);
}

void TItem::LoadConfig() {}
void TItem::SaveConfig() {}
void TItem::Unlink() {}
void TItem::GotoLink() {}
void TItem::UpdateCaption() {}
void TItem::ApplyDeviceType() {}
QString TItem::GetParamAddress(int) { return {}; }
void TItem::AddDevice(int) {}
void TItem::DuplicateDevice(TItem*) {}
void TItem::CollectParams(ParamLists&) {}
void TItem::RebindParams() {}
void TItem::ChildrenChanged() {}
void TItem::SetDefaults() {}
void TItem::ApplyModel() {}
bool TItem::CanAddDevice(int) const { return true; }

TreeNode* FindNode(const TItem* item) {
  // The link must hold both ways; a node that now carries another item does not count.
  if (!item || !item->Node || item->Node->data() != item) return nullptr;
  return item->Node;
}

QString ItemPath(const TItem* item) {
  if (!item) return {};
  const TreeNode* node = FindNode(item);
  if (!node) return item->Name;
  QStringList parts;
  // Level 1 holds the boards and the processor (the first), whose children are the ports.
  for (; node && node->level() >= 1; node = node->parent()) {
    // A port's path leaves out the processor above it, but the processor's own path keeps its text
    // because parts is still empty then.
    if (node->level() == 1 && node->index() == 0 && !parts.isEmpty()) break;
    if (!node->text().isEmpty()) parts.prepend(node->text());
  }
  return parts.join(QStringLiteral(" / "));
}

// --- TBlock -----------------------------------------------------------------

TBlock::TBlock(ModelContext& ctx, TreeNode* node) : TItem(ctx, node) {}

TBlock::~TBlock() {
  if (LinkedPort) {
    TPort* port = LinkedPort;
    // Cleared before the call, so the board already counts as unlinked while the port drops its
    // side.
    LinkedPort = nullptr;
    port->Unlink();
  }
}

// The parent shows its active image while at least one child board is linked, otherwise image 0.
// Level 1 boards have no board above them to update.
void TBlock::updateParentImage() {
  if (!Node || Node->level() < 2) return;
  TreeNode* parent = Node->parent();
  TItem* parentItem = parent->data();
  bool anyLinked = false;
  for (int i = 0; i < parent->count() && !anyLinked; ++i)
    if (auto* b = dynamic_cast<TBlock*>(parent->child(i)->data())) anyLinked = b->LinkedPort != nullptr;
  parent->setImages(anyLinked && parentItem ? parentItem->ActiveImage : 0);
}

// Sets the board's side only; the port records its own after a true result.
bool TBlock::Link(TPort* port) {
  if (LinkedPort) return false;
  LinkedPort = port;
  if (Node) Node->setImages(ActiveImage);
  updateParentImage();
  return true;
}

void TBlock::Unlink() {
  if (!LinkedPort) return;
  LinkedPort = nullptr;
  if (Node) Node->setImages(0);
  updateParentImage();
}

void TBlock::GotoLink() {
  if (LinkedPort && Node) Node->tree()->PostSelectNode(FindNode(LinkedPort));
}

void TBlock::UpdateCaption() {
  if (Node) Node->setText(QStringLiteral("%1_Плата %2").arg(Number).arg(Name));
}

void TBlock::OfferToPort(TPort*, uint16_t, BoardChoiceList&) {}

void TBlock::SetNumber(uint8_t n) {
  Number = n;
  Numbers.reset();
  // Exactly one bit remains: after SetNumber(3) only bit 3 is set. A uint8_t cannot exceed the 256
  // bits.
  Numbers.set(n);
  UpdateCaption();
}

// --- TPort ------------------------------------------------------------------

TPort::TPort(ModelContext& ctx, TreeNode* node) : TItem(ctx, node) {}

TPort::~TPort() {
  if (LinkedBlock) {
    TBlock* board = LinkedBlock;
    LinkedBlock = nullptr;
    // The board drops its side and its images.
    if (board->LinkedPort == this) board->Unlink();
  }
}

void TPort::Unlink() {
  LinkedBlock = nullptr;
  if (Node) Node->setImages(0);
}

void TPort::GotoLink() {
  if (LinkedBlock && Node) Node->tree()->PostSelectNode(FindNode(LinkedBlock));
}

void TPort::UpdateCaption() {
  if (Node) Node->setText(QStringLiteral("%1_Порт %2").arg(Number).arg(Name));
}

void TPort::AddDevice(int) {}
void TPort::DuplicateDevice(TItem*) {}
void TPort::ResolveParams() {}
void TPort::Rebuild() {}

TBlock* TPort::FindBlock(uint8_t n) const {
  // Boards that ports may run on: every TBlock with interfaces. The
  // controller and the processor board offer none, so they never match.
  if (!Node) return nullptr;
  // With duplicate numbers, the first match in tree order wins.
  for (TreeNode* p = Node->tree()->first(); p; p = p->getNext()) {
    auto* b = dynamic_cast<TBlock*>(p->data());
    if (b && b->InterfaceMask != 0 && b->Number == n) return b;
  }
  return nullptr;
}

// The old link goes first because Link refuses an occupied board, so choosing the same board again
// succeeds. A refusal or index 0 therefore leaves the port unlinked, not on its former board.
bool TPort::AttachFromCombo(int itemIndex, TBlock* chosen) {
  if (Node) Node->setImages(0);
  if (LinkedBlock) {
    TBlock* old = LinkedBlock;
    LinkedBlock = nullptr;
    if (old->LinkedPort == this) old->Unlink();
  }
  if (itemIndex <= 0 || !chosen) return false;
  // Only a board that accepts the link is remembered: never a one-sided link.
  if (!chosen->Link(this)) return false;
  LinkedBlock = chosen;
  if (Node) Node->setImages(ActiveImage);
  return true;
}
