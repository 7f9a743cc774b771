#include "devices/io_modules.h"

#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"

namespace {

// Field numbers of the stored record, used by both SaveConfig and LoadConfig; changing one cuts
// off the field in records already written. They hold for these modules only: 17 is the antibounce
// time here but the control poll period in kp.cpp.
enum Tag : uint16_t {
  tagAttempts = 62,
  tagReplyTime = 57,
  tagControlPoll = 31,
  tagAntibounce = 17,
  tagTUOutputTime = 19,
  tagMode = 8,
};

}  // namespace

// --- TIoModule ----------------------------------------------------------------

TIoModule::TIoModule(ModelContext& ctx, TreeNode* node, uint16_t tag, const char* name, const char* frameClass)
    : TPollingDevice(ctx, node) {
  // The group tags used here, 221, 222 and 229, fit in one byte, so the cast loses nothing.
  TypeId = uint8_t(tag);
  FrameClass = QString::fromLatin1(frameClass);
  Number = 1;
  Name = QString::fromUtf8(name);
  PopupMenu = PopupMenuId::DeleteMenu;
  ActiveImage = 3;
  if (Node) Node->setImages(3);
  UpdateCaption();
}

void TIoModule::ReportUnknownMode(TConfig& c, int mode) {
  c.ReportSkipped(QStringLiteral("%1: неизвестный режим работы (%2), принят режим по умолчанию.").arg(ItemPath(this)).arg(mode));
}

void TIoModule::LoadModuleLists(bool modeKnown) {
  // Under a mode that was not the stored one the lists' sizes differ from
  // the stored lists': the message above stands for what they leave.
  if (!modeKnown)
    for (TParams* list : SignalLists()) list->OwnerReportsCut = true;
  LoadLists();
}

// --- TTAV24 -------------------------------------------------------------------

TTAV24::TTAV24(ModelContext& ctx, TreeNode* node) : TIoModule(ctx, node, GroupTag, "ТАВ-24", "TTAV24Frame") {
  // Replaces the 2000 ms that TIoModule gives by default.
  ReplyTime = 500;
}

// Any code other than DoublePoint counts as single-point, so the result is 24 even for an
// undefined mode.
int TTAV24::ChannelsOf(uint8_t mode) { return mode == DoublePoint ? 12 : 24; }

void TTAV24::Rebuild() {
  UpdateCaption();
  TSChannelCount = uint8_t(ChannelsOf(TSMode));
  SyncList(TSList, pkTS, true, true);
  // Read after UpdateCaption, because the node's text becomes part of the signal prefix.
  const QString prefix = PortPrefix + QLatin1Char('.') + (Node ? Node->text() : QString());
  if (TSList) TSList->SetCount(TSChannelCount, prefix);
  RebuildPort();
}

void TTAV24::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(GroupTag, Version);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint32_t>(tagControlPoll, ControlPollPeriod);
  c.Write<uint16_t>(tagAntibounce, AntibounceTime);
  c.Write<uint8_t>(tagMode, TSMode);
  SaveLists();
  c.EndGroup(start);
}

void TTAV24::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagAttempts, Attempts);
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint32_t>(tagControlPoll, ControlPollPeriod);
  c.Find<uint16_t>(tagAntibounce, AntibounceTime);
  c.Find<uint8_t>(tagMode, TSMode);
  UpdateCaption();
  // A mode the module does not have (a file of a newer program) is said like
  // a newer version, and the module takes its default: the list gets the rows
  // that mode has, never none under a stored count.
  const bool known = TSMode <= DoublePoint;
  if (!known) {
    ReportUnknownMode(c, TSMode);
    TSMode = SinglePoint;
  }
  Rebuild();
  LoadModuleLists(known);
}

// --- TSwitchingModule -----------------------------------------------------------

const TSwitchingModule::Traits TLUR12::Kind{
    GroupTag,
    "ЛУР-12",
    "TLUR12Frame",
    {4, 6, 10, 12},
    {"4 ТУ с подтверждением", "6 ТУ без подтверждения", "10 ТУ по однорелейной схеме", "12 дискретных выходов"}};
