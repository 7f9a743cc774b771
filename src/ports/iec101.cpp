/*
 * Holds the IEC 101 settings of a port: base addresses per kind, message format blocks for TS, TI
 * and TII, and a word of permission bits, each stored to and loaded from a TConfig by tag. The
 * formats exist twice, as six-byte blocks and as three older single bytes; RecomputeLegacy derives
 * the bytes from the blocks, and Load rebuilds parts of the blocks from the bytes when no TS block
 * is stored. The port kind decides how the bytes are read and which defaults and choices apply.
 * The remaining functions cap entries per message and produce the texts and value lists for combo
 * boxes.
 */
#include "ports/iec101.h"

#include "model/config.h"

#include <algorithm>

namespace {

bool timeTagged(uint8_t type) { return type == 35 || type == 36; }

std::vector<IecChoice> choices(std::initializer_list<std::pair<const char*, uint8_t>> items) {
  std::vector<IecChoice> out;
  for (const auto& [text, value] : items) out.push_back({QString::fromUtf8(text), value});
  return out;
}

}  // namespace

uint16_t iec::DefaultBase(int kind) {
  const int i = IecBaseAddresses::IndexOfKind(kind);
  return i < 0 ? 0 : IecBaseAddresses::Defaults[size_t(i)];
}

// --- base addresses ------------------------------------------------------------

int IecBaseAddresses::IndexOfKind(int kind) {
  // The index found here is shared by Kinds, Defaults, Words and Tags, so these arrays must keep
  // the same order. A kind not in the list gives -1, which the callers turn into address 0 or an
  // ignored write.
  for (int i = 0; i < Count; ++i)
    if (Kinds[size_t(i)] == kind) return i;
  return -1;
}

uint16_t IecBaseAddresses::ForKind(int kind) const {
  const int i = IndexOfKind(kind);
  return i < 0 ? 0 : Words[size_t(i)];
}

void IecBaseAddresses::SetForKind(int kind, uint16_t value) {
  const int i = IndexOfKind(kind);
  if (i >= 0) Words[size_t(i)] = value;
}

void IecBaseAddresses::Save(TConfig& c) const {
  for (int i : WriteOrder) c.Write<uint16_t>(Tags[size_t(i)], Words[size_t(i)]);
}

void IecBaseAddresses::Load(TConfig& c) {
  for (int i : WriteOrder) c.Find<uint16_t>(Tags[size_t(i)], Words[size_t(i)]);
}

// --- format blocks ---------------------------------------------------------------

std::array<uint8_t, IecFormatBlock::Size> IecFormatBlock::Bytes() const {
  return {PerMessage, SporadicType, CyclicType, InterrogationType, GroupQualifier, CounterType};
}

void IecFormatBlock::SetBytes(const uint8_t* data, int size) {
  // The order of these pointers must match Bytes(), since it is the stored layout. A size below
  // Size changes just the leading fields, and bytes beyond Size are ignored.
  uint8_t* fields[Size] = {&PerMessage, &SporadicType, &CyclicType, &InterrogationType, &GroupQualifier, &CounterType};
  for (int i = 0; i < std::min(size, Size); ++i) *fields[i] = data[i];
}

// These lists fill the struct by position, so reordering its fields would silently change the
// defaults.
IecFormatBlock IecFormatBlock::DefaultTS() { return {8, 30, 0, 1, 21, 0}; }
IecFormatBlock IecFormatBlock::DefaultTI() { return {8, 11, 11, 0, 22, 0}; }
IecFormatBlock IecFormatBlock::DefaultTII(IecPortKind kind) {
  return {uint8_t(kind == IecPortKind::ControlPoint ? 4 : 8), 0, 0, 0, 23, 36};
}

