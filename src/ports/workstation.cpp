/*
 * Holds a workstation's settings, saves and loads them as one tagged group, and exports them to
 * XML or INI. An open editor frame works on the same fields: ReadFrame pulls its edits in, and
 * ExportXml does so before it gathers its data. The defaults partly come from the surroundings, as
 * the ASDU address is taken from the current processor board and the IP port is found through the
 * parent tree node.
 */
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

// These numbers identify the fields inside a saved group. SaveConfig and LoadConfig must use the
// same tag with the same width, and a changed number would no longer match records saved earlier.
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

TPC::TPC(TFrame1& frame, TreeNode* node) : TIecPort(frame, node) {
  TypeId = uint8_t(GroupTag);
  FrameClass = QStringLiteral("TPCFrame");
  Name = QStringLiteral("ПЭВМ");
  if (Node) Node->setImages(15);
  UpdateCaption();
  AsduAddress = controllerAddress();
  SetFormatDefaults();
  // Derives the single-byte fields from the blocks, so it has to follow SetFormatDefaults.
  Formats.RecomputeLegacy(Kind);
  PopupMenu = PopupMenuId::DubbleDelMenu;
  CreateLists();
}

// Falls back to 1 when the current board is absent or is not a TProc.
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

// A workstation without a node or a parent, or under an item of another type, yields nullptr, so
// callers test the result.
TPortIP* TPC::IpPort() const {
  return Node && Node->parent() ? dynamic_cast<TPortIP*>(Node->parent()->data()) : nullptr;
}

// Copies the addresses, ТИ interval, timers, windows, bases and the three single-byte format
// fields. Place, AsduAddress, Flags and TiFormat are not assigned and keep their values.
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

void TPC::ReadFrame() {
  IEditorFrame* f = frame();
  if (!f) return;
  const IecFormats shown = Formats;
  f->readInto(*this);
  // The single-byte fields follow the blocks when the user changed one; a
  // mere look leaves the record's own bytes.
  if (!Formats.SameBlocks(shown)) Formats.RecomputeLegacy(Kind);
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
  // The lists are written before EndGroup, so they lie inside this workstation's group.
  SaveLists();
  c.EndGroup(start);
}

void TPC::LoadConfig() {
  TConfig& c = ctx().config;
  // Runs before the version check, so a record that is refused still leaves default formats and
  // bases.
  SetFormatDefaults();
  if (!c.CheckVersion(Name)) return;
  c.Find<uint32_t>(tagAddress, PcAddress);
  c.Find<uint32_t>(tagGateway, PcGateway);
  // Set before the lookup so that a record without this field gets the controller's address.
  // Flags.Word is preset below in the same way.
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
  LoadLists();
  UpdateCaption();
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
  // The file is already written at this point: skipped logs are reported, but the export still
  // counts as successful. At most 10 names are listed; with 12 skipped, the 10 names are followed
  // by a line giving the total of 12.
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
  // The workstation's own bases do not enter its INI file: the default ones do.
  return WriteListIni(fileName, IecBaseAddresses{});
}

// The lambda captures nothing, so the returned factory can be kept and called at any later time.
WorkstationFactory WorkstationItems() {
  return [](TFrame1& frame, TreeNode* node) -> TPort* { return new TPC(frame, node); };
}
