#pragma once
// The controller identity: 23 bytes in the controller's own layout. Model name
// (length byte and 16 characters), year (u16), version letter (0xFF: none),
// minor, major, controller type. Bytes 19..22 read as one little-endian u32
// are the packed version type<<24 | major<<16 | minor<<8 | letter.

#include <QString>
#include <cstdint>

struct ControllerIdent {
  static constexpr int Size = 23;
  static constexpr uint8_t NoLetter = 0xFF;

  QString ModelName;
  uint16_t Year = 0;
  uint8_t Letter = NoLetter;
  uint8_t Minor = 0;
  uint8_t Major = 0;
  uint8_t Type = 0;

  uint32_t Packed() const {
    return uint32_t(Type) << 24 | uint32_t(Major) << 16 | uint32_t(Minor) << 8 | Letter;
  }
  void SetPacked(uint32_t v) {
    Letter = uint8_t(v);
    Minor = uint8_t(v >> 8);
    Major = uint8_t(v >> 16);
    Type = uint8_t(v >> 24);
  }
  void ToBytes(uint8_t* out) const;
  static ControllerIdent FromBytes(const uint8_t* in);
  bool operator==(const ControllerIdent&) const = default;
};
