#pragma once
// The main frame's widgets: the tree with its progress bar, the editor frame
// panel and the storage panel, side by side with splitters.

#include "shell/treeframe.h"

#include <QTreeView>
#include <QWidget>

class QProgressBar;
class QScrollArea;
class QSplitter;
class QMenu;
class FrameRegistry;
class TEditorFrame;

class BlockTreeView : public QTreeView {
  Q_OBJECT
public:
  BlockTreeView(TFrame1& frame, QWidget* parent);

protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TreeNode* nodeAt(const QPoint& pos) const;
  TFrame1& frame_;
  QPoint pressPos_;
  TreeNode* dragged_ = nullptr;
};

class TFrame1Widget : public QWidget, public IFrameHost {
  Q_OBJECT
public:
  TFrame1Widget(TFrame1& frame, const FrameRegistry& frames, QWidget* parent = nullptr);
  ~TFrame1Widget() override;

  TFrame1& frame() const { return frame_; }
  BlockTreeView* BlockTree = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QWidget* TreePanel = nullptr;
  QWidget* TopPanel = nullptr;
  QWidget* RightPanel = nullptr;
  QSplitter* Splitter = nullptr;
  // Holds the editor frame in TopPanel: a frame larger than the panel scrolls.
  QScrollArea* FrameArea = nullptr;

  // Puts the storage panel into the right-hand panel.
  void setStoragePanel(QWidget* panel);
  TEditorFrame* currentFrameWidget() const;
  // The popup menu of the selected item, built for the menu id.
  QMenu* popupMenu() const;

  // IFrameHost
  IEditorFrame* createFrame(const QString& frameClass, TItem& item) override;
  void destroyFrame(IEditorFrame* frame) override;
  void gateComponent(IEditorFrame* frame, const QString& component, bool hide, bool disable) override;
  void setComboIndex(IEditorFrame* frame, const QString& component, int index) override;
  void setPopupMenu(PopupMenuId menu) override;
  void setStoragePanelWide(bool wide) override;
  void setWaitCursor(bool on) override;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QMenu* buildMenu(PopupMenuId id);
  void showContextMenu(const QPoint& pos);

  TFrame1& frame_;
  const FrameRegistry& frames_;
  TEditorFrame* current_ = nullptr;
  PopupMenuId menuId_ = PopupMenuId::None;
  QMenu* menu_ = nullptr;
  bool waitCursor_ = false;
  bool sized_ = false;
  // The tree's width before a wide storage panel narrowed it, and what it was
  // narrowed to; 0 while not narrowed.
  int treeBeforeWide_ = 0;
  int treeNarrowedTo_ = 0;
};

// Icons of the tree by image index; state image 3 marks a disallowed port.
QVariant TreeDecoration(int imageIndex, int stateIndex);
