#include "shell/controller.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/tree.h"
#include "shell/dido.h"
#include "shell/rs232.h"
#include "shell/treeframe.h"

#include <limits>

TController* ControllerOf(const ModelContext& ctx) {
  TreeNode* root = ctx.tree.root();
  return root ? dynamic_cast<TController*>(root->data()) : nullptr;
}

TController::TController(TFrame1& frame, TreeNode* node) : TBlock(frame.ctx(), node), frame_(frame) {
  FrameClass = QStringLiteral("TControllerFrame");
  ControllerType = models::Type18;
  // The identity has to be set before UpdateCaption, which builds the version and year labels from
  // it.
  if (const ControllerIdent* id = models::ModelIdentity(models::Type18)) ctx().Ident = *id;
  UpdateCaption();
  if (Node) Node->setImages(3);
  PopupMenu = PopupMenuId::None;
  for (const auto& id : models::ModelTable()) SupportedTypes.set(id.Type);
}

void TController::ReadFrame() {}

void TController::ShowFrame() {
  // Refreshes only when the controller's own editor is open, so a load started from another item's
  // editor does not show the controller's data there.
  if (!TItem::frame() || TItem::frame()->frameClass() != QLatin1String("TControllerFrame")) return;
  TBlock::ShowFrame();
}

void TController::UpdateCaption() {
  Name = Hardware.ModelName.left(MaxName);
  if (Node) Node->setText(Name);
  const ControllerIdent& id = ctx().Ident;
  LabelNameRTU = id.ModelName;
  LabelVerRTU = QStringLiteral("v %1.%2").arg(id.Major).arg(id.Minor);
  if (id.Letter != ControllerIdent::NoLetter) LabelVerRTU += QChar(char16_t(id.Letter));
  LabelYearRTU = QString::number(id.Year);
  Q_EMIT frame_.identityChanged();
}

void TController::LoadModelIdentity() {
  if (const ControllerIdent* id = models::ModelIdentity(ControllerType)) ctx().Ident = *id;
}

// Adds the processor board and lets the model pass fill in the rest. It removes nothing, and it
// expects the identity in the context to fit the type already, since ApplyModel chooses by its
// version.
void TController::ResetForType(uint8_t type) {
  ControllerType = type;
  frame_.PendingTag = models::TagProc;
  TItem* proc = frame_.AddBoard();
  ctx().CurrentBoard = dynamic_cast<TBlock*>(proc);
  ApplyModel();
  UpdateCaption();
  if (Node) Node->setExpanded(true);
}

void TController::SetDefaults() {
  TreeNode* root = Node;
  if (!root) return;
  // Every port, then every board, in one pass: none is selected or shown on
  // its way out, and the root's frame comes once, when the reset ends.
  frame_.BeginReset();
  ConfigTree& tree = ctx().tree;
  if (TreeNode* proc = root->firstChild())
    while (proc->count() > 0) tree.deleteNode(proc->firstChild());
  while (root->count() > 0) tree.deleteNode(root->firstChild());
  ctx().CurrentBoard = nullptr;
  frame_.EndReset();
}

int TController::freeComOrdinal() const {
  // Board codes stay unique: a new COM board takes the lowest free ordinal.
  std::bitset<256> used;
  for (int i = 1; Node && i < Node->count(); ++i)
    if (auto* b = dynamic_cast<TRS232*>(Node->child(i)->data())) used.set(size_t(b->Number));
  // Ordinal n stands for board number 32 + n: with numbers 33 and 35 taken, ordinal 1 is used and
  // 2 is returned. The bound of 200 keeps the index inside the 256 bits.
  int ordinal = 1;
  while (ordinal < 200 && used.test(size_t(32 + ordinal))) ++ordinal;
  return ordinal;
}

