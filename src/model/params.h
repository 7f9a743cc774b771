#pragma once
// Signal lists: a tree item that holds up to 8192 signals of one kind.
//
// Modes: 0 own signals (created and owned by the list), 1 counted references
// to storage signals (the upstream ports), 2 the storage collections
// (uncounted references to every own signal), 3 is not a list (the ТС-2 and
// ТУ-2 ports take storage signals into records of their own).
//
// Rows refer to signals by pointer. The row arrays grow with the rows in use
// (model/row_array.h), so a list of a few rows costs a few bytes a row, and
// appending a list to a collection is still one block copy.

#include "model/item.h"
#include "model/param.h"
#include "model/row_array.h"

#include <QStringList>
#include <vector>

struct ControllerIdent;
class TStorage;

struct ParamKindInfo {
  uint8_t Kind;
  const char* Name;  // UTF-8: "ТС", "ТУ", ...
  uint16_t BaseAddress;
  uint16_t GroupTag;
  uint16_t CountTag;
  int Image;
  const char* FrameClass;
};

// The kinds table; nullptr for a code outside 1 to 6.
const ParamKindInfo* ParamKindOf(int kind);
QString ParamKindName(int kind);

enum ListModeCode : uint8_t { lmOwn = 0, lmReference = 1, lmStorage = 2, lmPortRecords = 3 };

// Firmware 1.x of the controller types 18 and 21 reads and writes the older
// list layout. The type is taken from the controller identity.
bool UsesOldListLayout(const ControllerIdent& ident);

class TParams : public TItem {
public:
  static constexpr int MaxCount = 8192;

  // A list of kind 1 to 6 (TParamsTS ... TParamsMTS), on a node or without one;
  // nullptr for another kind.
  static TParams* Create(int kind, ModelContext& ctx, TreeNode* node);
  ~TParams() override;

  int Count = 0;
  TItem* Owner = nullptr;              // gives the address column (GetParamAddress)
  IEditorFrame* ListFrame = nullptr;   // own frame of a storage collection; nullptr: CurrentFrame
  bool NeedsBinding = false;           // loaded, not yet bound to the storage
  // A link-status list: its owner sizes it again to the devices it loaded, so
  // stored rows beyond its size at load time are not a cut to report.
  bool SizedByDevices = false;
  uint16_t BaseAddress = 0;
  // Rows the owner allows (at most MaxCount); the storage's add operations refuse more.
  int MaxRows = MaxCount;
  // Rows stand for fixed places (the access port's inputs): the storage's adds
  // and drops fill empty placeholder rows instead of moving the rows behind.
  bool FillsPlaceholders = false;

  template <typename T>
  using Rows = RowArray<T, size_t(MaxCount)>;
  Rows<TParam*> Items{nullptr};         // 0 .. Count-1 in use, a row may be empty
  std::vector<QString> StagedNames;     // names read from field 41, one per stored row
  Rows<int16_t> StorageIndex{-1};       // storage position per row (field 1, live values)
  Rows<uint8_t> RowFlags{0};            // ТС position and inversion (field 78); bit 0: upstream mark
  Rows<int16_t> LinkOnIndex{-1};        // ТУ: storage ТС position of BlockOn (field 110)
  Rows<int16_t> LinkOffIndex{-1};       // ТУ: storage ТС position of BlockOff (field 111)

  const ParamKindInfo& KindInfo() const { return *ParamKindOf(ListKind); }
  TParam* Row(int i) const { return i >= 0 && i < Count ? Items[size_t(i)] : nullptr; }
  bool Holds(const TParam* p) const;
  // Makes every row array hold at least n rows, for work on their blocks.
  void ReserveRows(int n);

  void ReadFrame() override {}
  void ShowFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;

  // A signal of the list's kind with one reference.
  virtual TParam* CreateParam();
  // N rows (0 keeps the size), default names "<prefix>.Пр<row>".
  virtual void SetCount(int n, const QString& prefix);
  // One row per short name; a signal whose default name is that name, ends
  // in "." and that name, or equals the new default name is reused, so user
  // names and settings follow their rows.
  virtual void Assign(const QStringList& names, const QString& prefix);
  // Puts a new empty plain signal into row i; the row's old signal is the caller's.
  virtual void CreateEmptyParam(int i);

  // Copies the row references behind the collection's rows; returns how many
  // fitted (a collection holds at most MaxCount).
  int AppendTo(TParams& collection);
  // Drops one reference to p. When p is a row of this list's own, the
  // storage forgets its collections first, so it never lists a freed signal.
  void ReleaseParam(TParam* p);
  // Binds a loaded reference list (and a ТУ list's links) to the storage.
  void BindToStorage();
  void MarkAll();

  static QString Reprefix(const QString& name, int l, const QString& prefix);
  static void BuildGroup(TParam& p);

protected:
  TParams(ModelContext& ctx, TreeNode* node, uint8_t kind);

private:
  friend class TStorage;
  void storageChanging();
  // Lets the row arrays give back what rows beyond Count held.
  void fitRows();
  void fillStorageIndex();
  void saveBody();
  void saveOldBody();
  void saveTi();
  // Whether every array of rows read holds n rows.
  bool loadBody(int n, int rows);
  bool loadOldBody(int n, int rows);
  void loadTiRows(int n, bool groupsStored, const std::vector<float>& upper, const std::vector<float>& lower,
                  const std::vector<uint8_t>& relative, const std::vector<uint8_t>& groups);
  void writePositions();

  // Bookkeeping of the last rebuild that appended this list (storage generation).
  uint32_t collectedGen_ = 0;
  int collectedBase_ = 0;
  int collectedCount_ = 0;
  // Collections only: rows refused because the collection was full.
  int surplus_ = 0;
};

class TParamsTS : public TParams {
public:
  TParamsTS(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkTS) {}
};
class TParamsTU : public TParams {
public:
  TParamsTU(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkTU) {}
};
class TParamsTI : public TParams {
public:
  TParamsTI(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkTI) {}
};
class TParamsTII : public TParams {
public:
  TParamsTII(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkTII) {}
};
class TParamsTR : public TParams {
public:
  TParamsTR(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkTR) {}
};
class TParamsMTS : public TParams {
public:
  TParamsMTS(ModelContext& ctx, TreeNode* node) : TParams(ctx, node, pkMTS) {}
};
