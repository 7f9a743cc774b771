#include "devices/meters.h"

#include "model/config.h"
#include "model/context.h"
#include "model/params.h"
#include "model/tree.h"

namespace {

// Record field numbers: the first two are written for every model, the last two by TCC301 alone.
enum Tag : uint16_t {
  tagAttempts = 62,
  tagParamSet = 44,
  tagEnergyKind = 8,
  tagTransRatio = 73,
};

// clang-format off
const MeterGroup kCC301Groups[] = {
    {"Напряжение ( фазы А, В, С )", pkTI, false, {"Напряжение_А", "Напряжение_B", "Напряжение_C"}},
    {"Ток ( фазы А, В, С )", pkTI, false, {"Ток_А", "Ток_B", "Ток_C"}},
    {"Частота сети", pkTI, false, {"Частота"}},
    {"Мощность мгновенная активная ( полная, фазы А, В, С )", pkTI, false, {"Мощность_Мгнов_Акт_полная", "Мощность_Мгнов_Акт_А", "Мощность_Мгнов_Акт_B", "Мощность_Мгнов_Акт_C"}},
    {"Мощность мгновенная реактивная ( полная, фазы А, В, С )", pkTI, false, {"Мощность_Мгнов_Реакт_полная", "Мощность_Мгнов_Реакт_А", "Мощность_Мгнов_Реакт_B", "Мощность_Мгнов_Реакт_C"}},
    {"Мощность средняя 3х минутная ( положительная/отрицательная, активная/реактивная )", pkTI, false, {"Мощность_Средн_Акт_Полож", "Мощность_Средн_Акт_Отриц", "Мощность_Средн_Реакт_Полож", "Мощность_Средн_Реакт_Отриц"}},
    {"Энергия суммарная ( положительная/отрицательная, активная/реактивная )", pkTII, false, {"Энергия_Сумм_Акт_Полож", "Энергия_Сумм_Акт_Отриц", "Энергия_Сумм_Реакт_Полож", "Энергия_Сумм_Реакт_Отриц"}},
    {"Энергия за текущие сутки ( положительная/отрицательная, активная/реактивная )", pkTII, false, {"Энергия_Текущ_сутки_Акт_Полож", "Энергия_Текущ_сутки_Акт_Отриц", "Энергия_Текущ_сутки_Реакт_Полож", "Энергия_Текущ_сутки_Реакт_Отриц"}},
    {"Энергия за прошлые сутки ( положительная/отрицательная, активная/реактивная )", pkTII, false, {"Энергия_Прошл_сутки_Акт_Полож", "Энергия_Прошл_сутки_Акт_Отриц", "Энергия_Прошл_сутки_Реакт_Полож", "Энергия_Прошл_сутки_Реакт_Отриц"}},
};

// The CE303 and the CE318 read the same values under the same names.
const MeterGroup kCEGroups[] = {
    {"Напряжение ( фазы А, В, С )", pkTI, false, {"Напряжение_А", "Напряжение_B", "Напряжение_C"}},
    {"Ток ( фазы А, В, С )", pkTI, false, {"Ток_А", "Ток_B", "Ток_C"}},
    {"Частота сети", pkTI, false, {"Частота"}},
    {"Мощность мгновенная активная суммарная", pkTI, false, {"Мощность_Мгнов_Акт_Полная"}},
    {"Мощность мгновенная активная фазная", pkTI, false, {"Мощность_Мгнов_Акт_А", "Мощность_Мгнов_Акт_B", "Мощность_Мгнов_Акт_C"}},
    {"Мощность мгновенная реактивная суммарная", pkTI, true, {"Мощность_Мгнов_Реакт_Полная"}},
    {"Мощность мгновенная реактивная фазная", pkTI, true, {"Мощность_Мгнов_Реакт_А", "Мощность_Мгнов_Реакт_B", "Мощность_Мгнов_Реакт_C"}},
    {"Энергия суммарная положительная активная", pkTII, false, {"Энергия_Сумм_Акт_Полож"}},
    {"Энергия суммарная положительная реактивная", pkTII, true, {"Энергия_Сумм_Реакт_Полож"}},
    {"Энергия суммарная отрицательная активная", pkTII, false, {"Энергия_Сумм_Акт_Отриц"}},
    {"Энергия суммарная отрицательная реактивная", pkTII, true, {"Энергия_Сумм_Реакт_Отриц"}},
};
// clang-format on

template <size_t N>
constexpr int countOf(const MeterGroup (&)[N]) {
  // The size comes from the array's type, so a group added to a table is counted without a second
  // edit.
  return int(N);
}

}  // namespace

