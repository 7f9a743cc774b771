#pragma once
// Texts of the controller's status words. A word with bit 0x400 set is a
// file-system error: its stage is bits 5 to 10, its file-system code bits 0 to 4.

#include <QString>
#include <cstdint>

inline constexpr uint16_t StatusBadPassword = 1234;
inline constexpr uint16_t StatusEndOfFileList = 18;
inline constexpr uint16_t StatusAccessRefused = 0x04A0;

QString LinkErrorText(uint16_t code);