IecFormats IecFormats::Defaults(IecPortKind kind) {
  IecFormats f;
  f.ResetBlocks(kind);
  if (kind == IecPortKind::ControlPoint) {
    // For a control point the single bytes are set directly instead of being derived from the
    // blocks, so 30, 2 and 8 stand until RecomputeLegacy is called.
    f.LegacyTsQuery = 30;
    f.LegacyTiCount = 2;
    f.LegacyTiiCount = 8;
  } else {
    f.RecomputeLegacy(kind);
  }
  return f;
}

// Leaves the three legacy bytes alone; a caller that wants them to follow the blocks calls
// RecomputeLegacy afterwards.
void IecFormats::ResetBlocks(IecPortKind kind) {
  TsFormat = IecFormatBlock::DefaultTS();
  TiFormat = IecFormatBlock::DefaultTI();
  TiiFormat = IecFormatBlock::DefaultTII(kind);
}

void IecFormats::RecomputeLegacy(IecPortKind kind) {
  LegacyTsQuery = TsFormat.InterrogationType;
  // For a control point this byte is a code, not a count: 0 when cyclic sending is off, 1 for at
  // most one entry per message, 2 for more. With CyclicType 11 and PerMessage 16 it becomes 2,
  // which Load, given no blocks, turns back into 8. For the other kind the byte is the count
  // itself.
  if (kind == IecPortKind::ControlPoint)
    LegacyTiCount = TiFormat.CyclicType == 0 ? 0 : TiFormat.PerMessage < 2 ? 1 : 2;
  else
    LegacyTiCount = TiFormat.PerMessage;
  LegacyTiiCount = TiiFormat.PerMessage;
}

// The legacy bytes go out as they stand. An edit to the blocks reaches them through
// RecomputeLegacy, so that call has to come before saving.
void IecFormats::Save(TConfig& c) const {
  c.Write<uint8_t>(iec::TagLegacyTsQuery, LegacyTsQuery);
  c.Write<uint8_t>(iec::TagLegacyTiCount, LegacyTiCount);
  c.Write<uint8_t>(iec::TagLegacyTiiCount, LegacyTiiCount);
  const IecFormatBlock* blocks[] = {&TsFormat, &TiFormat, &TiiFormat};
  const uint16_t tags[] = {iec::TagFormatTS, iec::TagFormatTI, iec::TagFormatTII};
  for (int i = 0; i < 3; ++i) {
    const auto bytes = blocks[i]->Bytes();
    c.WriteField(tags[i], IecFormatBlock::Size, bytes.data());
  }
}

