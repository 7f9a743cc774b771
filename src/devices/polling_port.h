#pragma once
// The polling-port family: ports through which the controller polls field
// devices (remote stations, Modbus and IEC 60870-5-103 devices, meters, I/O
// modules). Each device is a child node of its port. Besides its devices the
// port keeps its link-status list, one ТС per device that the controller sets
// from its exchange with that device; the list is the port's first child
// exactly while devices exist.
//
// One base serves every member. A member passes its record tag, name,
// interfaces, menu and frame to the constructor and fills the hooks: which
// nested groups are its devices and how to create them, its own record
// fields, and where it departs from the family (extra link entries, the
// address of a new device, adding several devices at once). Its device class
// derives from TPollingDevice and names its signal lists; saving, loading,
// collecting and binding those lists, the copy of "Дублировать" and the
// "Уже существует" check then come from the base.

#include "model/item.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

class TFrame1;
class TConfig;
class TParams;
class TPollingPort;

// A device's signal lists that exist, in the order of its record; no device
// has more than eight. Held in place: every storage rebuild asks for them.
class DeviceLists {
public:
  static constexpr int Capacity = 8;
  DeviceLists() = default;
  DeviceLists(std::initializer_list<TParams*> lists) {
    for (TParams* l : lists)
      if (l && count_ < Capacity) lists_[size_t(count_++)] = l;
  }
  TParams* const* begin() const { return lists_.data(); }
  TParams* const* end() const { return lists_.data() + count_; }
  int size() const { return count_; }

private:
  std::array<TParams*, Capacity> lists_{};
  int count_ = 0;
};

class TPollingDevice : public TPort {
public:
  TPollingDevice(ModelContext& ctx, TreeNode* node);

  // "%d_Порт" of the parent port's number; the port sets it (creation,
  // loading, duplication, port-number change), and every default signal
  // name of the device begins with it.
  QString PortPrefix;
  // Installation place (record field 77); stays empty in classes without one.
  QString Place;

  // The port the device hangs under, or nullptr.
  TPollingPort* Port() const;
  // The number other devices of the port are compared by ("Уже существует").
  virtual uint32_t BusAddress() const { return Number; }
  // Whether another device of the same port has this device's bus address.
  bool AddressTaken() const;

  // "%d_%s": number and name (1_КП).
  void UpdateCaption() override;
  // Reads the open frame back, then rebuilds; nothing without an open frame.
  void ReadFrame() override;
  // Every own list into the storage collection of its kind.
  void CollectParams(ParamLists& lists) override;
  // Reference lists follow the storage after each rebuild.
  void RebindParams() override;
  // After loading: lists read as storage positions are bound.
  void ResolveParams() override;

  // The device's signal lists that exist, in the order of its record.
  virtual DeviceLists SignalLists() const { return {}; }

  // "Дублировать": whether the device offers it, the settings a copy takes,
  // and the signal names it takes (by default the rows of every list of the
  // same kind: position, names, default name, group; ТИ scaling too).
  virtual bool Duplicable() const { return false; }
  virtual void CopySettingsFrom(const TPollingDevice& source);
  virtual void CopySignalsFrom(const TPollingDevice& source);

  // Copies count and row names (and ТИ scaling) of one list into another of its kind.
  static void CopyParamNames(const TParams& source, TParams& target);

protected:
  // Ends every device rebuild: the port's link-status list follows (the port
  // ignores it while it renumbers or loads its devices).
  void RebuildPort();
  // Creates or drops a list so that it exists exactly when `wanted`; a new
  // list is the device's first or last child, owned by the device, mode 0.
  void SyncList(TParams*& list, int kind, bool wanted, bool first);
  // The groups of the lists that exist, in record order.
  void SaveLists();
  // Loads SignalLists() from the groups nested in the device's group: each
  // group goes to the next list (in order) of its kind, so a list missing
  // from the record only leaves that list as it is.
  void LoadLists();
};

// Static description of a family member, given to the base.
struct PollingPortKind {
  uint16_t GroupTag;
  const char* Name;        // UTF-8, the port's name ("опроса КП")
  uint16_t InterfaceMask;  // 0: linked to no board (the record has no board field)
  PopupMenuId Menu;
  const char* FrameClass;
};

