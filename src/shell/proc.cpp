#include "shell/proc.h"

#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"
#include "shell/treeframe.h"

TProc::TProc(TFrame1& frame, TreeNode* node) : TBlock(frame.ctx(), node), frame_(frame) {
  FrameClass = QStringLiteral("TProcFrame");
  Name = QStringLiteral("Процессор");
  Number = 255;
  PopupMenu = PopupMenuId::PortMenu;
  if (Node) {
    Node->setText(Name);
    Node->setImages(1);
  }
  ctx().TiGroups = &TiGroups;
}

TProc::~TProc() {
  if (ctx().CurrentBoard == this) ctx().CurrentBoard = nullptr;
  if (ctx().TiGroups == &TiGroups) ctx().TiGroups = nullptr;
}

void TProc::SetDefaults() { ControllerAddress = 1; }

void TProc::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(77, Place);
  c.Write<uint16_t>(1, ControllerAddress);
  c.Write<uint8_t>(2, uint8_t(Node && Node->parent() ? Node->parent()->count() : 0));
  c.Write<uint8_t>(3, uint8_t(Node ? Node->count() : 0));
  // The storage's six counts, for the controller; the loader does not read them.
  static constexpr struct {
    uint16_t tag;
    int kind;
  } counts[] = {{13, pkTS}, {99, pkMTS}, {15, pkTU}, {14, pkTI}, {75, pkTII}, {74, pkTR}};
  for (const auto& k : counts) {
    const TParams* list = ctx().Storage ? ctx().Storage->Collection(k.kind) : nullptr;
    c.Write<uint16_t>(k.tag, uint16_t(list ? list->Count : 0));
  }
  c.Write<uint8_t>(20, uint8_t(TiGroups.Count()));
  const std::vector<uint8_t> groups = TiGroups.ToBytes();
  c.WriteField(46, uint32_t(groups.size()), groups.data());
  c.WriteField(34, 4, PasswordFlags.data());
  c.EndGroup(start);
}

void TProc::LoadConfig() {
  TConfig& c = ctx().config;
  if (c.NextGroup() != GroupTag) {
    // The first group is the processor's: another one in its place is not read.
    c.ReportSkipped(QStringLiteral("Записи процессора не найдены: его настройки не загружены."));
    return;
  }
  if (!c.CheckVersion(Name)) return;
  c.Find<uint16_t>(1, ControllerAddress);
  c.Find<uint8_t>(2, frame_.BlockCount);
  c.Find<uint8_t>(3, frame_.PortCount);
  // The storage's counts are written from the storage.
  c.Derived({13, 99, 15, 14, 75, 74});
  c.FindString(77, Place);
  // The table holds 100 groups: a larger stored count reads the first 100.
  TiGroups.Clear();
  uint8_t count = 0;
  c.Find<uint8_t>(20, count);
  const int n = std::min<int>(count, TiGroupTable::MaxGroups);
  std::vector<uint8_t> raw(size_t(n) * TiGroupTable::EntrySize);
  const int stored = c.FieldSize(46);
  if (n > 0 && stored > 0 && c.FindField(46, uint32_t(raw.size()), raw.data()))
    TiGroups.FromBytes(raw.data(), std::min<size_t>(raw.size(), size_t(stored)), n);
  if (!c.FindField(34, 4, PasswordFlags.data())) PasswordFlags = {0, 1, 0, 0};
}