void IecFormats::Load(TConfig& c, IecPortKind kind) {
  // The TS block alone decides for all three: if its field is present, the blocks are read and
  // nothing is derived from the single bytes.
  if (c.FieldSize(iec::TagFormatTS) >= 0) {
    IecFormatBlock* blocks[] = {&TsFormat, &TiFormat, &TiiFormat};
    const uint16_t tags[] = {iec::TagFormatTS, iec::TagFormatTI, iec::TagFormatTII};
    for (int i = 0; i < 3; ++i) {
      // A shorter field leaves the bytes behind it as they were.
      auto bytes = blocks[i]->Bytes();
      if (c.FindField(tags[i], IecFormatBlock::Size, bytes.data())) blocks[i]->SetBytes(bytes.data(), IecFormatBlock::Size);
    }
    // Beside the blocks the single-byte fields are kept as they are stored.
    c.Find<uint8_t>(iec::TagLegacyTsQuery, LegacyTsQuery);
    c.Find<uint8_t>(iec::TagLegacyTiCount, LegacyTiCount);
    c.Find<uint8_t>(iec::TagLegacyTiiCount, LegacyTiiCount);
    return;
  }
  // Without blocks, just the fields set below are derived from the single bytes. The others, such
  // as the sporadic types and group qualifiers, keep the values the object had before the call, so
  // it should hold the defaults for this kind already.
  c.Find<uint8_t>(iec::TagLegacyTsQuery, LegacyTsQuery);
  c.Find<uint8_t>(iec::TagLegacyTiCount, LegacyTiCount);
  c.Find<uint8_t>(iec::TagLegacyTiiCount, LegacyTiiCount);
  if (kind == IecPortKind::ControlPoint) {
    // A stored 7 is taken as 1. A value other than 1 or 30 after that leaves the block's
    // interrogation type as it was.
    if (LegacyTsQuery == 7) LegacyTsQuery = 1;
    if (iec::OneOf(LegacyTsQuery, {1, 30})) TsFormat.InterrogationType = LegacyTsQuery;
    if (LegacyTiCount == 0) {
      TiFormat.PerMessage = 8;
      TiFormat.CyclicType = 0;
    } else {
      // Reverses the code of RecomputeLegacy: 1 gives one entry per message, any other nonzero
      // value gives 8. CyclicType is not touched here, so it stays on only if it was on before.
      TiFormat.PerMessage = LegacyTiCount == 1 ? 1 : 8;
    }
    if (!iec::OneOf(LegacyTiiCount, {1, 4, 8})) LegacyTiiCount = 4;
    TiiFormat.PerMessage = LegacyTiiCount;
    return;
  }
  // Unlisted counts are replaced in the legacy bytes too, not just in the blocks, so the two agree
  // and the next Save stores the corrected value.
  if (!iec::OneOf(LegacyTiCount, {1, 8, 16, 24})) LegacyTiCount = 8;
  if (!iec::OneOf(LegacyTiiCount, {1, 4, 8})) LegacyTiiCount = 8;
  if (iec::OneOf(LegacyTsQuery, {1, 30})) TsFormat.InterrogationType = LegacyTsQuery;
  // There is one stored count for both, so a value of 16 sets TS and TI alike.
  TsFormat.PerMessage = TiFormat.PerMessage = LegacyTiCount;
  TiiFormat.PerMessage = LegacyTiiCount;
}

// Changes message types alone; counts, qualifiers and legacy bytes stay. A control point gets TI
// sent sporadically and cyclically with interrogation off, while the other kind gets cyclic and
// interrogation with sporadic off.
void IecFormats::ApplyOldFirmware(IecPortKind kind) {
  if (kind == IecPortKind::ControlPoint) {
    TiFormat.SporadicType = 11;
    TiFormat.CyclicType = 11;
    TiFormat.InterrogationType = 0;
    TiiFormat.InterrogationType = 0;
  } else {
    TiFormat.SporadicType = 0;
    TiFormat.CyclicType = 11;
    TiFormat.InterrogationType = 11;
    TiiFormat.InterrogationType = 36;
  }
}

// --- rules and texts -----------------------------------------------------------

bool iec::LimitTiPerMessage(IecFormatBlock& ti) {
  // One time-tagged type among the three is enough to cap the shared count: 24 entries with
  // CycleType 11 and InterrogationType 36 become 16, while 11 everywhere keeps 24. The result
  // tells the caller whether the block was changed.
  const bool tagged = timeTagged(ti.SporadicType) || timeTagged(ti.CyclicType) || timeTagged(ti.InterrogationType);
  if (!tagged || ti.PerMessage <= 16) return false;
  ti.PerMessage = 16;
  return true;
}

bool iec::LimitTsPerMessage(IecFormatBlock& ts) {
  if (ts.InterrogationType != 30 || ts.PerMessage <= 16) return false;
  ts.PerMessage = 16;
  return true;
}

namespace {

QString groupTwoText() { return QStringLiteral("определяется периодом \"Опроса группы 2\""); }

}  // namespace

QString iec::TiPeriodText(int intervalMs, int tiEntries, const IecFormatBlock& ti) {
  if (ti.CyclicType == 0) return groupTwoText();
  const qint64 perMessage = std::max<qint64>(ti.PerMessage, 1);
  // The product is taken in 64 bits, as interval times entries can overflow an int. With 500 ms,
  // 100 entries and 8 per message, 50000 / 1000 / 8 gives 6 seconds, the fraction dropped. The
  // floor of 1 on perMessage prevents a division by zero.
  const qint64 seconds = qint64(intervalMs) * tiEntries / 1000 / perMessage;
  return QStringLiteral("%1 с").arg(seconds);
}

