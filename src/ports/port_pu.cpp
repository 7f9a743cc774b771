#include "ports/port_pu.h"

#include "model/config.h"
#include "model/context.h"
#include "model/frame.h"
#include "ports/signal_export.h"
#include "shell/proc.h"

namespace {

enum Tag : uint16_t {
  tagProtocol = 27,
  tagAsdu = 108,
  tagLink = 109,
};

}  // namespace

TPortPU::TPortPU(TFrame1& frame, TreeNode* node) : TIecPort(frame, node) {
  TypeId = uint8_t(GroupTag);
  SetUpBoardPort(QStringLiteral("TPUFrame"), QStringLiteral("ПУ"), ActiveImageIndex, Interfaces);
  SetFormatDefaults();
  LinkAddress = AsduAddress = controllerAddress();
  CreateLists();
}

uint8_t TPortPU::controllerAddress() const {
  const auto* proc = dynamic_cast<const TProc*>(ctx().CurrentBoard);
  return uint8_t(proc ? proc->ControllerAddress : 1);
}

void TPortPU::SetFormatDefaults() {
  Formats.ResetBlocks(Kind);
  Bases.Reset();
}

void TPortPU::ReadFrame() {
  IEditorFrame* f = frame();
  if (!f) return;
  f->readInto(*this);
  Formats.RecomputeLegacy(Kind);
}

void TPortPU::SaveConfig() {
  TConfig& c = ctx().config;
  // The single-byte fields always follow the blocks, also for a port whose
  // frame was never shown: a record must not contradict itself.
  Formats.RecomputeLegacy(Kind);
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagProtocol, Protocol);
  SaveBoard(c);
  Formats.Save(c);
  c.Write<uint8_t>(tagLink, LinkAddress);
  c.Write<uint8_t>(tagAsdu, AsduAddress);
  Flags.Save(c);
  Bases.Save(c);
  SaveLists();
  c.EndGroup(start);
}

void TPortPU::LoadConfig() {
  TConfig& c = ctx().config;
  SetFormatDefaults();
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagProtocol, Protocol);
  Formats.Load(c, Kind);
  LinkAddress = AsduAddress = controllerAddress();
  c.Find<uint8_t>(tagLink, LinkAddress);
  c.Find<uint8_t>(tagAsdu, AsduAddress);
  Flags.Load(c);
  LoadBoard(c);
  Bases.Load(c);
  UpdateCaption();
  LoadLists();
}

bool TPortPU::ExportIni(const QString& fileName) {
  // Without a protocol the port's own bases still give the keys: the list
  // is written as it would be addressed once a protocol is chosen.
  return WriteListIni(fileName, Bases);
}
