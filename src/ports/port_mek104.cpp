/*
 * Keeps, saves and loads the settings of an IEC-104 link on a serial board, and estimates how long
 * one round of ТИ updates takes. Saving and loading use the same field tags, and loading corrects
 * the format choices before the caption and the lists are brought up to date. For the estimate,
 * CountTi sorts the ТИ rows into two groups and PeriodText turns the counts into seconds.
 */
#include "ports/port_mek104.h"

#include "model/config.h"
#include "model/context.h"
#include "model/frame.h"
#include "model/params.h"
#include "ports/signal_export.h"

#include <algorithm>

namespace {

enum Tag : uint16_t {
  tagTsAsduType = 35,
  tagPerMessage = 36,
  tagTiiPerMessage = 73,
  tagTiInterval = 18,
  tagT1 = 63,
  tagT2 = 64,
  tagT3 = 65,
  tagK = 66,
  tagW = 67,
  tagExtraCrc = 79,
};

}  // namespace

TPortMEK104::TPortMEK104(TFrame1& frame, TreeNode* node) : TIecPort(frame, node) {
  TypeId = uint8_t(GroupTag);
  SetUpBoardPort(QStringLiteral("TMEK104Frame"), QStringLiteral("МЭК 870-5-104 (RS)"), 2, Interfaces);
  CreateLists();
}

// The limit keeps the product within 16 bits: 65 s gives 65000, while 66 s would give 66000 and
// wrap to 464.
bool TPortMEK104::SetTimerSeconds(uint16_t& timer, int seconds) {
  if (seconds < 0 || seconds > MaxTimerSeconds) return false;
  timer = uint16_t(seconds * 1000);
  return true;
}

TPortMEK104::TiCounts TPortMEK104::CountTi() const {
  TiCounts n;
  const TParams* list = ListTI;
  if (!list) return n;
  for (int i = 0; i < list->Count; ++i) {
    const TParam* p = list->Row(i);
    // A null row is a placeholder and passes this test, so it is counted by its row flag like a
    // real signal.
    if (p && p->NotInStorage) continue;
    if (list->RowFlags[size_t(i)] & 1)
      ++n.Priority;
    else
      ++n.Others;
  }
  return n;
}

QString TPortMEK104::PeriodText(int intervalMs, const TiCounts& counts) {
  // Widened before multiplying, so a long interval times many entries cannot overflow an int.
  const qint64 interval = intervalMs;
  // Whole seconds, rounded down: 500 ms with 3 entries is 1500 ms and shows 1. With priority
  // entries the two groups take turns, which doubles both periods: at 1000 ms, 10 priority and 30
  // other entries show 20 and 60.
  if (counts.Priority == 0) return QStringLiteral("всех ТИ   %1 с").arg(interval * counts.Others / 1000);
  return QStringLiteral("приоритетных ТИ   %1 с\rостальных ТИ   %2 с")
      .arg(2 * interval * counts.Priority / 1000)
      .arg(2 * interval * counts.Others / 1000);
}

void TPortMEK104::ReadFrame() {
  if (IEditorFrame* f = frame()) f->readInto(*this);
}

void TPortMEK104::SaveConfig() {
  TConfig& c = ctx().config;
  // The start position goes back to EndGroup, so everything the port owns, the lists included, has
  // to be written between the two calls.
  const int start = c.BeginItem(GroupTag, Version);
  c.WriteString(TConfig::PlaceTag, Place);
  c.Write<uint8_t>(TConfig::NumberTag, Number);
  SaveBoard(c);
  c.Write<uint8_t>(tagTsAsduType, TsAsduType);
  c.Write<uint8_t>(tagPerMessage, TiTsPerMessage);
  c.Write<uint8_t>(tagTiiPerMessage, TiiPerMessage);
  c.Write<uint16_t>(tagTiInterval, TiInterval);
  c.Write<uint16_t>(tagT1, T1);
  c.Write<uint16_t>(tagT2, T2);
  c.Write<uint16_t>(tagT3, T3);
  c.Write<uint8_t>(tagK, K);
  c.Write<uint8_t>(tagW, W);
  c.Write<uint8_t>(tagExtraCrc, ExtraCrc);
  Flags.Save(c);
  SaveLists();
  c.EndGroup(start);
}

void TPortMEK104::LoadConfig() {
  TConfig& c = ctx().config;
  // On a failed version check the port keeps the values it had and its lists are not read.
  if (!c.CheckVersion(Name)) return;
  c.FindString(TConfig::PlaceTag, Place);
  c.Find<uint8_t>(TConfig::NumberTag, Number);
  c.Find<uint8_t>(tagTsAsduType, TsAsduType);
  c.Find<uint8_t>(tagPerMessage, TiTsPerMessage);
  c.Find<uint8_t>(tagTiiPerMessage, TiiPerMessage);
  c.Find<uint16_t>(tagTiInterval, TiInterval);
  c.Find<uint16_t>(tagT1, T1);
  c.Find<uint16_t>(tagT2, T2);
  c.Find<uint16_t>(tagT3, T3);
  c.Find<uint8_t>(tagK, K);
  c.Find<uint8_t>(tagW, W);
  c.Find<uint8_t>(tagExtraCrc, ExtraCrc);
  // A value the controller does not know becomes the first choice.
  if (!iec::OneOf(TsAsduType, {1, 30})) TsAsduType = 1;
  // These run after the reads, so they also correct a stored value: 12 signals per message becomes
  // 1, not the nearest choice.
  if (!iec::OneOf(TiTsPerMessage, {1, 8, 16, 24})) TiTsPerMessage = 1;
  if (!iec::OneOf(TiiPerMessage, {1, 4, 8})) TiiPerMessage = 1;
  // Set before Load, so the permission starts from its default and not from what the port held
  // earlier.
  Flags.Word = IecFlags::FileWriteAllowedBit;
  Flags.Load(c);
  LoadBoard(c);
  UpdateCaption();
  LoadLists();
}

// This port stores no base addresses, so a freshly constructed set is passed in place of a member.
bool TPortMEK104::ExportParamList(const QString& fileName) {
  return WriteListIni(fileName, IecBaseAddresses{});
}
