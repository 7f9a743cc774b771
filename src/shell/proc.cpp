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
  // Context pointers are cleared only while they still point here, so destroying an old processor
  // leaves a newer one's registration alone.
  if (ctx().CurrentBoard == this) ctx().CurrentBoard = nullptr;
  if (ctx().TiGroups == &TiGroups) ctx().TiGroups = nullptr;
}

void TProc::SetDefaults() { ControllerAddress = 1; }

void TProc::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(77, Place);
  c.Write<uint16_t>(1, ControllerAddress);
  // The parent's count includes this node itself; the next field counts its own children.
  // LoadConfig reads both into the frame.
  c.Write<uint8_t>(2, uint8_t(Node && Node->parent() ? Node->parent()->count() : 0));
  c.Write<uint8_t>(3, uint8_t(Node ? Node->count() : 0));
  // The storage's six counts, for the controller; the loader does not read them.
  static constexpr struct {
    uint16_t tag;
    int kind;
  } counts[] = {{13, pkTS}, {99, pkMTS}, {15, pkTU}, {14, pkTI}, {75, pkTII}, {74, pkTR}};
  for (const auto& k : counts) {
    // Without storage or a list, the tag is still written, with a count of 0.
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
  // The table holds 100 groups, and only whole groups the field holds count;
  // groups the field holds beyond the count or the table are said.
  TiGroups.Clear();
  uint8_t count = 0;
  c.Find<uint8_t>(20, count);
  const TConfig::Counted groups = c.CountedField(46, count, TiGroupTable::EntrySize, TiGroupTable::MaxGroups);
  if (groups.take > 0) {
    std::vector<uint8_t> raw(size_t(groups.take) * TiGroupTable::EntrySize);
    if (c.ReadCounted(46, groups, TiGroupTable::EntrySize, raw.data())) TiGroups.FromBytes(raw.data(), raw.size(), groups.take);
  }
  if (groups.cut()) c.ReportCounted(Name, QStringLiteral("групп ТИ"), groups);
  if (!c.FindField(34, 4, PasswordFlags.data())) PasswordFlags = {0, 1, 0, 0};
}