QString iec::TiRequestText(int tiEntries, const IecFormatBlock& ti) {
  if (ti.CyclicType == 0) return groupTwoText();
  const qint64 perMessage = std::max<qint64>(ti.PerMessage, 1);
  // Rounds up, since a partly filled last message still takes a request: 100 entries at 8 per
  // message give 107 / 8 = 13, and no entries give 0.
  const qint64 requests = (qint64(tiEntries) + perMessage - 1) / perMessage;
  return QStringLiteral("%1 запросов").arg(requests);
}

// --- combo choices ---------------------------------------------------------------

const std::vector<IecChoice>& IecChoices(IecCombo combo, IecPortKind kind) {
  // The lists are built on the first call and live until the program ends, so the returned
  // reference stays valid.
  static const std::vector<IecChoice> count4 = choices({{"1 ", 1}, {"8 ", 8}, {"16 ", 16}, {"24 ", 24}});
  static const std::vector<IecChoice> count3 = choices({{"1 ", 1}, {"8 ", 8}, {"16 ", 16}});
  static const std::vector<IecChoice> countTiiPU = choices({{"1 ", 1}, {"4 ", 4}, {"8 ", 8}});
  static const std::vector<IecChoice> askTS = choices({{"ТС (1,3)", 1}, {"ТС + время (30,31)", 30}});
  static const std::vector<IecChoice> tiTypes = choices({{"Откл", 0},
                                                         {"Авто (11,13,15)", 11},
                                                         {"Авто + время (35,36,37)", 35},
                                                         {"Float (13)", 13},
                                                         {"Float + время (36)", 36}});
  static const std::vector<IecChoice> askTII = choices({{"Откл", 0}, {"Авто (36,37)", 36}});
  const bool pu = kind == IecPortKind::ControlPoint;
  switch (combo) {
    // The port kind matters for the TS and TII counts alone: a control point is not offered 24 for
    // TS, and for TII gets 1, 4, 8 instead of 1, 8, 16.
    case IecCombo::CountTS: return pu ? count3 : count4;
    case IecCombo::AskTS: return askTS;
    case IecCombo::CountTI: return count4;
    case IecCombo::RiseTI:
    case IecCombo::CycleTI:
    case IecCombo::AskTI: return tiTypes;
    case IecCombo::CountTII: return pu ? countTiiPU : count3;
    case IecCombo::AskTII: return askTII;
  }
  return askTII;
}

QString IecComboName(IecCombo combo) {
  // Indexed by the enumerator's number, so the order must follow IecCombo. A new enumerator needs
  // a name here, or the lookup runs past the array.
  static const char* const names[] = {"CountBoxTS", "AskBoxTS",  "CountBoxTI",  "RiseBoxTI",
                                      "CycleBoxTI", "AskBoxTI", "CountBoxTII", "AskBoxTII"};
  return QString::fromLatin1(names[int(combo)]);
}

// --- permission flags ------------------------------------------------------------

void IecFlags::SetFromBoxes(std::optional<bool> fileWrite, std::optional<bool> commands,
                            std::optional<bool> timeSync) {
  // An empty optional leaves its bit as it was. The last two bits mean forbidden, so their boxes
  // are inverted: commands ticked clears CommandsForbiddenBit, while fileWrite ticked sets its
  // bit.
  auto set = [this](Bit bit, bool on) { Word = uint16_t(on ? Word | bit : Word & ~bit); };
  if (fileWrite) set(FileWriteAllowedBit, *fileWrite);
  if (commands) set(CommandsForbiddenBit, !*commands);
  if (timeSync) set(TimeSyncForbiddenBit, !*timeSync);
}

void IecFlags::Save(TConfig& c) const { c.Write<uint16_t>(iec::TagFlags, Word); }

bool IecFlags::Load(TConfig& c) { return c.Find<uint16_t>(iec::TagFlags, Word); }
