#pragma once
// The access and alarm port: which of the twelve discrete inputs raise the
// alarm when they open or close, how long the alarm output stays on, and the
// contactless keys the controller accepts. It exists once, as the processor's
// second port, where the controller model allows it.
//
// Its lists: "Входы" (references to twelve storage ТС, entry i - 1 is input
// i), and three own lists with fixed signals (arming, siren, alarm; one
// command; the code of the last key).

#include "model/item.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

class TFrame1;
class TParams;
class ControllerLink;
class Boxes;

class TPortAlarm : public TPort {
public:
  static constexpr uint16_t GroupTag = 123;
  static constexpr int InputCount = 12;
  static constexpr int MaxKeys = 50;
  static constexpr uint16_t MinAlarmTime = 1;
  static constexpr uint16_t MaxAlarmTime = 60000;

  TPortAlarm(TFrame1& frame, TreeNode* node);

  uint16_t AlarmTime = 60;        // seconds
  uint32_t AlarmActivation = 0;   // bit 12 * r + (i - 1): input i raises the alarm open (r 0) or closed (r 1)
  uint8_t KeyCount = 0;
  std::array<int64_t, MaxKeys> Keys{};

  TParams* InputList = nullptr;
  TParams* ListTS = nullptr;
  TParams* ListTU = nullptr;
  TParams* ListMTS = nullptr;

  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  QString GetParamAddress(int index) override;
  void CollectParams(ParamLists& lists) override;
  void SetDefaults() override;
  void ResolveParams() override;

  static int ActivationBit(int input, int row) { return 12 * row + (input - 1); }
  bool Activated(int input, int row) const { return (AlarmActivation >> ActivationBit(input, row)) & 1u; }
  // Whether input i (1 to 12) has a named signal in "Входы".
  bool InputHasSignal(int input) const;
};

// The last key presented to the controller: opens the link, reads memory
// area 0 at 161 (4 bytes, little-endian), closes the link. Failures are
// reported through boxes; nothing is returned then.
std::optional<uint32_t> ReadLastKey(ControllerLink& link, Boxes& boxes);
