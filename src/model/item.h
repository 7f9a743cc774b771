#pragma once
// Tree items: every node of the configuration tree carries one. TItem is the
// base with the virtual operations every item type overrides; TBlock is a
// board, TPort a port or a field device. A board and the port running on it
// refer to each other; neither owns the other.
//
// Ownership rule: a node owns its item, and an item's destructor touches no
// other item except its board-port partner (which it unlinks). Items keep
// plain pointers to the items of their child nodes and never free them.

#include <QString>
#include <bitset>
#include <cstdint>
#include <vector>

class TreeNode;
class IEditorFrame;
class TBlock;
class TPort;
class TParams;
struct ModelContext;

// Context menus of the tree; the UI maps them to its menus.
enum class PopupMenuId {
  None,
  PortMenu,
  AddRTUMenu,
  AddKPMenu,
  AddPCMenu,
  AddCC301Menu,
  AddCE303Menu,
  AddCE318Menu,
  AddTavLurMenu,
  DeleteMenu,
  DubbleDelMenu,
};

// Interface kinds a board offers or a port needs.
enum InterfaceBits : uint16_t {
  ifRS232 = 1,
  ifRS485 = 2,
  ifIP = 8,
  ifDI = 16,
  ifDO = 32,
  ifAlarm = 256,
};

// The six storage collections handed to CollectParams, in the order ТС, МТС, ТУ, ТИ, ТИИ, ТР.
struct ParamLists {
  TParams* TS = nullptr;
  TParams* MTS = nullptr;
  TParams* TU = nullptr;
  TParams* TI = nullptr;
  TParams* TII = nullptr;
  TParams* TR = nullptr;
};

// One entry of a port frame's board choice: the caption and the board it stands for.
struct BoardChoice {
  QString text;
  TBlock* board = nullptr;
};
using BoardChoiceList = std::vector<BoardChoice>;

class TItem {
public:
  static constexpr int MaxName = 64;

  // TItem.Create: the node (when given) takes ownership of the new item.
  TItem(ModelContext& ctx, TreeNode* node);
  virtual ~TItem();
  TItem(const TItem&) = delete;
  TItem& operator=(const TItem&) = delete;

  uint8_t Version = 1;
  uint8_t TypeId = 0;
  QString FrameClass;
  int ActiveImage = 2;
  uint8_t Number = 0;
  uint16_t InterfaceMask = 0;
  uint8_t ListKind = 0;
  uint8_t ListMode = 0;
  PopupMenuId PopupMenu = PopupMenuId::None;
  TreeNode* Node = nullptr;
  QString Name;

  // Virtual operations, in their historical slot order.
  virtual void ReadFrame();
  virtual void ShowFrame();
  virtual void LoadConfig();
  virtual void SaveConfig();
  virtual void Unlink();
  virtual void GotoLink();
  virtual void UpdateCaption();
  virtual void ApplyDeviceType();
  virtual QString GetParamAddress(int index);
  virtual void AddDevice(int tag);
  virtual void DuplicateDevice(TItem* item);
  virtual void CollectParams(ParamLists& lists);
  virtual void RebindParams();
  virtual void ChildrenChanged();
  virtual void SetDefaults();
  virtual void ApplyModel();

  // Whether the item's add-device menu entry for tag can be used now.
  virtual bool CanAddDevice(int tag) const;

  ModelContext& ctx() const { return *ctx_; }
  // Sets Name as it can be stored (64 characters of code page 1251).
  void setName(const QString& name);
  // The open editor frame when it shows this item, else nullptr.
  IEditorFrame* frame() const;

private:
  ModelContext* ctx_;
};

class TBlock : public TItem {
public:
  TBlock(ModelContext& ctx, TreeNode* node);
  ~TBlock() override;

  std::bitset<256> Numbers;
  TPort* LinkedPort = nullptr;

  void Unlink() override;
  void GotoLink() override;
  void UpdateCaption() override;

  // Adds the board to a port's board choice when it is free or already
  // linked to that port and its interfaces fit the port's mask.
  virtual void OfferToPort(TPort* port, uint16_t mask, BoardChoiceList& items);
  // False (and nothing changed) when the board is already linked.
  virtual bool Link(TPort* port);
  virtual void SetNumber(uint8_t n);

protected:
  void updateParentImage();
};

class TPort : public TItem {
public:
  TPort(ModelContext& ctx, TreeNode* node);
  ~TPort() override;

  TBlock* LinkedBlock = nullptr;
  bool Updating = false;

  void Unlink() override;
  void GotoLink() override;
  void UpdateCaption() override;
  void AddDevice(int tag) override;
  void DuplicateDevice(TItem* item) override;

  virtual void ResolveParams();
  virtual void Rebuild();

  // The board with number n that a port may be linked to, or nullptr.
  TBlock* FindBlock(uint8_t n) const;
  // Links the port to the board chosen in its frame's board choice; index 0
  // (or below) stands for no board. Returns whether the port is now linked.
  bool AttachFromCombo(int itemIndex, TBlock* chosen);
  // Re-links a reference list with the storage after a rebuild: rows whose
  // signal the storage no longer lists are marked, marked rows whose default
  // name the storage holds again are moved onto that signal.
  void RebindList(TParams& list);
};

// The tree node whose data is the item, or nullptr.
TreeNode* FindNode(const TItem* item);
// Where an item stands, for messages: the texts of its node and of the
// nodes above it up to a board or port ("2_Порт опроса КП / 1_КП / ТС");
// its name when it has no node.
QString ItemPath(const TItem* item);
