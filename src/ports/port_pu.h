#pragma once
// The control-point port ("ПУ"): on a COM board, it makes the controller the
// controlled station of a master that polls it over a serial line with IEC
// 870-5-101 or MODBUS-RTU. It carries the link and ASDU addresses, the
// format table, base addresses and permissions, and six reference lists that
// choose the storage signals the master receives and may command.

#include "ports/iec101.h"
#include "ports/iec_port.h"

#include <QString>
#include <cstdint>

class TPortPU : public TIecPort {
public:
  static constexpr uint16_t GroupTag = 101;
  static constexpr IecPortKind Kind = IecPortKind::ControlPoint;
  static constexpr int ActiveImageIndex = 13;
  static constexpr uint16_t Interfaces = 7;
  enum Protocol : uint8_t { ProtocolNone = 0, ProtocolModbus = 1, ProtocolIec101 = 2 };
  // Both addresses are one byte in the record.
  static constexpr int MinAddress = 1;
  static constexpr int MaxAddress = 255;

  TPortPU(TFrame1& frame, TreeNode* node);

  IecFormats Formats = IecFormats::Defaults(Kind);
  IecBaseAddresses Bases;
  IecFlags Flags;  // bits 1 and 2 only
  uint8_t Protocol = ProtocolIec101;
  uint8_t LinkAddress = 1;
  uint8_t AsduAddress = 1;

  void ReadFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  uint16_t BaseOf(int kind) const override { return Bases.ForKind(kind); }

  // The three blocks and the six base addresses back to their defaults.
  void SetFormatDefaults();
  // The signal-list INI file, keyed by the port's own bases; failures are
  // reported and leave the old file.
  bool ExportIni(const QString& fileName);

private:
  uint8_t controllerAddress() const;
};