namespace {

// DI and DO boards must match exactly, whereas a board with either serial interface satisfies both
// COM tags; applyBoards then switches it to the wanted one.
bool offers(const TItem* item, int tag) {
  if (!item) return false;
  switch (tag) {
    case models::TagDI:
      return item->InterfaceMask == ifDI;
    case models::TagDO:
      return item->InterfaceMask == ifDO;
    case models::TagRS232:
    case models::TagRS485:
      return (item->InterfaceMask & (ifRS232 | ifRS485)) != 0;
    default:
      return false;
  }
}

}  // namespace

void TController::applyBoards() {
  ModelContext& c = ctx();
  TreeNode* root = Node;
  // Board limits: boards the model has no room for go.
  int com = 0;
  // Starts at 1 to spare the processor. The index advances only when a board stays, because a
  // deletion moves the next board into the same place. With MaxCom 2, the first two COM boards
  // stay and the third goes.
  for (int i = 1; i < root->count();) {
    TreeNode* n = root->child(i);
    TItem* b = n->data();
    bool stays = true;
    if (b && b->InterfaceMask == ifDI)
      stays = Hardware.MaxDI != 0;
    else if (b && b->InterfaceMask == ifDO)
      stays = Hardware.MaxDO != 0;
    else if (b && (b->InterfaceMask & (ifRS232 | ifRS485))) {
      stays = com + 1 <= Hardware.MaxCom;
      if (stays) ++com;
    }
    if (stays) {
      if (b) b->ApplyModel();
      ++i;
    } else {
      c.tree.deleteNode(n);
    }
  }
  // The access port where the model has none.
  TreeNode* proc = root->firstChild();
  if (proc && proc->count() >= 2 && !AllowedPorts.test(models::TagPortAlarm)) {
    TreeNode* second = proc->child(1);
    if (second->data() && second->data()->InterfaceMask == ifAlarm) c.tree.deleteNode(second);
  }
  // Default boards, in the model's order.
  for (size_t i = 0; i < Hardware.DefaultBoards.size(); ++i) {
    const int tag = Hardware.DefaultBoards[i];
    const bool isCom = tag == models::TagRS232 || tag == models::TagRS485;
    // Default i belongs at root child i + 1, behind the processor. A board of another kind there
    // is not replaced: the default is inserted before it and pushes it down. A node whose board
    // can't be created is removed again, so no empty node remains.
    if (TreeNode* existing = root->child(int(i) + 1)) {
      if (offers(existing->data(), tag)) {
        if (auto* rs = dynamic_cast<TRS232*>(existing->data()); rs && isCom)
          rs->SetInterface(tag == models::TagRS485 ? 1 : 0);
      } else {
        if (isCom) frame_.ComOrdinal = uint8_t(freeComOrdinal());
        TreeNode* node = c.tree.insertBefore(existing);
        if (!frame_.CreateBoard(tag, node)) c.tree.deleteNode(node);
      }
    } else {
      frame_.PendingTag = tag;
      if (isCom) frame_.ComOrdinal = uint8_t(freeComOrdinal());
      frame_.AddBoard();
    }
  }
}

