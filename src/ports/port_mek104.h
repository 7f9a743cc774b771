#pragma once
// The IEC-104 serial port: IEC 60870-5-104 application frames to a control
// point over an RS-232 or RS-485 line of a COM board. It carries the IEC-104
// timers and windows, a few format choices, the additional checksum, the
// file-write permission and six reference lists; its signals are addressed
// from the fixed default bases.

#include "ports/iec101.h"
#include "ports/iec_port.h"

#include <QString>
#include <cstdint>

class TPortMEK104 : public TIecPort {
public:
  static constexpr uint16_t GroupTag = 119;
  static constexpr IecPortKind Kind = IecPortKind::Serial104;
  static constexpr uint16_t Interfaces = 3;
  static constexpr int MaxTiInterval = 60000;  // ms
  // The timers are 16-bit milliseconds: whole seconds up to 65 fit.
  static constexpr int MaxTimerSeconds = 65;
  static constexpr int MaxWindow = 50;

  TPortMEK104(TFrame1& frame, TreeNode* node);

  uint16_t TiInterval = 1000;  // ms
  uint8_t TsAsduType = 30;     // 1 without time tag, 30 with a 7-byte one
  uint8_t TiTsPerMessage = 16;
  uint8_t TiiPerMessage = 8;
  uint16_t T1 = 15000;  // ms
  uint16_t T2 = 5000;
  uint16_t T3 = 40000;
  uint8_t K = 12;
  uint8_t W = 8;
  uint8_t ExtraCrc = 1;
  IecFlags Flags{IecFlags::FileWriteAllowedBit};  // bit 0 only

  void ReadFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  uint16_t BaseOf(int kind) const override { return iec::DefaultBase(kind); }

  // A timer edited in whole seconds; false, and the timer unchanged, when
  // the seconds do not fit its 16 bits of milliseconds.
  static bool SetTimerSeconds(uint16_t& timer, int seconds);

  // The ТИ entries the period counts (those whose signal the storage still
  // lists; empty placeholder rows count): priority ones (upstream mark set)
  // and the others.
  struct TiCounts {
    int Priority = 0;
    int Others = 0;
  };
  TiCounts CountTi() const;
  // The ТИ update period: every ТИ in turn without priority entries;
  // otherwise priority and other entries each at twice the interval, the
  // two lines parted by CR. The text is a warning (red) unless the ordinary
  // entries outnumber the priority ones.
  static QString PeriodText(int intervalMs, const TiCounts& counts);
  static bool PeriodWarns(const TiCounts& counts) { return counts.Others <= counts.Priority; }

  // The signal-list INI file with the default bases; failures are reported
  // and leave the old file.
  bool ExportParamList(const QString& fileName);
};
