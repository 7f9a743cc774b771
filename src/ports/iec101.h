#pragma once
// Addressing and format settings of the items that speak IEC 870-5-101 or
// IEC 60870-5-104 towards a master: the workstation, the control-point port,
// the IEC-104 serial port, and the remote station polled over IEC 870-5-101.
//
// An entry of such an item's signal list is addressed by the item's own base
// of the list's kind plus the entry's position in that list; empty
// placeholder rows keep their positions, so addresses never close up.

#include "model/param.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class TConfig;

// Whose defaults and rules apply. The formats (blocks, older single-byte
// fields) belong to the workstation and the control-point port; the IEC-104
// serial port has fields of its own and only shares the signal-list export.
enum class IecPortKind : uint8_t { Workstation, ControlPoint, Serial104 };

namespace iec {

constexpr uint16_t TagLegacyTsQuery = 35;
constexpr uint16_t TagLegacyTiCount = 36;
constexpr uint16_t TagLegacyTiiCount = 73;
constexpr uint16_t TagFormatTS = 45;
constexpr uint16_t TagFormatTI = 46;
constexpr uint16_t TagFormatTII = 107;
constexpr uint16_t TagFlags = 78;

// The information object address of entry `index` (0-based) of a list whose
// kind has `base`: a plain sum, not wrapped at 16 bits.
constexpr int ObjectAddress(uint16_t base, int index) { return int(base) + index; }
// The default base of a signal kind (pkTS ... pkMTS); 0 for another code.
uint16_t DefaultBase(int kind);

}  // namespace iec

// The six base addresses of an item.
struct IecBaseAddresses {
  static constexpr int Count = 6;
  // Word order ТС, МТС, ТИ, ТИИ, ТУ, ТР: the kinds, the record tags, the defaults.
  static constexpr std::array<uint8_t, Count> Kinds{pkTS, pkMTS, pkTI, pkTII, pkTU, pkTR};
  static constexpr std::array<uint16_t, Count> Tags{10, 100, 11, 76, 12, 51};
  static constexpr std::array<uint16_t, Count> Defaults{0x2000, 0xC000, 0x4000, 0xA000, 0x6000, 0x8000};
  // Word indices in the order a record holds them: ТС, МТС, ТУ, ТИ, ТИИ, ТР.
  static constexpr std::array<int, Count> WriteOrder{0, 1, 4, 2, 3, 5};

  std::array<uint16_t, Count> Words = Defaults;

  // The word index of a kind, or -1.
  static int IndexOfKind(int kind);
  // The base of a kind; 0 for another code.
  uint16_t ForKind(int kind) const;
  void SetForKind(int kind, uint16_t value);
  int ObjectAddress(int kind, int index) const { return iec::ObjectAddress(ForKind(kind), index); }
  void Reset() { Words = Defaults; }

  // The six two-byte fields in write order.
  void Save(TConfig& c) const;
  // Every field that is present; a missing one keeps its word.
  void Load(TConfig& c);

  bool operator==(const IecBaseAddresses&) const = default;
};

// Six bytes that choose the ASDU types and the objects per message of one
// signal class (ТС, ТИ or ТИИ).
struct IecFormatBlock {
  static constexpr int Size = 6;

  uint8_t PerMessage = 0;         // information objects per message
  uint8_t SporadicType = 0;       // spontaneous transmission, 0 off
  uint8_t CyclicType = 0;         // cyclic transmission, 0 off
  uint8_t InterrogationType = 0;  // answer to a general interrogation, 0 off
  uint8_t GroupQualifier = 0;     // interrogation group of the class
  uint8_t CounterType = 0;        // answer to a counter interrogation

  std::array<uint8_t, Size> Bytes() const;
  // Takes the first min(size, 6) bytes; the others keep their values.
  void SetBytes(const uint8_t* data, int size);

  static IecFormatBlock DefaultTS();
  static IecFormatBlock DefaultTI();
  // 8 objects per message for the workstation, 4 for the control-point port.
  static IecFormatBlock DefaultTII(IecPortKind kind);

  bool operator==(const IecFormatBlock&) const = default;
};

