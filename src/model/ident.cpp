/*
 * Converts the controller identity to and from 23 raw bytes; the caller's buffer must hold them
 * all.
 */
#include "model/ident.h"

#include "platform/codec.h"

#include <cstring>

void ControllerIdent::ToBytes(uint8_t* out) const {
  cp1251::writeShortString(out, ModelName, 16);
  // Offset 17 is odd, so the year is copied bytewise.
  std::memcpy(out + 17, &Year, 2);
  out[19] = Letter;
  out[20] = Minor;
  out[21] = Major;
  out[22] = Type;
}

ControllerIdent ControllerIdent::FromBytes(const uint8_t* in) {
  ControllerIdent id;
  id.ModelName = cp1251::readShortString(in, 16);
  std::memcpy(&id.Year, in + 17, 2);
  id.Letter = in[19];
  id.Minor = in[20];
  id.Major = in[21];
  id.Type = in[22];
  return id;
}
