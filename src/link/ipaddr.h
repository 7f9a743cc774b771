#pragma once
// IPv4 addresses as the link keeps them: four bytes in dotted order.

#include <QString>
#include <array>
#include <cstdint>

using IPv4 = std::array<uint8_t, 4>;

inline constexpr IPv4 BroadcastIP{255, 255, 255, 255};

// "a.b.c.d": the text before each of the first three dots and the rest, each
// trimmed and read as a decimal number whose low 8 bits form the byte. Text
// of any other form gives 0.0.0.0. This reading serves stored settings;
// addresses the user types are checked where they are entered.
IPv4 StrToIPAddr(const QString& text);
// Dotted decimal without leading zeros.
QString IPAddrToStr(const IPv4& ip);

// First octet in the most significant byte (the form QHostAddress takes).
inline uint32_t IPv4ToHost(const IPv4& ip) {
  return uint32_t(ip[0]) << 24 | uint32_t(ip[1]) << 16 | uint32_t(ip[2]) << 8 | ip[3];
}
inline IPv4 HostToIPv4(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline bool IsZeroIP(const IPv4& ip) { return ip == IPv4{}; }