void TController::ApplyModel() {
  ModelContext& c = ctx();
  const ControllerIdent& id = c.Ident;
  // A firmware change across the older list layout carries every ТИ signal's
  // thresholds and sporadic percent between its group and its own values,
  // so the next save writes the values the frames showed before.
  const int oldLayout = UsesOldListLayout(id) ? 1 : 0;
  if (oldListLayout_ >= 0 && oldLayout != oldListLayout_) CarryTiSettings(c, oldLayout == 1);
  oldListLayout_ = oldLayout;
  switch (ControllerType) {
    case models::Type18:
      c.PortNumberMin = 2;
      c.PortNumberMax = 8;
      c.TwoPosTSAllowed = true;
      Hardware = id.Major == 2 ? models::Hardware18Fw2() : models::Hardware18Fw1();
      AllowedPorts = models::AllowedPortTypes(models::Type18, id.Major, id.Minor);
      break;
    case models::Type21:
      c.PortNumberMin = 2;
      c.PortNumberMax = 5;
      c.TwoPosTSAllowed = false;
      Hardware = models::Hardware21();
      AllowedPorts = models::AllowedPortTypes(models::Type21, id.Major, id.Minor);
      break;
    case models::Type25:
      c.PortNumberMin = 2;
      c.PortNumberMax = 8;
      c.TwoPosTSAllowed = true;
      Hardware = models::Hardware25();
      AllowedPorts = models::AllowedPortTypes(models::Type25, id.Major, id.Minor);
      break;
    default:
      break;
  }
  UpdateCaption();
  if (!Node || !Node->firstChild()) return;
  applyBoards();

  TreeNode* proc = Node->firstChild();
  if (proc->count() == 0) {
    frame_.PendingTag = models::TagPortIP;
    frame_.AddPort();
  }
  if (AllowedPorts.test(models::TagPortAlarm)) {
    TreeNode* second = proc->child(1);
    if (!second || !second->data() || second->data()->InterfaceMask != ifAlarm) {
      TreeNode* node = proc->count() == 1 ? c.tree.addChild(proc) : c.tree.insertBefore(proc->child(1));
      if (!frame_.CreatePort(models::TagPortAlarm, node)) c.tree.deleteNode(node);
    }
  }
  frame_.SelectNode(Node);

  // Ports that may exist once per configuration keep their entry off while they exist.
  std::bitset<256> present;
  for (int i = 0; i < proc->count(); ++i)
    if (TItem* p = proc->child(i)->data()) present.set(p->TypeId);
  static constexpr int singletons[] = {117, 132, 133};
  frame_.setPortMenuEnabled([&](int tag) {
    if (tag < 0 || tag > 255 || !AllowedPorts.test(size_t(tag))) return false;
    for (int s : singletons)
      if (tag == s && present.test(size_t(s))) return false;
    return true;
  });

  for (int i = 1; i < proc->count(); ++i) {
    TreeNode* n = proc->child(i);
    n->setStateIndex(n->data() && !AllowedPorts.test(n->data()->TypeId) ? 3 : -1);
  }

  // Older firmware defaults, only for a real firmware 1.x identity.
  if (id.Major == 1) {
    for (TreeNode* n = proc->firstChild(); n && n->hasAsParent(proc); n = n->getNext())
      if (TItem* item = n->data())
        if (const auto* f = frame_.registry().oldFirmwareDefaults(item->TypeId)) (*f)(*item, ControllerType);
  }
  frame_.RebuildStorage();
}

void TController::SaveConfig() {
  ModelContext& c = ctx();
  ApplyModel();
  // A signal past a collection's limit has no number: a reference to it
  // would be written as none. Like an image too large, that is no save.
  if (c.Storage)
    for (int kind = pkTS; kind <= pkMTS; ++kind)
      if (const int surplus = c.Storage->Surplus(kind); surplus > 0) {
        c.boxes.ShowError(QStringLiteral("Сигналов %1 больше %2 (лишних %3): их номера и ссылки на них не записать.")
                              .arg(ParamKindName(kind))
                              .arg(TParams::MaxCount)
                              .arg(surplus));
        c.SaveAborted = true;
      }
  if (c.SaveAborted) return;
  TreeNode* root = Node;
  for (int i = 0; i < root->count(); ++i)
    if (TItem* b = root->child(i)->data()) b->SaveConfig();
  TreeNode* proc = root->firstChild();
  if (!proc) return;
  if (TItem* ip = proc->firstChild() ? proc->firstChild()->data() : nullptr) ip->SaveConfig();
  std::bitset<256> numbers;
  int unlinked = 0;
  for (int i = 1; i < proc->count(); ++i) {
    auto* port = dynamic_cast<TPort*>(proc->child(i)->data());
    if (!port) continue;
    if (!AllowedPorts.test(port->TypeId)) {
      c.boxes.ShowError(QStringLiteral("Порт ") + port->Name +
                        QStringLiteral(" не совместим с контроллером или его версией ПФ."));
      c.SaveAborted = true;
    }
    port->SaveConfig();
    if (!port->LinkedBlock && port->TypeId != models::TagPortAlarm) ++unlinked;
    if (numbers.test(port->Number)) {
      c.SaveAborted = true;
      c.boxes.ShowError(QStringLiteral("Обнаружены порты с одинаковым адресом."));
    } else {
      numbers.set(port->Number);
    }
  }
  if (unlinked > 0) c.boxes.ShowError(QStringLiteral("Не все порты связаны с COM."));
}

