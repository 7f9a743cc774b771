#pragma once
// Electricity meters polled through their ports: CC-301, CE303 (whose editor
// also serves the CE-301) and CE318. The engineer ticks the parameter groups
// the controller reads; every ticked group stands for a fixed set of named
// ТИ (measurements) or ТИИ (energy totals) signals. The names of each model
// are data (MeterModel), so the three meters differ only in their table and
// a few fields.

#include "devices/polling_port.h"

#include <array>
#include <cstdint>

// One check-list item of a meter and the signals it stands for.
struct MeterGroup {
  const char* Caption;               // UTF-8, the check-list item
  uint8_t Kind;                      // pkTI or pkTII
  bool Marked;                       // takes the model's ItemMark (reactive values of the CE-303 only)
  static constexpr int MaxNames = 4;
  std::array<const char*, MaxNames> Names;  // UTF-8, in list order; nullptr after the last
};

// A meter model: its name, record and frame, and its table of groups.
struct MeterModel {
  const char* Name;  // "CC301": the meter's fixed name
  uint16_t GroupTag;
  const char* FrameClass;
  const MeterGroup* Groups;  // item i is bit i of the parameter set
  int GroupCount;
  const char* ItemMark;      // appended to the captions of marked items, or nullptr

  // The check-list caption of item i.
  QString ItemCaption(int i) const;
};

class TMeter : public TPollingDevice {
public:
  static constexpr int ParamSetBytes = 32;
  using ParamSetBits = std::array<uint8_t, ParamSetBytes>;

  TMeter(ModelContext& ctx, TreeNode* node, const MeterModel& model);

  const MeterModel& Model() const { return model_; }

  // A new meter has the editor's design value, never 0.
  uint8_t Attempts = 3;
  // Bit i (byte i / 8, bit i % 8): check-list item i is ticked.
  ParamSetBits ParamSet{};

  TParams* TIList = nullptr;   // the meter node's first child while it has names
  TParams* TIIList = nullptr;  // its last child while it has names

  bool Ticked(int bit) const;
  void SetTicked(int bit, bool on);

  // The names the ticked groups give, in bit order, split by the table's
  // kind (with the energy groups among the ТИ where the meter keeps them so).
  void TickedNames(QStringList& ti, QStringList& tii) const;

  // "<address>_<name>": the node text and the middle part of every signal name.
  virtual QString Caption() const;
  void UpdateCaption() override;
  void SaveConfig() override;
  void LoadConfig() override;
  // Lists from the ticked groups (signals of groups still ticked keep their
  // names and settings), then the port's link-status list follows.
  void Rebuild() override;
  DeviceLists SignalLists() const override { return {TIList, TIIList}; }

protected:
  // The address field (tag 1) and, after the parameter set, the fields of the model.
  virtual void SaveAddress(TConfig& c);
  virtual void LoadAddress(TConfig& c);
  virtual void SaveModelFields(TConfig&) {}
  virtual void LoadModelFields(TConfig&) {}
  // Whether the energy groups become ТИ signals.
  virtual bool EnergyAsTI() const { return false; }

private:
  const MeterModel& model_;
};

class TCC301 : public TMeter {
public:
  static constexpr uint16_t GroupTag = 216;
  static const MeterModel Model;
  TCC301(ModelContext& ctx, TreeNode* node);

  // 0: the energy groups give ТИИ signals; 1: they give ТИ signals.
  uint8_t EnergyKind = 0;
  // 0 "Не учитывать", 1 "Учитывать" the meter's transformation ratio.
  uint8_t UseTransRatio = 0;

protected:
  void SaveModelFields(TConfig& c) override;
  void LoadModelFields(TConfig& c) override;
  bool EnergyAsTI() const override { return EnergyKind == 1; }
};

class TCE303 : public TMeter {
public:
  static constexpr uint16_t GroupTag = 217;
  static const MeterModel Model;
  TCE303(ModelContext& ctx, TreeNode* node);
};

// Addressed by a 32-bit number of its own instead of the byte number; names
// print it as a signed number, so a value of a file above 2^31 keeps the
// names it was saved with.
class TCE318 : public TMeter {
public:
  static constexpr uint16_t GroupTag = 233;
  static const MeterModel Model;
  // The editor takes up to eight digits.
  static constexpr int MaxAddress = 99999999;
  TCE318(ModelContext& ctx, TreeNode* node);

  uint32_t MeterAddress = 1;

  uint32_t BusAddress() const override { return MeterAddress; }
  QString Caption() const override;

protected:
  void SaveAddress(TConfig& c) override;
  void LoadAddress(TConfig& c) override;
};