// Group i of the table is bit i of ParamSet, which records store as raw bytes. Inserting or
// reordering groups would give the stored ticks another meaning; a new group belongs at the end.
const MeterModel TCC301::Model{"CC301", TCC301::GroupTag, "TCC301Frame", kCC301Groups, countOf(kCC301Groups), nullptr};
// The CE303 editor also serves the CE-301, which has no reactive values.
const MeterModel TCE303::Model{"CE303", TCE303::GroupTag, "TCE303Frame", kCEGroups, countOf(kCEGroups), "  (CE303)"};
// Shares the CE303's groups but has no mark, so ItemCaption leaves the reactive captions plain.
const MeterModel TCE318::Model{"CE318", TCE318::GroupTag, "TCE318Frame", kCEGroups, countOf(kCEGroups), nullptr};

QString MeterModel::ItemCaption(int i) const {
  if (i < 0 || i >= GroupCount) return {};
  QString caption = QString::fromUtf8(Groups[i].Caption);
  // A mark appears only when the group is flagged and the model has one. Item 5 of the CE303 reads
  // "Мощность мгновенная реактивная суммарная  (CE303)"; the CE318 shows the same item without the
  // suffix.
  if (Groups[i].Marked && ItemMark) caption += QString::fromUtf8(ItemMark);
  return caption;
}

// --- TMeter -------------------------------------------------------------------

TMeter::TMeter(ModelContext& ctx, TreeNode* node, const MeterModel& model) : TPollingDevice(ctx, node), model_(model) {
  TypeId = uint8_t(model.GroupTag);
  FrameClass = QString::fromLatin1(model.FrameClass);
  Number = 1;
  Name = QString::fromLatin1(model.Name);
  PopupMenu = PopupMenuId::DeleteMenu;
  ActiveImage = 28;
  // The caption is left to the model constructors: during this one, a call to Caption would not
  // reach the version of TCE318.
  if (Node) Node->setImages(28);
}

// Bit 10 is found in byte 10 / 8 = 1 at position 10 % 8 = 2. A bit outside the set reads as not
// ticked.
bool TMeter::Ticked(int bit) const {
  return bit >= 0 && bit < 8 * ParamSetBytes && (ParamSet[size_t(bit / 8)] >> (bit % 8) & 1) != 0;
}

