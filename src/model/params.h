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

// When the layout changes under a loaded tree: every own ТИ signal's upper
// and lower threshold and sporadic percent go from its group (the current
// layout) into its own values (the older), or back into the group whose
// values they are, a new "Group<n>" when none is. So each row keeps what the
// list's record held for it before the change.
void CarryTiSettings(ModelContext& ctx, bool toOldLayout);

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
  int StoredCount = -1;                // rows the last load read from the list's group (-1: none)
  // The owner says itself what it cuts of a stored list longer than the rows
  // it gave the list (a port's link-status list, whose entries follow its devices).
  bool OwnerReportsCut = false;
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
  // Assign for rows that each stand for one thing (a device's link signal),
  // keys[i] naming what names[i] stands for (0: nothing in particular). A
  // row keeps its signal while it stands for the same key, whatever its new
  // name; the other names are matched as by Assign, and what is still left
  // takes the row at its own position when that row stands for nothing yet
  // (a list as loaded), so a renamed thing keeps its signal and references.
  void AssignKeyed(const QStringList& names, const std::vector<quint64>& keys, const QString& prefix);
  // One row per name, each row keeping its signal in place: row i is renamed
  // as by Assign, rows beyond the names are released, missing rows get new
  // signals. For lists whose rows follow records of their owner one to one.
  void Rename(const QStringList& names, const QString& prefix);
  // Releases row i; the rows behind it close up.
  void RemoveRow(int i);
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
  // Reports (and marks the load incomplete) that a list stored with `stored`
  // rows was loaded with its first `kept`.
  void ReportCut(int stored, int kept);
  static QString CutText(const QString& path, int stored, int kept);
  // Rows beyond those the last load read take their default names, as a new
  // entry's would be (a link-status list shorter than its owner's devices).
  void DefaultNamesBeyondStored();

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
  // The body's fields hold one entry per row of n, and those every writer writes are there.
  bool bodyFits(int n);
  void loadBody(int n, int rows);
  void loadOldBody(int n, int rows);
  void loadTiRows(int n, bool groupsStored, const std::vector<float>& upper, const std::vector<float>& lower,
                  const std::vector<uint8_t>& relative, const std::vector<uint8_t>& groups);
  void writePositions();
  void assignRows(const QStringList& names, const QString& prefix, const std::vector<quint64>* keys);

  // What each row stands for, as the last AssignKeyed gave it (0: nothing).
  std::vector<quint64> rowKeys_;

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
