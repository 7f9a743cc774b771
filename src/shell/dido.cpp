/*
 * Implements a board that a constant Kind record turns into either an input or an output node, so
 * one set of methods serves both. The constructor hangs a signal list under the board's node, and
 * ApplyModel names as many signals as the controller's hardware record allows. Saving nests the
 * setting and then the list in one group; loading reads them back in that order.
 */
#include "shell/dido.h"

#include "model/child_groups.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"
#include "shell/controller.h"
#include "shell/treeframe.h"

// Only a reference to kind is kept, so the record must outlive the board; the function-local
// statics below do.
TDiscreteBoard::TDiscreteBoard(TFrame1& frame, TreeNode* node, const Kind& kind)
    : TBlock(frame.ctx(), node), frame_(frame), kind_(kind) {
  FrameClass = QString::fromLatin1(kind.frameClass);
  Name = QString::fromUtf8(kind.name);
  Number = 0;
  Setting = kind.defaultSetting;
  InterfaceMask = kind.mask;
  // Without a node List stays null, which is why the other methods test it first.
  if (Node) {
    Node->setImages(9);
    Node->setText(Name);
    List = TParams::Create(kind.listKind, ctx(), ctx().tree.addChild(Node));
    List->Owner = this;
    List->ListMode = lmOwn;
  }
  // Must follow the creation of List, since ApplyModel returns at once without one.
  ApplyModel();
}

TDiscreteBoard::~TDiscreteBoard() = default;

void TDiscreteBoard::UpdateCaption() {
  if (Node) Node->setText(Name);
}

// With no controller in the tree the count is 0, and ApplyModel then assigns an empty list of
// names.
int TDiscreteBoard::ModelCount() const {
  const TController* c = frame_.Controller();
  if (!c) return 0;
  return kind_.listKind == pkTS ? c->Hardware.MaxDI : c->Hardware.MaxDO;
}

void TDiscreteBoard::SetDefaults() { Setting = kind_.defaultSetting; }

void TDiscreteBoard::ApplyModel() {
  if (!List) return;
  QStringList names;
  const int n = ModelCount();
  // Numbering starts at 1: a count of 3 for inputs gives ТС1, ТС2 and ТС3.
  for (int i = 1; i <= n; ++i) names << QString::fromUtf8(kind_.signalName).arg(i);
  List->Assign(names, Name);
}

void TDiscreteBoard::BindList() {
  if (List && List->NeedsBinding) List->BindToStorage();
}

void TDiscreteBoard::CollectParams(ParamLists& lists) {
  TParams* target = kind_.listKind == pkTS ? lists.TS : lists.TU;
  if (List && target) List->AppendTo(*target);
}

void TDiscreteBoard::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(kind_.groupTag, Version);
  c.Write<uint16_t>(kind_.settingTag, Setting);
  if (List) List->SaveConfig();
  c.EndGroup(start);
}

void TDiscreteBoard::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint16_t>(kind_.settingTag, Setting);
  // The list is read only when the next group carries its tag; any other group is left for
  // ReportGroupsLeft.
  if (List && c.PeekGroup() == List->KindInfo().GroupTag) List->LoadConfig();
  ReportGroupsLeft(c, Name);
}

namespace {

const TDiscreteBoard::Kind& diKind() {
  static const TDiscreteBoard::Kind k{121, 17, 40, ifDI, pkTS, "Узел сигнализации", "TFrameDI", "ТС%1"};
  return k;
}

const TDiscreteBoard::Kind& doKind() {
  static const TDiscreteBoard::Kind k{122, 19, 2000, ifDO, pkTU, "Узел управления", "TFrameDO", "ТУ%1"};
  return k;
}

}  // namespace

TDI::TDI(TFrame1& frame, TreeNode* node) : TDiscreteBoard(frame, node, diKind()) {}

const std::vector<uint16_t>& TDI::Debounces() {
  static const std::vector<uint16_t> values = {40, 120, 400, 1200};
  return values;
}

TDO::TDO(TFrame1& frame, TreeNode* node) : TDiscreteBoard(frame, node, doKind()) {}
