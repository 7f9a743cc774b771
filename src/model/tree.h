#pragma once
// The configuration tree: nodes with a caption, three image indexes and the
// item they carry. A node owns its item; the tree widget is only a view on
// this model, so everything the tree does can run and be tested headless.

#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <vector>

class TItem;
class ConfigTree;

class TreeNode {
public:
  ~TreeNode();
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  TItem* data() const { return item_.get(); }
  ConfigTree* tree() const { return tree_; }

  const QString& text() const { return text_; }
  int imageIndex() const { return image_; }
  int selectedIndex() const { return selected_; }
  int stateIndex() const { return state_; }
  bool expanded() const { return expanded_; }
  void setText(const QString& text);
  void setImageIndex(int index);
  void setSelectedIndex(int index);
  void setStateIndex(int index);
  // Image and selected image together, as most callers set them.
  void setImages(int index);
  void setExpanded(bool expanded, bool recursive = false);

  TreeNode* parent() const { return parent_; }
  int count() const { return int(children_.size()); }
  TreeNode* child(int i) const { return i >= 0 && i < count() ? children_[size_t(i)].get() : nullptr; }
  TreeNode* firstChild() const { return child(0); }
  TreeNode* lastChild() const { return child(count() - 1); }
  TreeNode* nextSibling() const;
  TreeNode* prevSibling() const;
  int index() const;          // position among the parent's children (-1 for a top node)
  int level() const;          // 0 for the root
  int absoluteIndex() const;  // position in display order over the whole tree
  TreeNode* getNext() const;  // next node in display order, descending into children
  bool hasAsParent(const TreeNode* ancestor) const;
  quint64 serial() const { return serial_; }

  // Called by TItem's constructor: from here on the node owns the item.
  void adopt(TItem* item);
  // Frees the item without removing the node (the node keeps no data).
  void freeItem();

private:
  friend class ConfigTree;
  TreeNode(ConfigTree* tree, TreeNode* parent, quint64 serial);
  void changed(int role);

  ConfigTree* tree_;
  TreeNode* parent_;
  quint64 serial_;
  std::unique_ptr<TItem> item_;
  std::vector<std::unique_ptr<TreeNode>> children_;
  QString text_;
  int image_ = -1, selected_ = -1, state_ = -1;
  bool expanded_ = false;
  // Where index() last found the node: checked first, so walks over long
  // sibling lists stay linear.
  mutable int row_ = 0;
};

Q_DECLARE_METATYPE(TreeNode*)

class ConfigTree : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Roles { ImageIndexRole = Qt::UserRole + 1, SelectedIndexRole, StateIndexRole, NodeRole };

  explicit ConfigTree(QObject* parent = nullptr);
  ~ConfigTree() override;

  TreeNode* root() const { return top_.empty() ? nullptr : top_.front().get(); }
  int topCount() const { return int(top_.size()); }
  TreeNode* first() const { return root(); }
  int nodeCount() const;
  TreeNode* nodeAt(int absoluteIndex) const;
  TreeNode* findBySerial(quint64 serial) const;

  // Structure. New nodes have no item, no text and image indexes -1.
  TreeNode* addTop();
  TreeNode* addChild(TreeNode* parent);
  TreeNode* insertBefore(TreeNode* sibling);
  TreeNode* insertChild(TreeNode* parent, int position);
  // Frees the node's item, then the items of its descendants in display
  // order, then removes the nodes. Nothing of the subtree survives.
  void deleteNode(TreeNode* node);
  // Moves node (with its subtree) to newParent at position (count = at the end).
  void moveNode(TreeNode* node, TreeNode* newParent, int position);
  void clear();

  // Asks for the node to be selected after the current event has been handled.
  // The request carries the node's serial and is looked up again on delivery,
  // so a node deleted meanwhile is simply not selected.
  void PostSelectNode(TreeNode* node);

  // Icons are a UI matter: the UI supplies them for an image index.
  void setDecorationProvider(std::function<QVariant(int imageIndex, int stateIndex)> provider);

  QModelIndex indexOf(const TreeNode* node) const;
  TreeNode* nodeOf(const QModelIndex& index) const;

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
  void selectNodeRequested(TreeNode* node);
  void expandRequested(TreeNode* node, bool expanded);

private:
  friend class TreeNode;
  std::vector<std::unique_ptr<TreeNode>>& siblingsOf(TreeNode* parent);
  TreeNode* insertAt(TreeNode* parent, int position);
  void nodeChanged(TreeNode* node, int role);

  std::vector<std::unique_ptr<TreeNode>> top_;
  quint64 nextSerial_ = 1;
  std::function<QVariant(int, int)> decoration_;
};
