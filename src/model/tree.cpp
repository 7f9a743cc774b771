/*
 * Holds the tree as nested vectors of owned nodes and presents it to Qt views as a one-column
 * model. Node setters report through changed() to nodeChanged(), which emits dataChanged.
 * Structural changes go through insertAt, deleteNode and moveNode, which bracket each vector
 * change with Qt's begin and end calls. A null parent stands for the top level throughout,
 * matching Qt's invalid index. Whole-tree searches walk the nodes in display order with getNext().
 */
#include "model/tree.h"

#include "model/item.h"

#include <QTimer>

TreeNode::TreeNode(ConfigTree* tree, TreeNode* parent, quint64 serial)
    : tree_(tree), parent_(parent), serial_(serial) {}

// Defined here because destroying the owned item needs the full TItem type, which the header only
// declares.
TreeNode::~TreeNode() = default;

void TreeNode::changed(int role) {
  if (tree_) tree_->nodeChanged(this, role);
}

// An unchanged value returns early, here and in the index setters, so views are not notified for
// nothing.
void TreeNode::setText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  changed(Qt::DisplayRole);
}

void TreeNode::setImageIndex(int index) {
  if (image_ == index) return;
  image_ = index;
  changed(ConfigTree::ImageIndexRole);
}

void TreeNode::setSelectedIndex(int index) {
  if (selected_ == index) return;
  selected_ = index;
  changed(ConfigTree::SelectedIndexRole);
}

void TreeNode::setStateIndex(int index) {
  if (state_ == index) return;
  state_ = index;
  changed(ConfigTree::StateIndexRole);
}

void TreeNode::setImages(int index) {
  setImageIndex(index);
  setSelectedIndex(index);
}

// The request is emitted even when the flag already has this value, and a node's own request
// precedes those of its children.
void TreeNode::setExpanded(bool expanded, bool recursive) {
  expanded_ = expanded;
  if (tree_) Q_EMIT tree_->expandRequested(this, expanded);
  if (recursive)
    for (auto& c : children_) c->setExpanded(expanded, true);
}

// Tries the remembered row and its two neighbours before scanning. If the hint is 5 and a node is
// inserted at 2, this node is found at 6 on the second try. Each hit refreshes the hint, so a
// stale one costs only a scan.
int TreeNode::index() const {
  const auto& sibs = parent_ ? parent_->children_ : tree_->top_;
  const int n = int(sibs.size());
  // An insertion or removal before the node moves it by one.
  for (int r : {row_, row_ + 1, row_ - 1})
    if (r >= 0 && r < n && sibs[size_t(r)].get() == this) return row_ = r;
  for (int i = 0; i < n; ++i)
    if (sibs[size_t(i)].get() == this) return row_ = i;
  return -1;
}

TreeNode* TreeNode::nextSibling() const {
  const int i = index();
  if (parent_) return parent_->child(i + 1);
  return i + 1 < tree_->topCount() ? tree_->top_[size_t(i + 1)].get() : nullptr;
}

TreeNode* TreeNode::prevSibling() const {
  const int i = index();
  if (i <= 0) return nullptr;
  return parent_ ? parent_->child(i - 1) : tree_->top_[size_t(i - 1)].get();
}

int TreeNode::level() const {
  int l = 0;
  for (TreeNode* p = parent_; p; p = p->parent_) ++l;
  return l;
}

int TreeNode::absoluteIndex() const {
  int i = 0;
  for (TreeNode* n = tree_->first(); n; n = n->getNext(), ++i)
    if (n == this) return i;
  return -1;
}

// Children come first; otherwise the walk climbs until some ancestor, or the node itself, has a
// next sibling. Top nodes have siblings too, so the walk crosses from one top subtree to the next.
TreeNode* TreeNode::getNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TreeNode* n = this; n; n = n->parent_)
    if (TreeNode* s = n->nextSibling()) return s;
  return nullptr;
}