TItem* TController::FindPortForTag(int tag, int& comGroupsMatched) const {
  uint16_t mask = 0;
  switch (tag) {
    case 100:
      mask = ifIP;
      break;
    case 121:
      mask = ifDI;
      break;
    case 122:
      mask = ifDO;
      break;
    case 123:
      mask = ifAlarm;
      break;
    case 200:
      mask = ifRS232 | ifRS485;
      break;
    default:
      return nullptr;
  }
  // COM groups all share tag 200, so they are matched by position: with two already matched, the
  // first two COM boards are skipped and the third is returned. For other tags the first fitting
  // board wins.
  int skip = tag == 200 ? comGroupsMatched : 0;
  for (int i = 1; Node && i < Node->count(); ++i) {
    TItem* b = Node->child(i)->data();
    if (!b || !(b->InterfaceMask & mask)) continue;
    if (skip-- > 0) continue;
    if (tag == 200) ++comGroupsMatched;
    return b;
  }
  TreeNode* proc = Node ? Node->firstChild() : nullptr;
  // Boards are searched before ports, and ports from the last to the first. A nullptr makes
  // LoadConfig add a new item.
  for (int i = proc ? proc->count() - 1 : -1; i >= 0; --i)
    if (TItem* p = proc->child(i)->data(); p && (p->InterfaceMask & mask)) return p;
  return nullptr;
}

void TController::LoadConfig() {
  ModelContext& c = ctx();
  TConfig& cfg = c.config;
  // The lists are read in the layout of the identity at hand.
  oldListLayout_ = UsesOldListLayout(c.Ident) ? 1 : 0;
  ShowFrame();
  if (c.Storage) c.Storage->SetEnabled(false);
  if (IFrameHost* h = frame_.host()) h->setWaitCursor(true);
  TreeNode* proc = Node ? Node->firstChild() : nullptr;
  if (!proc) {
    if (c.Storage) c.Storage->SetEnabled(true);
    if (IFrameHost* h = frame_.host()) h->setWaitCursor(false);
    return;
  }
  proc->setExpanded(false, true);
  frame_.BlockCount = frame_.PortCount = 0;

  cfg.MarkGroup();
  if (TItem* p = proc->data()) p->LoadConfig();
  cfg.SkipGroup();

  int comMatched = 0;
  // The processor's group counts the groups behind it (itself among the
  // boards). Without that count (a processor record of a newer version) every
  // group up to the end is read.
  const bool counted = frame_.BlockCount > 0;
  const int groups = counted ? int(frame_.BlockCount) + int(frame_.PortCount) - 1 : std::numeric_limits<int>::max();
  // Groups directly in the record area are boards and ports, whose tags run
  // up to 200; every nested group's tag is higher. A wrong length of one of
  // them costs its own end, not every group behind it.
  constexpr int lastTopLevelTag = 200;
  int previous = cfg.GroupStart;
  for (int g = 0; g < groups; ++g) {
    const int tag = cfg.NextTopLevel(previous, lastTopLevelTag);
    if (tag < 0) {
      // The image ends early: the boards and ports the processor counted
      // beyond it are not there, and the model pass would make up its own.
      if (counted)
        cfg.ReportSkipped(QStringLiteral("В файле меньше плат и портов, чем указано в записи процессора."));
      break;
    }
    previous = cfg.GroupStart = cfg.Pos - TConfig::HeaderSize;
    frame_.PendingTag = tag;
    // The model pass after the load would drop an access port the model has not.
    if (tag == models::TagPortAlarm && !AllowedPorts.test(size_t(tag))) {
      cfg.ReportSkipped(QStringLiteral("Порт доступа из файла не загружен: у этого типа контроллера его нет."));
      cfg.SkipGroup();
      continue;
    }
    TItem* item = FindPortForTag(tag, comMatched);
    QString failure;
    if (!item) item = frame_.AddPort(&failure);
    if (item)
      item->LoadConfig();
    else
      cfg.ReportSkipped(failure.isEmpty() ? QStringLiteral("Записи типа %1 не загружены.").arg(tag) : failure);
    cfg.SkipGroup();
  }
  if (counted) {
    if (cfg.NextTopLevel(previous, lastTopLevelTag) >= 0)
      cfg.ReportSkipped(QStringLiteral("В файле больше плат и портов, чем указано в записи процессора: лишние не загружены."));
  }
  if (frame_.Resetting()) {
    // The reset of the tree for this load ends here: the root's frame, and
    // the storage with the storage on.
    frame_.EndReset();
  } else {
    frame_.ItemTreeChange(frame_.SelectedNode);
    if (c.Storage) c.Storage->SetEnabled(true);
    frame_.RebuildStorage();
  }
  for (int i = 1; Node && i < Node->count(); ++i) {
    TItem* b = Node->child(i)->data();
    if (auto* p = dynamic_cast<TPort*>(b); p && p->InterfaceMask == ifAlarm) p->ResolveParams();
    if (auto* d = dynamic_cast<TDiscreteBoard*>(b)) d->BindList();
  }
  for (int i = 0; i < proc->count(); ++i)
    if (auto* p = dynamic_cast<TPort*>(proc->child(i)->data())) p->ResolveParams();
  frame_.RebuildStorage();
  proc->setExpanded(true);
  if (IFrameHost* h = frame_.host()) h->setWaitCursor(false);
}

