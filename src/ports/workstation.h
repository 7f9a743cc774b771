#pragma once
// A workstation ("ПЭВМ"): a computer that connects to the controller over
// Ethernet as an IEC 60870-5-104 client. It lives under the IP port and
// carries the client's addresses, the IEC-104 timers and windows, the
// format table, base addresses and permissions, and six reference lists
// that choose the storage signals it receives and may command.

#include "ports/iec101.h"
#include "ports/iec_port.h"
#include "ports/port_ip.h"

#include <QString>
#include <cstdint>
#include <vector>

class TFrame1;
class TParams;

class TPC : public TIecPort, public IWorkstation {
public:
  static constexpr uint16_t GroupTag = TPortIP::WorkstationTag;
  static constexpr IecPortKind Kind = IecPortKind::Workstation;
  static constexpr uint16_t MaxTiInterval = 60000;  // ms
  static constexpr uint32_t MaxTimerSeconds = 60000;
  static constexpr uint8_t MaxWindow = 50;

  TPC(TFrame1& frame, TreeNode* node);

  uint32_t PcAddress = 0xC0A80100;  // 192.168.1.0; 255.255.255.255 admits any client
  uint32_t PcGateway = 0;
  uint16_t AsduAddress = 1;
  uint16_t TiInterval = 100;  // ms between cyclic ТИ messages
  IecFormats Formats;
  IecFlags Flags{IecFlags::FileWriteAllowedBit};
  uint32_t T1 = 15000;  // ms
  uint32_t T2 = 5000;
  uint32_t T3 = 40000;
  uint8_t K = 12;
  uint8_t W = 8;
  IecBaseAddresses Bases;

  void ReadFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  uint16_t BaseOf(int kind) const override { return Bases.ForKind(kind); }

  // The three blocks and the six base addresses back to their defaults.
  void SetFormatDefaults();
  // The IP port the workstation sits under, or nullptr.
  TPortIP* IpPort() const;

  // The two exports of the frame's buttons; failures are reported and leave
  // the old file. The XML reads the frame back first.
  bool ExportXml(const QString& fileName);
  bool ExportIni(const QString& fileName);

  QString WorkstationPlace() const override { return Place; }
  void CopySettingsFrom(const IWorkstation& source) override;
  std::vector<TParams*> SignalLists() const override { return TIecPort::SignalLists(); }

private:
  uint16_t controllerAddress() const;
};

// What the program hands to the IP port: workstations are TPC items.
WorkstationFactory WorkstationItems();