bool TreeNode::hasAsParent(const TreeNode* ancestor) const {
  for (TreeNode* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

// An item the node already held is destroyed.
void TreeNode::adopt(TItem* item) { item_.reset(item); }

void TreeNode::freeItem() { item_.reset(); }

// ---------------------------------------------------------------------------

ConfigTree::ConfigTree(QObject* parent) : QAbstractItemModel(parent) {}

ConfigTree::~ConfigTree() { clear(); }

int ConfigTree::nodeCount() const {
  int n = 0;
  for (TreeNode* p = first(); p; p = p->getNext()) ++n;
  return n;
}

TreeNode* ConfigTree::nodeAt(int absoluteIndex) const {
  if (absoluteIndex < 0) return nullptr;
  TreeNode* p = first();
  for (int i = 0; p && i < absoluteIndex; ++i) p = p->getNext();
  return p;
}

TreeNode* ConfigTree::findBySerial(quint64 serial) const {
  for (TreeNode* p = first(); p; p = p->getNext())
    if (p->serial_ == serial) return p;
  return nullptr;
}

// Returns the live vector, so inserting or erasing through the reference changes the tree itself.
std::vector<std::unique_ptr<TreeNode>>& ConfigTree::siblingsOf(TreeNode* parent) {
  return parent ? parent->children_ : top_;
}

// The position is clamped, so one past the end appends. Serials only count up and are not reused
// within a tree, which lets findBySerial tell a new node from a deleted one.
TreeNode* ConfigTree::insertAt(TreeNode* parent, int position) {
  auto& sibs = siblingsOf(parent);
  position = std::clamp(position, 0, int(sibs.size()));
  // Qt needs this call before the vector changes and endInsertRows after it, or views and
  // persistent indexes lose track of the rows.
  beginInsertRows(indexOf(parent), position, position);
  auto node = std::unique_ptr<TreeNode>(new TreeNode(this, parent, nextSerial_++));
  TreeNode* raw = node.get();
  raw->row_ = position;
  sibs.insert(sibs.begin() + position, std::move(node));
  endInsertRows();
  return raw;
}

TreeNode* ConfigTree::addTop() { return insertAt(nullptr, int(top_.size())); }

TreeNode* ConfigTree::addChild(TreeNode* parent) { return insertAt(parent, parent ? parent->count() : topCount()); }

TreeNode* ConfigTree::insertBefore(TreeNode* sibling) {
  if (!sibling) return addTop();
  return insertAt(sibling->parent_, sibling->index());
}

TreeNode* ConfigTree::insertChild(TreeNode* parent, int position) { return insertAt(parent, position); }

void ConfigTree::deleteNode(TreeNode* node) {
  if (!node) return;
  // Items go first, while every node is still in place: a destructor that
  // unlinks its partner may touch that partner's node.
  node->freeItem();
  std::vector<TreeNode*> order;
  // The list is complete before any descendant's item is freed. The walk ends at the first node
  // outside the subtree, which is where getNext() leads after the last descendant.
  for (TreeNode* p = node->firstChild(); p && p->hasAsParent(node); p = p->getNext()) order.push_back(p);
  for (TreeNode* p : order) p->freeItem();

  auto& sibs = siblingsOf(node->parent_);
  const int row = node->index();
  beginRemoveRows(indexOf(node->parent_), row, row);
  // The node is held until the function returns, so its memory outlives endRemoveRows and whatever
  // views do in response.
  std::unique_ptr<TreeNode> doomed = std::move(sibs[size_t(row)]);
  sibs.erase(sibs.begin() + row);
  endRemoveRows();
}

void ConfigTree::moveNode(TreeNode* node, TreeNode* newParent, int position) {
  // A node cannot be moved into itself or its own subtree, which would cut the branch off from the
  // tree.
  if (!node || node == newParent || (newParent && newParent->hasAsParent(node))) return;
  auto& from = siblingsOf(node->parent_);
  auto& to = siblingsOf(newParent);
  const int row = node->index();
  position = std::clamp(position, 0, int(to.size()));
  // Both positions mean the node stays where it is, and beginMoveRows would refuse them.
  if (node->parent_ == newParent && (position == row || position == row + 1)) return;
  if (!beginMoveRows(indexOf(node->parent_), row, row, indexOf(newParent), position)) return;
  std::unique_ptr<TreeNode> moving = std::move(from[size_t(row)]);
  from.erase(from.begin() + row);
  // Position counts the rows before the move, as beginMoveRows expects. Moving B in A, B, C, D to
  // position 3 becomes an insertion at 2 once B is erased, giving A, C, B, D.
  if (node->parent_ == newParent && position > row) --position;
  to.insert(to.begin() + position, std::move(moving));
  // The old parent is needed for the comparison above, and the new one must be set before
  // endMoveRows, when views may ask for parent().
  node->parent_ = newParent;
  endMoveRows();
}

void ConfigTree::clear() {
  while (!top_.empty()) deleteNode(top_.back().get());
}

void ConfigTree::PostSelectNode(TreeNode* node) {
  if (!node) return;
  const quint64 serial = node->serial_;
  // With the tree as context object, the timer callback is dropped if the tree is destroyed first.
  QTimer::singleShot(0, this, [this, serial] {
    if (TreeNode* n = findBySerial(serial)) Q_EMIT selectNodeRequested(n);
  });
}

void ConfigTree::setDecorationProvider(std::function<QVariant(int, int)> provider) {
  decoration_ = std::move(provider);
}

void ConfigTree::nodeChanged(TreeNode* node, int role) {
  const QModelIndex i = indexOf(node);
  if (!i.isValid()) return;
  QList<int> roles{role};
  // The icon is built from the image and state indexes, so a change of either must refresh it as
  // well. The selected index has no part in it.
  if (role == ImageIndexRole || role == StateIndexRole) roles << Qt::DecorationRole;
  Q_EMIT dataChanged(i, i, roles);
}

QModelIndex ConfigTree::indexOf(const TreeNode* node) const {
  if (!node) return {};
  // The row is looked up anew on each call, while the internal pointer is what nodeOf() uses to
  // get back to the node.
  return createIndex(node->index(), 0, const_cast<TreeNode*>(node));
}

TreeNode* ConfigTree::nodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ConfigTree::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const TreeNode* p = nodeOf(parent);
  const auto& sibs = p ? p->children_ : top_;
  if (row >= int(sibs.size())) return {};
  return createIndex(row, 0, sibs[size_t(row)].get());
}

QModelIndex ConfigTree::parent(const QModelIndex& index) const {
  const TreeNode* n = nodeOf(index);
  return n ? indexOf(n->parent_) : QModelIndex();
}

int ConfigTree::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt expects of tree models.
  if (parent.column() > 0) return 0;
  const TreeNode* p = nodeOf(parent);
  return p ? p->count() : topCount();
}

int ConfigTree::columnCount(const QModelIndex&) const { return 1; }

QVariant ConfigTree::data(const QModelIndex& index, int role) const {
  const TreeNode* n = nodeOf(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      return n->text_;
    case Qt::DecorationRole:
      return decoration_ ? decoration_(n->image_, n->state_) : QVariant();
    case ImageIndexRole:
      return n->image_;
    case SelectedIndexRole:
      return n->selected_;
    case StateIndexRole:
      return n->state_;
    case NodeRole:
      // Stored as void*, so readers have to take it out as void* and cast it to TreeNode*.
      return QVariant::fromValue(static_cast<void*>(const_cast<TreeNode*>(n)));
    default:
      return {};
  }
}