// The three blocks of an item and the older single-byte fields written
// beside them for firmware that predates the blocks.
struct IecFormats {
  IecFormatBlock TsFormat = IecFormatBlock::DefaultTS();
  IecFormatBlock TiFormat = IecFormatBlock::DefaultTI();
  IecFormatBlock TiiFormat = IecFormatBlock::DefaultTII(IecPortKind::Workstation);
  uint8_t LegacyTsQuery = 1;
  uint8_t LegacyTiCount = 8;
  uint8_t LegacyTiiCount = 8;

  // The blocks and the single-byte fields an item is created with
  // (workstation 1, 8, 8; control-point port 30, 2, 8).
  static IecFormats Defaults(IecPortKind kind);
  void ResetBlocks(IecPortKind kind);
  // The single-byte fields from the blocks; done when the frame is read
  // back, never by loading.
  // Whether the three blocks equal those of `other`.
  bool SameBlocks(const IecFormats& other) const {
    return TsFormat == other.TsFormat && TiFormat == other.TiFormat && TiiFormat == other.TiiFormat;
  }
  void RecomputeLegacy(IecPortKind kind);

  // Fields 35, 36, 73, then the blocks 45, 46, 107.
  void Save(TConfig& c) const;
  // With field 45: the blocks 45, 46, 107 as stored (35, 36, 73 ignored).
  // Without it: the older fields 35, 36, 73 into the single-byte fields,
  // converted into the blocks. Reset the blocks first.
  void Load(TConfig& c, IecPortKind kind);

  // The values applying the model writes for firmware older than 2.
  void ApplyOldFirmware(IecPortKind kind);

  bool operator==(const IecFormats&) const = default;
};

// Rules that keep the format table consistent; each returns whether it changed the block.
namespace iec {
// Whether a stored byte is one of the values its field allows.
inline bool OneOf(uint8_t v, std::initializer_list<uint8_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}
// ТИ with a time-tagged type (35 or 36) chosen anywhere carries at most 16 per message.
bool LimitTiPerMessage(IecFormatBlock& ti);
// ТС answered with time tags (30) carries at most 16 per message.
bool LimitTsPerMessage(IecFormatBlock& ts);

// Texts of the ТИ update period: the workstation's "%d с" of interval ×
// entries ÷ 1000 ÷ per message, the control-point port's "%d запросов"
// (entries ÷ per message, rounded up); with cyclic transmission off both
// point at the group-2 interrogation. A per-message count of 0 counts as 1.
QString TiPeriodText(int intervalMs, int tiEntries, const IecFormatBlock& ti);
QString TiRequestText(int tiEntries, const IecFormatBlock& ti);
}  // namespace iec

// The choices of the format table's combo boxes: text and stored byte.
enum class IecCombo : uint8_t { CountTS, AskTS, CountTI, RiseTI, CycleTI, AskTI, CountTII, AskTII };
struct IecChoice {
  QString Text;
  uint8_t Value;
};
const std::vector<IecChoice>& IecChoices(IecCombo combo, IecPortKind kind);
// The component name of a combo box ("CountBoxTS" ...).
QString IecComboName(IecCombo combo);

// The permission word (field 78).
struct IecFlags {
  enum Bit : uint16_t { FileWriteAllowedBit = 1, CommandsForbiddenBit = 2, TimeSyncForbiddenBit = 4 };

  uint16_t Word = 0;

  bool FileWriteAllowed() const { return Word & FileWriteAllowedBit; }
  bool CommandsAllowed() const { return !(Word & CommandsForbiddenBit); }
  bool TimeSyncAllowed() const { return !(Word & TimeSyncForbiddenBit); }
  // Reading a frame back: the bits of the boxes the frame has (an absent box
  // is nullopt), each box showing a permission; every other bit keeps what
  // the record holds.
  void SetFromBoxes(std::optional<bool> fileWrite, std::optional<bool> commands, std::optional<bool> timeSync);

  void Save(TConfig& c) const;
  // Field 78 when present; returns whether it was.
  bool Load(TConfig& c);

  bool operator==(const IecFlags&) const = default;
};
