#include "ports/iec_port.h"

#include "model/child_groups.h"
#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"
#include "ports/iec101.h"
#include "ports/signal_export.h"
#include "shell/treeframe.h"

#include <algorithm>
#include <vector>

TIecPort::TIecPort(TFrame1& frame, TreeNode* node) : TPort(frame.ctx(), node), frame_(frame) {
  ListMode = lmReference;
}

void TIecPort::CreateLists() {
  if (!Node) return;
  ConfigTree& tree = ctx().tree;
  auto list = [&](int kind) {
    TParams* l = TParams::Create(kind, ctx(), tree.addChild(Node));
    l->ListMode = lmReference;
    l->Owner = this;
    return l;
  };
  // The call order fixes the order of the child nodes.
  ListTS = list(pkTS);
  ListTU = list(pkTU);
  ListTI = list(pkTI);
  ListTII = list(pkTII);
  ListTR = list(pkTR);
  ListMTS = list(pkMTS);
}

void TIecPort::SetUpBoardPort(const QString& frameClass, const QString& name, int activeImage, uint16_t interfaces) {
  FrameClass = frameClass;
  Name = name;
  Number = ctx().PortNumberMin;
  ActiveImage = activeImage;
  InterfaceMask = interfaces;
  if (Node) Node->setImages(0);
  PopupMenu = PopupMenuId::DeleteMenu;
  UpdateCaption();
}

void TIecPort::SaveBoard(TConfig& c) const {
  // An unlinked port writes no field, which LoadBoard takes as nothing to attach.
  if (LinkedBlock) c.Write<uint8_t>(BoardTag, LinkedBlock->Number);
}

void TIecPort::LoadBoard(TConfig& c) {
  uint8_t board = 0;
  if (!c.Find<uint8_t>(BoardTag, board)) return;
  // A board that is missing or already linked leaves the port as it is.
  TBlock* b = FindBlock(board);
  if (b && !b->LinkedPort) AttachFromCombo(1, b);
}

TParams* TIecPort::ListOfKind(int kind) const {
  switch (kind) {
    case pkTS: return ListTS;
    case pkTU: return ListTU;
    case pkTI: return ListTI;
    case pkTII: return ListTII;
    case pkTR: return ListTR;
    case pkMTS: return ListMTS;
    default: return nullptr;
  }
}

ParamLists TIecPort::Lists() const { return {ListTS, ListMTS, ListTU, ListTI, ListTII, ListTR}; }

std::vector<TParams*> TIecPort::SignalLists() const { return {ListTS, ListTU, ListTI, ListTII, ListTR, ListMTS}; }

bool TIecPort::WriteListIni(const QString& fileName, const IecBaseAddresses& bases) {
  QString error;
  if (WriteSignalListIni(fileName, Lists(), bases, &error)) return true;
  ctx().boxes.ShowError(error);
  return false;
}

QString TIecPort::GetParamAddress(int index) {
  // The kind is that of the list being shown.
  const auto* shown = dynamic_cast<const TParams*>(ctx().CurrentItem);
  // Only the kind is compared, not whether the shown list is this item's own. The text stays empty
  // when the current item is no list or its kind has none here.
  if (!shown || !ListOfKind(shown->ListKind)) return {};
  // Decimal text: base 0x4000 and row 5 give 16389.
  return QString::number(iec::ObjectAddress(BaseOf(shown->ListKind), index));
}

void TIecPort::SaveLists() {
  for (TParams* l : {ListTS, ListTU, ListTI, ListTII, ListTR})
    if (l) l->SaveConfig();
  if (ListMTS && ListMTS->Count > 0) ListMTS->SaveConfig();
}

void TIecPort::LoadLists() {
  TConfig& c = ctx().config;
  // Each list takes the first group of its kind; any other group is said.
  int left = 0;
  {
    ChildGroups groups(c);
    std::vector<TParams*> open = SignalLists();
    for (int tag = groups.Next(); tag >= 0; tag = groups.Next()) {
      auto it = std::find_if(open.begin(), open.end(), [tag](TParams* l) { return l && l->KindInfo().GroupTag == tag; });
      if (it == open.end()) {
        ++left;
        continue;
      }
      (*it)->LoadConfig();
      open.erase(it);
    }
  }
  ReportListsNotLoaded(c, Node ? Node->text() : Name, left);
}

void TIecPort::ResolveParams() {
  for (TParams* l : SignalLists())
    if (l && l->NeedsBinding) l->BindToStorage();
}

void TIecPort::RebindParams() {
  for (TParams* l : SignalLists())
    if (l) RebindList(*l);
}
