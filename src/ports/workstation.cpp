#include "ports/workstation.h"

#include "model/context.h"
#include "model/frame.h"
#include "model/params.h"
#include "model/tree.h"
#include "platform/safefile.h"
#include "ports/signal_export.h"
#include "shell/proc.h"
#include "shell/treeframe.h"

namespace {

enum Tag : uint16_t {
  tagAddress = 49,
  tagGateway = 68,
  tagAsdu = 108,
  tagTiInterval = 18,
  tagT1 = 63,
  tagT2 = 64,
  tagT3 = 65,
  tagK = 66,
  tagW = 67,
};

}  // namespace

TPC::TPC(TFrame1& frame, TreeNode* node) : TPort(frame.ctx(), node), frame_(frame) {
  TypeId = uint8_t(GroupTag);
  FrameClass = QStringLiteral("TPCFrame");
  Name = QStringLiteral("ПЭВМ");
  if (Node) Node->setImages(15);
  UpdateCaption();
  AsduAddress = controllerAddress();
  SetFormatDefaults();
  Formats.RecomputeLegacy(Kind);
  ListMode = lmReference;
  PopupMenu = PopupMenuId::DubbleDelMenu;
  if (!Node) return;

  // Node order ТС, ТУ, ТИ, ТИИ, ТР, МТС; the tree frees them with the workstation's node.
  ConfigTree& tree = ctx().tree;
  auto list = [&](int kind) {
    TParams* l = TParams::Create(kind, ctx(), tree.addChild(Node));
    l->ListMode = lmReference;
    l->Owner = this;
    return l;
  };
  ListTS = list(pkTS);
  ListTU = list(pkTU);
  ListTI = list(pkTI);
  ListTII = list(pkTII);
  ListTR = list(pkTR);
  ListMTS = list(pkMTS);
}

uint16_t TPC::controllerAddress() const {
  const auto* proc = dynamic_cast<const TProc*>(ctx().CurrentBoard);
  return proc ? proc->ControllerAddress : 1;
}

void TPC::SetFormatDefaults() {
  Formats.ResetBlocks(Kind);
  Bases.Reset();
}

void TPC::UpdateCaption() {
  if (Node) Node->setText(Name);
}

TParams* TPC::ListOfKind(int kind) const {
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

ParamLists TPC::Lists() const { return {ListTS, ListMTS, ListTU, ListTI, ListTII, ListTR}; }

std::vector<TParams*> TPC::SignalLists() const { return {ListTS, ListTU, ListTI, ListTII, ListTR, ListMTS}; }

TPortIP* TPC::IpPort() const {
  return Node && Node->parent() ? dynamic_cast<TPortIP*>(Node->parent()->data()) : nullptr;
}

void TPC::CopySettingsFrom(const IWorkstation& source) {
  const auto* s = dynamic_cast<const TPC*>(&source);
  if (!s) return;
  PcAddress = s->PcAddress;
  PcGateway = s->PcGateway;
  TiInterval = s->TiInterval;
  Formats.LegacyTsQuery = s->Formats.LegacyTsQuery;
  Formats.LegacyTiCount = s->Formats.LegacyTiCount;
  Formats.LegacyTiiCount = s->Formats.LegacyTiiCount;
  T1 = s->T1;
  T2 = s->T2;
  T3 = s->T3;
  K = s->K;
  W = s->W;
  Bases = s->Bases;
}

QString TPC::GetParamAddress(int index) {
  // The kind is that of the list being shown.
  const auto* shown = dynamic_cast<const TParams*>(ctx().CurrentItem);
  if (!shown || IecBaseAddresses::IndexOfKind(shown->ListKind) < 0) return {};
  return QString::number(Bases.ObjectAddress(shown->ListKind, index));
}

void TPC::ReadFrame() {
  IEditorFrame* f = frame();
  if (!f) return;
  f->readInto(*this);
  Formats.RecomputeLegacy(Kind);
  // The link-status names carry the place.
  if (TPortIP* ip = IpPort()) ip->RebuildLinkList();
}

void TPC::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint32_t>(tagAddress, PcAddress);
  c.Write<uint32_t>(tagGateway, PcGateway);
  c.Write<uint16_t>(tagAsdu, AsduAddress);
  Formats.Save(c);
  c.Write<uint16_t>(tagTiInterval, TiInterval);
  c.Write<uint32_t>(tagT1, T1);
  c.Write<uint32_t>(tagT2, T2);
  c.Write<uint32_t>(tagT3, T3);
  c.Write<uint8_t>(tagK, K);
  c.Write<uint8_t>(tagW, W);
  Flags.Save(c);
  Bases.Save(c);
  for (TParams* l : {ListTS, ListTU, ListTI, ListTII, ListTR})
    if (l) l->SaveConfig();
  if (ListMTS && ListMTS->Count > 0) ListMTS->SaveConfig();
  c.EndGroup(start);
}