// Counts and captions are both indexed by ModuleMode, so they must stay in the same order, with
// the discrete outputs at index 3 (OutputMode). Mode 2 here means 22 commands.
const TSwitchingModule::Traits TNEK24::Kind{
    GroupTag,
    "НЕК-24",
    "TNEK24Frame",
    {8, 12, 22, 24},
    {"8 ТУ с подтверждением", "12 ТУ без подтверждения", "22 ТУ по однорелейной схеме", "24 дискретных выхода"}};

// The base gets its values from the parameter because traits_ is set only after it. The reference
// is kept, so the traits must outlive the module; the static Kind tables do.
TSwitchingModule::TSwitchingModule(ModelContext& ctx, TreeNode* node, const Traits& traits)
    : TIoModule(ctx, node, traits.GroupTag, traits.Name, traits.FrameClass), traits_(traits) {}

TLUR12::TLUR12(ModelContext& ctx, TreeNode* node) : TSwitchingModule(ctx, node, Kind) {}
TNEK24::TNEK24(ModelContext& ctx, TreeNode* node) : TSwitchingModule(ctx, node, Kind) {}

// Rows count from 0 and outputs from 1, so row 0 gives "1". Outside mode 3 OutputCount is 0 and
// every row gives an empty string.
QString TSwitchingModule::GetParamAddress(int index) {
  return index >= 0 && index < OutputCount ? QString::number(index + 1) : QString();
}

void TSwitchingModule::Rebuild() {
  UpdateCaption();
  // Keeps the index into TUCounts in range when ModuleMode holds an undefined value; the field
  // itself is not corrected here. For ЛУР-12, mode 1 gives 6 commands, no outputs and version 1,
  // while mode 3 gives 12 commands, 12 outputs and version 2.
  const int mode = ModuleMode < ModeCount ? ModuleMode : 0;
  TUChannelCount = uint8_t(traits_.TUCounts[mode]);
  OutputCount = mode == OutputMode ? TUChannelCount : 0;
  // The record carries the outputs list only from version 2 on.
  Version = mode == OutputMode ? 2 : 1;

  SyncList(TSList, pkTS, true, true);
  SyncList(TUList, pkTU, true, false);
  // Must be taken before SyncList sets the pointer. It limits the mode and name below to a newly
  // made list, so a later rebuild leaves them as they are.
  const bool created = !OutputsList && OutputCount > 0;
  SyncList(OutputsList, pkTS, OutputCount > 0, true);
  if (created && OutputsList) {
    OutputsList->ListMode = lmReference;
    OutputsList->Name = QStringLiteral("Выходы");
    OutputsList->UpdateCaption();
  }

  const QString caption = Node ? Node->text() : QString();
  if (TSList) TSList->Assign({QStringLiteral("Работа ТУ"), QStringLiteral("Сбой ТУ")}, PortPrefix + QLatin1Char('.') + caption);
  if (TUList) TUList->SetCount(TUChannelCount, PortPrefix + QLatin1Char('.') + caption);
  RebuildPort();
}

void TSwitchingModule::SaveConfig() {
  TConfig& c = ctx().config;
  // Version is the one the last Rebuild chose, so a changed mode has to be rebuilt before it is
  // saved.
  const int start = c.BeginItem(traits_.GroupTag, Version);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.Write<uint16_t>(tagReplyTime, ReplyTime);
  c.Write<uint16_t>(tagTUOutputTime, TUOutputTime);
  c.Write<uint8_t>(tagMode, ModuleMode);
  SaveLists();
  c.EndGroup(start);
}

void TSwitchingModule::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name, 2)) return;
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagAttempts, Attempts);
  c.Find<uint16_t>(tagReplyTime, ReplyTime);
  c.Find<uint16_t>(tagTUOutputTime, TUOutputTime);
  c.Find<uint8_t>(tagMode, ModuleMode);
  UpdateCaption();
  // A mode the module does not have is said, and it is its default (see TTAV24::LoadConfig).
  const bool known = ModuleMode < ModeCount;
  if (!known) {
    ReportUnknownMode(c, ModuleMode);
    ModuleMode = 0;
  }
  Rebuild();
  LoadModuleLists(known);
}
