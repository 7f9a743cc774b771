#include "shell/proc.h"

#include "model/context.h"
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
}

TProc::~TProc() {
  if (ctx().CurrentBoard == this) ctx().CurrentBoard = nullptr;
}

void TProc::SetDefaults() { ControllerAddress = 1; }

void TProc::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(77, Place);
  c.Write<uint16_t>(1, ControllerAddress);
  c.Write<uint8_t>(2, uint8_t(Node && Node->parent() ? Node->parent()->count() : 0));
  c.Write<uint8_t>(3, uint8_t(Node ? Node->count() : 0));
  c.WriteField(34, 4, PasswordFlags.data());
  c.EndGroup(start);
}

void TProc::LoadConfig() {
  TConfig& c = ctx().config;
  if (c.NextGroup() != GroupTag) return;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint16_t>(1, ControllerAddress);
  c.Find<uint8_t>(2, frame_.BlockCount);
  c.Find<uint8_t>(3, frame_.PortCount);
  c.FindString(77, Place);
  if (!c.FindField(34, 4, PasswordFlags.data())) PasswordFlags = {0, 1, 0, 0};
}
