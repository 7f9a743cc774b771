#pragma once
// A remote station (КП) polled through a remote-station port, by one of three
// protocols: "Мирвен" and "Карлет", which address signals by group and point,
// and IEC 870-5-101, which addresses them from the station's base addresses.
// The station generates its six signal lists from its counts (and, under the
// older protocols, the ТИ and ТИИ lists from its table of ТИ group types).

#include "devices/polling_port.h"
#include "ports/iec101.h"

#include <array>

class TKP : public TPollingDevice {
public:
  static constexpr uint16_t GroupTag = 206;
  static constexpr int GroupCount = 256;
  static constexpr int CountSlots = 6;
  static constexpr int MaxSignals = 8192;  // a list's limit

  enum ProtocolCode : uint8_t { Mirven = 0, Karlet = 1, Iec101 = 2 };
  // SignalCounts in record order.
  enum CountIndex { ciTS, ciTU, ciTI, ciTII, ciTR, ciMTS };

  TKP(ModelContext& ctx, TreeNode* node);

  uint8_t Protocol = Iec101;
  uint8_t Attempts = 5;
  uint8_t AsduAddress = 1;
  uint16_t ReplyTime = 2000;             // ms
  uint16_t ReceiptTime = 3000;           // ms, receipt of ТУ and ТР commands
  uint32_t ControlPollPeriod = 600000;   // ms
  std::array<uint32_t, 3> GroupPollPeriods{};  // ms, interrogation groups 1 to 3
  uint32_t TimeSyncPeriod = 0;           // ms
  std::array<uint16_t, CountSlots> SignalCounts{};  // ТС, ТУ, ТИ, ТИИ, ТР, МТС
  std::array<uint8_t, GroupCount> TIGroupTypeTable{};
  uint8_t ArrayChannel = 0;
  uint8_t LinkAddressLength = 1;
  uint8_t AsduAddressLength = 1;
  IecBaseAddresses Bases;

  TParams* ListTS = nullptr;
  TParams* ListMTS = nullptr;
  TParams* ListTU = nullptr;
  TParams* ListTI = nullptr;
  TParams* ListTII = nullptr;
  TParams* ListTR = nullptr;

  void LoadConfig() override;
  void SaveConfig() override;
  // Lists from the counts (and the group types), named with the port prefix
  // and the caption; then the port's link-status list follows.
  void Rebuild() override;

  // ТС, ТУ, ТИ, ТИИ, ТР, МТС: the record's order.
  DeviceLists SignalLists() const override;
  bool Duplicable() const override { return true; }
  void CopySettingsFrom(const TPollingDevice& source) override;

  bool OlderProtocol() const { return Protocol < Iec101; }
  // A count as the lists take it: at most 8192.
  static uint16_t BoundCount(int n);
  // The ТИ and ТИИ names the group-type table gives ("Гр%d_Пр%d").
  void GroupNames(QStringList& ti, QStringList& tii) const;
  // "Гр%d_Пр%d" for rows 0 .. count - 1, eight points per group.
  static QStringList PointNames(int count);

  // The ТИ group types: points of a group of that type (0 for an unknown
  // code), its kind (pkTI, pkTII or 0), the text the grid shows and the
  // popup entry that chooses it.
  static int PointsOfType(uint8_t code);
  static int KindOfType(uint8_t code);
  static QString TypeText(uint8_t code);
  static QString TypeMenuText(uint8_t code);
  static constexpr int TypeCount = 6;

  // Type 18 with firmware 1.x polls by IEC 870-5-101 only.
  void ApplyOldFirmware();
};