void TPC::LoadConfig() {
  TConfig& c = ctx().config;
  SetFormatDefaults();
  if (!c.CheckVersion(Name)) return;
  c.Find<uint32_t>(tagAddress, PcAddress);
  c.Find<uint32_t>(tagGateway, PcGateway);
  AsduAddress = controllerAddress();
  c.Find<uint16_t>(tagAsdu, AsduAddress);
  Formats.Load(c, Kind);
  c.Find<uint16_t>(tagTiInterval, TiInterval);
  c.Find<uint32_t>(tagT1, T1);
  c.Find<uint32_t>(tagT2, T2);
  c.Find<uint32_t>(tagT3, T3);
  c.Find<uint8_t>(tagK, K);
  c.Find<uint8_t>(tagW, W);
  c.FindString(TConfig::PlaceTag, Place);
  Flags.Word = IecFlags::FileWriteAllowedBit;
  Flags.Load(c);
  Bases.Load(c);
  // The list groups follow the fields; anything else ends them.
  for (;;) {
    const int tag = c.PeekGroup();
    TParams* target = nullptr;
    for (TParams* l : SignalLists())
      if (l && l->KindInfo().GroupTag == tag) target = l;
    if (!target) break;
    target->LoadConfig();
  }
  UpdateCaption();
}

void TPC::ResolveParams() {
  for (TParams* l : SignalLists())
    if (l && l->NeedsBinding) l->BindToStorage();
}

void TPC::RebindParams() {
  for (TParams* l : SignalLists())
    if (l) RebindList(*l);
}

bool TPC::ExportXml(const QString& fileName) {
  ReadFrame();
  WorkstationXmlSource src;
  if (const auto* proc = dynamic_cast<const TProc*>(ctx().CurrentBoard)) {
    src.ControllerPlace = proc->Place;
    src.ControllerAddress = proc->ControllerAddress;
  }
  if (const TPortIP* ip = IpPort()) src.Lan1Address = ip->Lan1Address;
  src.T1 = T1;
  src.T2 = T2;
  src.T3 = T3;
  src.K = K;
  src.W = W;
  src.Bases = Bases;
  src.Lists = Lists();
  const WorkstationXml xml = BuildWorkstationXml(src);
  if (!safefile::write(fileName, xml.Bytes)) {
    ctx().boxes.ShowError(QStringLiteral("Ошибка записи файла ") + fileName);
    return false;
  }
  if (!xml.SkippedLogs.isEmpty()) {
    constexpr int shown = 10;
    QStringList names = xml.SkippedLogs.mid(0, shown);
    if (xml.SkippedLogs.size() > shown) names << QStringLiteral("... всего %1").arg(xml.SkippedLogs.size());
    ctx().boxes.ShowError(
        QStringLiteral("Журналы аварий не записаны: имя не начинается с номеров порта и устройства:\n") +
        names.join(QLatin1Char('\n')));
  }
  return true;
}

bool TPC::ExportIni(const QString& fileName) {
  QString error;
  if (WriteSignalListIni(fileName, Lists(), Kind, Bases, &error)) return true;
  ctx().boxes.ShowError(error);
  return false;
}

WorkstationFactory WorkstationItems() {
  return [](TFrame1& frame, TreeNode* node) -> TPort* { return new TPC(frame, node); };
}
