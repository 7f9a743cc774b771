#pragma once
// The main frame's logic: the configuration tree with its fixed nodes, the
// board and port factories, the port menu, add/delete/duplicate, the
// selection protocol, drag and drop, and small helpers for editor frames.
// Widgets stay behind IFrameHost, so all of this runs headless.

#include "model/item.h"
#include "shell/models.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

struct ModelContext;
class IEditorFrame;
class TFrame1;
class TController;

// What the widgets must do for the tree logic.
class IFrameHost {
public:
  virtual ~IFrameHost() = default;
  // Creates the editor frame of a frame class in the frame panel; nullptr when the class has no frame.
  virtual IEditorFrame* createFrame(const QString& frameClass, TItem& item) = 0;
  virtual void destroyFrame(IEditorFrame* frame) = 0;
  // Hides or disables a component of the open frame, found by its object name.
  virtual void gateComponent(IEditorFrame* frame, const QString& component, bool hide, bool disable) = 0;
  // Selects an entry of a combo box of the open frame by index.
  virtual void setComboIndex(IEditorFrame* frame, const QString& component, int index) = 0;
  virtual void setPopupMenu(PopupMenuId menu) = 0;
  // A signal list is shown: widen the storage panel (at least 440 px), else narrow it (at most 120 px).
  virtual void setStoragePanelWide(bool wide) = 0;
  virtual void setWaitCursor(bool on) = 0;
};

// One entry of the port menu.
struct PortMenuEntry {
  QString component;
  int tag = 0;
  QString caption;
  bool enabled = true;
  bool visible = true;
};

// Firmware gating of an editor frame's components.
struct GateAction {
  QString component;
  bool hide = false;
  bool disable = false;
  int comboIndex = -1;  // select this entry before disabling
};
std::vector<GateAction> GatingFor(const QString& frameClass, const ControllerIdent& ident, uint8_t controllerType);
// The frame class actually created: the older list editors for firmware 1.x.
QString EffectiveFrameClass(const QString& frameClass, const ControllerIdent& ident);

// Creates the item of a type tag on a node; returns nullptr when it makes nothing.
using ItemFactory = std::function<TItem*(TFrame1& frame, TreeNode* node, int tag)>;

// Board and port classes by type tag; the shell registers its boards, the
// port and device folders register their ports.
class ItemRegistry {
public:
  void addBoard(int tag, ItemFactory f) { boards_[tag] = std::move(f); }
  void addPort(int tag, ItemFactory f) { ports_[tag] = std::move(f); }
  // Firmware-1.x defaults a port type writes into its existing items (model pass).
  void addOldFirmwareDefaults(int tag, std::function<void(TItem&, uint8_t controllerType)> f) {
    oldDefaults_[tag] = std::move(f);
  }
  const ItemFactory* board(int tag) const;
  const ItemFactory* port(int tag) const;
  const std::function<void(TItem&, uint8_t)>* oldFirmwareDefaults(int tag) const;

private:
  std::map<int, ItemFactory> boards_, ports_;
  std::map<int, std::function<void(TItem&, uint8_t)>> oldDefaults_;
};

// The shell's own boards (processor, DI, DO, COM boards).
void RegisterShellItems(ItemRegistry& registry);

class TFrame1 : public QObject {
  Q_OBJECT
public:
  TFrame1(ModelContext& ctx, const ItemRegistry& registry, IFrameHost* host = nullptr, QObject* parent = nullptr);
  ~TFrame1() override;

  ModelContext& ctx() const { return ctx_; }
  const ItemRegistry& registry() const { return registry_; }
  IFrameHost* host() const { return host_; }
  void setHost(IFrameHost* host) { host_ = host; }
  QItemSelectionModel* selectionModel() { return &selection_; }
  TController* Controller() const { return controller_; }

  TreeNode* SelectedNode = nullptr;
  uint8_t BlockCount = 0;
  uint8_t PortCount = 0;
  uint8_t ComOrdinal = 0;
  int PendingTag = 0;

  // Creates the root with the controller and resets it for its type; call once.
  void CreateTree();

  TItem* CreateBoard(int tag, TreeNode* node);
  TItem* CreatePort(int tag, TreeNode* node);
  TItem* AddBoard();
  // Adds a port of PendingTag under the current board. A tag without a port
  // class is reported, or only described in *failure when one is given.
  TItem* AddPort(QString* failure = nullptr);
  void AddPortClick(int tag);
  void AddRTUClick(int tag);
  void DubblePCClick();
  void DeleteClick();
  void DeleteCurrent();

  // Selects a node the way a click does (runs the protocol when it changes).
  void SelectNode(TreeNode* node);
  // The selection protocol for the given node.
  void ItemTreeChange(TreeNode* node);
  // Reads the open frame back into its item (before saving or closing).
  void ReadBackCurrent();
  // Puts the tree's current row and its highlight on SelectedNode, the node
  // whose frame is open, without running the protocol: whatever moved rows
  // under the selection (a read-back adding or dropping list nodes, a drop,
  // the view's own handling of a click), the row the user sees marked is the
  // one that Del, the menu and the frame act on.
  void SyncSelection();

  // Drag and drop over the tree.
  static bool CanStartDrag(const TreeNode* node);
  bool DragAccept(const TreeNode* dragged, const TreeNode* target) const;
  void Drop(TreeNode* dragged, TreeNode* target);

  void FillBoardList(TPort* port, uint16_t mask, BoardChoiceList& list) const;

  std::vector<PortMenuEntry>& PortMenu() { return portMenu_; }
  void setPortMenuEnabled(const std::function<bool(int tag)>& enabled);

  // Empties the tree down to what every configuration has and lets the
  // model restore its boards and ports (New).
  void ResetTree();
  // The tree torn down and rebuilt as one pass (New, Open): the open frame
  // reads back and goes, the storage is off, and no node is selected, shown
  // or collected on the way. The outermost EndReset selects the root, which
  // builds its one frame and the storage once.
  void BeginReset();
  void EndReset();
  bool Resetting() const { return resets_ > 0; }

  void RebuildStorage();
  void setProgress(int percent);

Q_SIGNALS:
  void portMenuChanged();
  void progressChanged(int percent);
  // The controller's identity labels changed (model name, version, year).
  void identityChanged();

private:
  void onCurrentChanged(const QModelIndex& current);

  ModelContext& ctx_;
  const ItemRegistry& registry_;
  IFrameHost* host_;
  QItemSelectionModel selection_;
  TController* controller_ = nullptr;
  std::vector<PortMenuEntry> portMenu_;
  int busy_ = 0;
  int resets_ = 0;
  quint64 wanted_ = 0;
  // A read-back the user broke off at an invalid value keeps the item
  // selected when the user moved the selection (not when the program did),
  // and puts the tree's selection back on it.
  bool selecting_ = false;  // inside SelectNode
  bool userChange_ = false;
  bool restoring_ = false;
  void keepSelection();
};

// Editor helpers shared by frames.
// Code page 866 Cyrillic letters of a library file turned into code page 1251.
QByteArray DosToWin(const QByteArray& source);
