#pragma once
// The IP port: the controller's Ethernet side (two LAN interfaces and the GSM
// modem settings). Every configuration has exactly one, the processor
// board's first port; the workstations are its children. It owns the
// link-status list: one ТС per workstation, which the controller sets while
// that workstation is connected.
//
// The workstation item plugs in through IWorkstation and a factory handed to
// the IP port; without a factory no workstation can be added or loaded.

#include "model/item.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TFrame1;
class TParams;

// What the IP port needs of a workstation item (a TPort that implements this).
class IWorkstation {
public:
  virtual ~IWorkstation() = default;
  // Place of installation; names the workstation's link-status signal.
  virtual QString WorkstationPlace() const = 0;
  // "Дублировать": takes the source's addresses, timers, format bytes and base
  // addresses; the place, the ASDU address, the format blocks and the flags
  // keep the copy's own creation values.
  virtual void CopySettingsFrom(const IWorkstation& source) = 0;
  // The six signal lists in one fixed order (ТС, ТУ, ТИ, ТИИ, ТР, МТС).
  virtual std::vector<TParams*> SignalLists() const = 0;
};

// Creates a workstation item on a node; the item must implement IWorkstation.
using WorkstationFactory = std::function<TPort*(TFrame1& frame, TreeNode* node)>;

class TPortIP : public TPort {
public:
  static constexpr uint16_t GroupTag = 100;
  static constexpr uint16_t WorkstationTag = 202;
  static constexpr int MaxGsmText = 16;

  TPortIP(TFrame1& frame, TreeNode* node, WorkstationFactory workstations = {});
  ~TPortIP() override;

  // IPv4 values: first octet in the most significant byte.
  uint32_t Lan1Address = 0xC0A801DE;  // 192.168.1.222
  uint32_t Lan1Mask = 0xFFFFFF00;
  uint32_t Lan1Gateway = 0;
  uint32_t Lan2Address = 0xC0A801DE;
  uint32_t Lan2Mask = 0xFFFFFF00;
  uint32_t Lan2Gateway = 0;
  QString GsmApn;
  QString GsmUser;
  QString GsmPassword;  // goes into the image for the controller; never shown or logged in the clear
  uint8_t GsmAuth = 1;     // 0 none, 1 PAP, 2 CHAP, 3 PAP or CHAP
  uint8_t GsmNetwork = 0;  // 0 automatic, 2 2G, 4 4G
  uint8_t PcCount = 0;
  TParams* LinkStatusList = nullptr;

  void ShowFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  void AddDevice(int tag) override;
  void DuplicateDevice(TItem* source) override;
  void CollectParams(ParamLists& lists) override;
  void RebindParams() override;
  void SetDefaults() override;
  void ResolveParams() override;
  bool CanAddDevice(int tag) const override;

  // Link-status name of workstation i (1-based): "связь_ПЭВМ_<place or i>";
  // empty when the IP port has no child node i.
  QString GetLinkName(int i) const;
  // Creates, renames or drops the link-status list to match PcCount, then rebuilds the storage.
  void RebuildLinkList();
  // Default names of the list's entries from the workstations; with
  // copyToName the shown names follow.
  void UpdateLinkNames(bool copyToName);

  // The workstations under the port, in tree order.
  std::vector<TPort*> Workstations() const;
  // Model data the frame shows its panels by.
  bool HasSecondLan() const;
  bool HasGsm() const;

  // A copy of a reference list: same rows, one more reference each, same row flags.
  static void CopyParams(const TParams& source, TParams& target);

private:
  int countWorkstationNodes() const;
  TPort* createWorkstation();

  TFrame1& frame_;
  WorkstationFactory workstations_;
};
