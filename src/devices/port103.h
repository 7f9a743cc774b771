#pragma once
// The IEC 60870-5-103 polling port (TPort103): protection devices (TRTU103)
// on one COM-port board. Besides the family's fields it keeps the reply
// time-out and the periods of time synchronisation and of the general
// interrogation; it adds devices through the device address picker, with a
// library type per address.

#include "devices/polling_port.h"

class DeviceLibrary;

class TPort103 : public TPollingPort {
public:
  static constexpr uint16_t Tag = 115;
  static const PollingPortKind Kind;

  // Reads the IEC-103 library when the run has not read it yet.
  TPort103(TFrame1& frame, TreeNode* node);

  uint16_t ReplyTime = 300;        // ms
  uint32_t TimeSyncPeriod = 0;     // ms, edited in minutes
  uint32_t GeneralPollPeriod = 0;  // ms, edited in minutes

  DeviceLibrary& Library() const { return library_; }

  // The address picker with the library's types; one device per marked
  // address in ascending order, each with its type applied.
  void AddDevice(int tag) override;

protected:
  bool IsDeviceTag(int tag) const override;
  TPollingDevice* CreateDevice(TreeNode* node, int tag) override;
  void SaveOwnFields(TConfig& c) override;
  void LoadOwnFields(TConfig& c) override;

private:
  DeviceLibrary& library_;
};