void TController::ApplyVersion(int major, int minor) {
  ControllerIdent& id = ctx().Ident;
  // Out-of-range input is pulled in, not refused: 3.120 becomes 2.99 before the type's limit is
  // applied. A limit of 0 means there is none.
  id.Major = uint8_t(std::clamp(major, 1, 2));
  id.Minor = uint8_t(std::clamp(minor, 0, 99));
  id.Year = uint16_t(id.Major + 2022);
  id.Type = ControllerType;
  const uint32_t limit = models::VersionLimit(ControllerType);
  if (limit && id.Packed() > limit) id.SetPacked(limit);
  ApplyModel();
}

std::vector<TController::PortRow> TController::FillPortTable() const {
  std::vector<PortRow> rows;
  TreeNode* proc = Node ? Node->firstChild() : nullptr;
  if (!proc || ctx().tree.nodeCount() < 2) return rows;
  for (int r = 1; r < proc->count(); ++r) {
    TreeNode* n = proc->child(r);
    PortRow row{n->text(), n->data(), {}, nullptr};
    // The row is added either way; a port without a linked board leaves the board text empty and
    // the pointer null.
    if (auto* p = dynamic_cast<TPort*>(n->data()); p && p->LinkedBlock && p->LinkedBlock->Node) {
      row.boardText = p->LinkedBlock->Node->text();
      row.board = p->LinkedBlock;
    }
    rows.push_back(row);
  }
  return rows;
}

QString TController::TypeChangeQuestion(uint8_t newType) const {
  const ControllerIdent* id = models::ModelIdentity(newType);
  // An unknown type gives an empty string, so the caller has no question to ask.
  if (!id) return {};
  return QStringLiteral("Изменить тип контроллера\rс\r%1  %2  %3\rна\r%4  v %5.%6  %7")
      .arg(LabelNameRTU, LabelVerRTU, LabelYearRTU, id->ModelName, QString::number(id->Major),
           QString::number(id->Minor), QString::number(id->Year));
}