class TPollingPort : public TPort {
public:
  // The device count is one byte.
  static constexpr int MaxDevices = 255;

  TPollingPort(TFrame1& frame, TreeNode* node, const PollingPortKind& kind);

  uint8_t DeviceCount = 0;
  TParams* LinkStatusList = nullptr;

  void ShowFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  // One device at the member's address for it (NewDeviceNumber); the tag is
  // the menu entry's.
  void AddDevice(int tag) override;
  void DuplicateDevice(TItem* source) override;
  void CollectParams(ParamLists& lists) override;
  void RebindParams() override;
  // Recount. A device that came from another port takes this port's prefix,
  // and the link-status list follows whenever it no longer matches the
  // devices (a drop in, out or within the port).
  void ChildrenChanged() override;
  void ResolveParams() override;
  // The link-status list: created, renamed or dropped to match the devices,
  // then the storage is rebuilt. Does nothing while Updating.
  void Rebuild() override;

  // "%d_Порт" of the port number: the prefix of every device and link entry.
  QString DevicePrefix() const;
  // Link-status name of device n (1-based): "связь_" + its node text, then
  // "_" + its place when it has one; empty when there is no device n.
  QString GetLinkName(int n) const;
  // The names the link-status list holds: one per device, then the member's extras.
  QStringList LinkNames() const;
  // What each of LinkNames() stands for: the device's node, or the extra
  // entry. An entry keeps its signal while its device keeps its node, so a
  // new address, name or place renames the link signal instead of replacing it.
  std::vector<quint64> LinkKeys() const;
  // Default names (storage keys) of the link entries from the devices; the shown names stay.
  void UpdateLinkNames();
  // New prefix for every device and one rebuild of each, then one rebuild of the port.
  void UpdateDevicePortNames();
  // The frame's port-number change: caption, link list and every device follow.
  void SetPortNumber(uint8_t n);
  // After the address picker stored a number: the same without the comparison.
  void PortNumberChanged();

  // The devices, in tree order.
  std::vector<TPollingDevice*> Devices() const;
  // Device n (1-based) of the tree, or nullptr.
  TPollingDevice* Device(int n) const;

  TFrame1& treeFrame() const { return frame_; }
  uint16_t GroupTag() const { return groupTag_; }

protected:
  // --- hooks of the members ---
  // Whether a group nested in the port's group is one of its devices.
  virtual bool IsDeviceTag(int tag) const = 0;
  // A new device on node for a device group tag (loading) or for the menu
  // entry's tag (adding), with its type tag set; nullptr when it makes none.
  virtual TPollingDevice* CreateDevice(TreeNode* node, int tag) = 0;
  // The member's own fields, written between the number and the device count.
  virtual void SaveOwnFields(TConfig&) {}
  virtual void LoadOwnFields(TConfig&) {}
  // Link entries behind the devices' (the I/O-module port's two ТУ entries).
  virtual QStringList ExtraLinkNames() const { return {}; }
  // Bus address of a device added from the menu.
  virtual uint8_t NewDeviceNumber(int /*tag*/) const { return 1; }
  // Called by Rebuild before the list is handled (the TCP port's image).
  virtual void BeforeLinkRebuild() {}

  // The family's adding steps for one device: a node appended under the
  // port, recount, the device with this number, its caption and prefix, and
  // (when `rebuild`) its rebuild, which the port's list follows. Refuses with
  // a message once the port holds MaxDevices; nullptr then.
  TPollingDevice* AppendDevice(int tag, uint8_t number, bool rebuild = true);
  // The address picker's adding (the Modbus-RTU and IEC 103 ports): offers
  // `types`, then one device per marked address in address order, named by
  // its type, which it takes from the library when it has one. The port
  // rebuilds once, after the last device.
  void AddPickedDevices(int tag, const QStringList& types);
  // Whether another device fits; says why not when it does not.
  bool RoomForDevice();

private:
  int deviceNodes() const;
  TreeNode* deviceNode(int n) const;
  bool linkListStale() const;
  // Recount and adopt moved devices; true when the link list must follow.
  bool recount();
  // The port's prefix for every device that lacks it, each rebuilt while the
  // port waits; true when one changed.
  bool adoptPrefix();

  TFrame1& frame_;
  uint16_t groupTag_;
};