void TMeter::SetTicked(int bit, bool on) {
  // Without this check a stray number would write outside ParamSet.
  if (bit < 0 || bit >= 8 * ParamSetBytes) return;
  const auto mask = uint8_t(1u << (bit % 8));
  uint8_t& byte = ParamSet[size_t(bit / 8)];
  byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

void TMeter::TickedNames(QStringList& ti, QStringList& tii) const {
  ti.clear();
  tii.clear();
  // Runs over the model's groups, not over the whole set, so stored bits past the last group add
  // no names.
  for (int bit = 0; bit < model_.GroupCount; ++bit) {
    if (!Ticked(bit)) continue;
    const MeterGroup& g = model_.Groups[bit];
    QStringList& names = g.Kind == pkTII ? tii : ti;
    // Groups hold one to four names; the unused slots are null and are passed over.
    for (const char* n : g.Names)
      if (n) names << QString::fromUtf8(n);
  }
  // The energy names go after the ТИ names, keeping their order. The emptied tii then makes
  // Rebuild ask for no ТИИ list.
  if (EnergyAsTI()) {
    ti << tii;
    tii.clear();
  }
}

QString TMeter::Caption() const { return QStringLiteral("%1_%2").arg(QString::number(Number), Name); }

void TMeter::UpdateCaption() {
  if (Node) Node->setText(Caption());
}

void TMeter::Rebuild() {
  UpdateCaption();
  QStringList ti, tii;
  // The names are needed before the lists, since an empty set of names means no list. A CC301 with
  // bits 0 and 6 ticked gets three voltages as ТИ and, unless energy goes as ТИ, four energies as
  // ТИИ.
  TickedNames(ti, tii);
  SyncList(TIList, pkTI, !ti.isEmpty(), true);
  SyncList(TIIList, pkTII, !tii.isEmpty(), false);
  // Uses Caption() rather than the node's text, so the prefix is complete even for a meter without
  // a tree node.
  const QString prefix = PortPrefix + QLatin1Char('.') + Caption();
  if (TIList) TIList->Assign(ti, prefix);
  if (TIIList) TIIList->Assign(tii, prefix);
  RebuildPort();
}

// The default address is the one-byte Number. A model with a wider address must replace both this
// and LoadAddress, so that the field is read with the width it was written in.
void TMeter::SaveAddress(TConfig& c) { c.Write<uint8_t>(TConfig::NumberTag, Number); }
void TMeter::LoadAddress(TConfig& c) { c.Find<uint8_t>(TConfig::NumberTag, Number); }

void TMeter::SaveConfig() {
  TConfig& c = ctx().config;
  const int start = c.BeginItem(model_.GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  SaveAddress(c);
  c.Write<uint8_t>(tagAttempts, Attempts);
  c.WriteField(tagParamSet, uint32_t(ParamSet.size()), ParamSet.data());
  // The model's own fields go between the common ones and the lists; LoadConfig reads in the same
  // order.
  SaveModelFields(c);
  SaveLists();
  c.EndGroup(start);
}

void TMeter::LoadConfig() {
  TConfig& c = ctx().config;
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  // Must come before UpdateCaption and Rebuild, because the caption and the signal prefix contain
  // the address.
  LoadAddress(c);
  c.Find<uint8_t>(tagAttempts, Attempts);
  c.FindField(tagParamSet, uint32_t(ParamSet.size()), ParamSet.data());
  LoadModelFields(c);
  UpdateCaption();
  Rebuild();
  LoadLists();
}

// --- the models ------------------------------------------------------------------

TCC301::TCC301(ModelContext& ctx, TreeNode* node) : TMeter(ctx, node, Model) { UpdateCaption(); }

void TCC301::SaveModelFields(TConfig& c) {
  c.Write<uint8_t>(tagEnergyKind, EnergyKind);
  c.Write<uint8_t>(tagTransRatio, UseTransRatio);
}

void TCC301::LoadModelFields(TConfig& c) {
  c.Find<uint8_t>(tagEnergyKind, EnergyKind);
  c.Find<uint8_t>(tagTransRatio, UseTransRatio);
  // Only 0 and 1 are defined: anything else (a file of a newer program) is
  // said like a newer version and taken as the default, as the frame can show it.
  if (EnergyKind > 1) {
    UpdateCaption();
    c.ReportSkipped(QStringLiteral("%1: неизвестный вид хранения энергии (%2), принято значение по умолчанию.")
                        .arg(ItemPath(this))
                        .arg(EnergyKind));
    EnergyKind = 0;
  }
}

TCE303::TCE303(ModelContext& ctx, TreeNode* node) : TMeter(ctx, node, Model) { UpdateCaption(); }

TCE318::TCE318(ModelContext& ctx, TreeNode* node) : TMeter(ctx, node, Model) { UpdateCaption(); }

// Shows the address as a signed number: 4294967295 appears as -1, while the record keeps the
// unsigned value.
QString TCE318::Caption() const { return QStringLiteral("%1_%2").arg(QString::number(int32_t(MeterAddress)), Name); }

// Four bytes under the same tag where other models store one, so Number itself is not saved for
// this model.
void TCE318::SaveAddress(TConfig& c) { c.Write<uint32_t>(TConfig::NumberTag, MeterAddress); }
void TCE318::LoadAddress(TConfig& c) { c.Find<uint32_t>(TConfig::NumberTag, MeterAddress); }
