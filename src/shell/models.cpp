/*
 * Holds the fixed tables and version rules for the supported controller types. Lookups go by type
 * number, and an unknown type yields nullptr, an empty port set or a limit of 0 instead of an
 * error. A new type needs an entry in the identity table, a hardware record and a case in both
 * switches.
 */
#include "shell/models.h"

namespace models {
namespace {

ControllerIdent ident(const char* name, uint16_t year, uint8_t major, uint8_t minor, uint8_t type) {
  ControllerIdent id;
  id.ModelName = QString::fromUtf8(name);
  id.Year = year;
  id.Letter = ControllerIdent::NoLetter;
  id.Major = major;
  id.Minor = minor;
  id.Type = type;
  return id;
}

// Tags must lie in 0 to 255; bitset::set throws for a larger position.
PortTypeSet set(std::initializer_list<int> tags) {
  PortTypeSet s;
  for (int t : tags) s.set(size_t(t));
  return s;
}

}  // namespace

const std::vector<ControllerIdent>& ModelTable() {
  static const std::vector<ControllerIdent> table = {
      ident("ВЕЛТО-3307", 2025, 2, 5, Type18),
      ident("ВЕЛТО-3307ПМ", 2024, 1, 3, Type21),
      ident("ВЕЛТО-ПМ (3/8/0)", 2025, 2, 5, Type25),
  };
  return table;
}

// The pointer leads into the static table, so callers must not free it.
const ControllerIdent* ModelIdentity(uint8_t type) {
  for (const auto& id : ModelTable())
    if (id.Type == type) return &id;
  return nullptr;
}

bool Supported(uint8_t type) { return ModelIdentity(type) != nullptr; }

// Its values equal those of Hardware18Fw2, but the records are separate, so a change to one does
// not reach the other.
const TDeviceRec& Hardware18Fw1() {
  static const TDeviceRec r{Type18, 1, 12, 6, 3, 0, {TagDI, TagDO, TagRS485, TagRS485, TagRS485},
                            QStringLiteral("ВЕЛТО-3307"), QStringLiteral("Vel3307.cfg")};
  return r;
}

const TDeviceRec& Hardware18Fw2() {
  static const TDeviceRec r{Type18, 1, 12, 6, 3, 0, {TagDI, TagDO, TagRS485, TagRS485, TagRS485},
                            QStringLiteral("ВЕЛТО-3307"), QStringLiteral("Vel3307.cfg")};
  return r;
}

// The board list agrees with the counts: no TagDO for MaxDO 0, and two COM boards for MaxCom 2.
const TDeviceRec& Hardware21() {
  static const TDeviceRec r{Type21, 1, 8, 0, 2, 0, {TagDI, TagRS232, TagRS485},
                            QStringLiteral("ВЕЛТО-3307ПМ"), QStringLiteral("VeltoPM.cfg")};
  return r;
}

const TDeviceRec& Hardware25() {
  static const TDeviceRec r{Type25, 1, 8, 0, 3, 0, {TagDI, TagRS485, TagRS485, TagRS485},
                            QStringLiteral("ВЕЛТО-ПМ (3/8/0)"), QStringLiteral("Vel3307.cfg")};
  return r;
}

PortTypeSet AllowedPortTypes(uint8_t type, uint8_t major, uint8_t minor) {
  switch (type) {
    case Type18: {
      if (major != 2) return set({101, 102, 106, 112, 115, 117, 118, 119, 120, 123, 125, 129});
      // Later minors add to this base: 2.4 gains 129, 132 and 133, but not 135.
      PortTypeSet s = set({101, 102, 106, 112, 115, 117, 118, 120, 123, 125, 131});
      if (minor >= 1) s.set(129);
      if (minor >= 4) s |= set({132, 133});
      if (minor >= 5) s.set(135);
      return s;
    }
    case Type21:
      return set({102, 106, 112, 115, 118, 123, 125});
    case Type25: {
      PortTypeSet s = set({101, 102, 106, 112, 115, 118, 120, 125, 131, 132, 133});
      if (minor >= 5) s.set(135);
      return s;
    }
    default:
      return {};
  }
}

// One byte each for type, major, minor and letter: 0x120205FF is type 18, version 2.5, with the
// highest letter value. The versions match those in ModelTable.
uint32_t VersionLimit(uint8_t type) {
  switch (type) {
    case Type18:
      return 0x120205FF;
    case Type21:
      return 0x150103FF;
    case Type25:
      return 0x190205FF;
    default:
      return 0;
  }
}

}  // namespace models
