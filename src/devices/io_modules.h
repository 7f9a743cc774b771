#pragma once
// The I/O modules polled over IEC 870-5-101 through the I/O-module port: the
// discrete-input module ТАВ-24 and the switching modules ЛУР-12 and НЕК-24.
// A module's mode fixes how many ТС inputs or ТУ outputs it publishes; a
// switching module in its discrete-output mode (3) also takes "Выходы", a
// list of storage ТС signals that drive its outputs.

#include "devices/polling_port.h"

class TIoModule : public TPollingDevice {
public:
  TIoModule(ModelContext& ctx, TreeNode* node, uint16_t tag, const char* name, const char* frameClass);

  uint8_t Attempts = 5;
  uint16_t ReplyTime = 2000;  // ms

protected:
  // A stored mode the module does not have: said as a part of the file not read.
  void ReportUnknownMode(TConfig& c, int mode);
  // The lists after the rebuild of the loaded (or, when unknown, the default) mode.
  void LoadModuleLists(bool modeKnown);
};

class TTAV24 : public TIoModule {
public:
  static constexpr uint16_t GroupTag = 221;
  static constexpr int MinutesMs = 60000;
  enum Mode : uint8_t { SinglePoint = 0, DoublePoint = 1 };

  TTAV24(ModelContext& ctx, TreeNode* node);

  uint32_t ControlPollPeriod = 600000;  // ms, edited in minutes
  uint16_t AntibounceTime = 50;         // ms
  uint8_t TSMode = SinglePoint;
  uint8_t TSChannelCount = 0;           // 24 or 12 by the mode, set by the rebuild
  TParams* TSList = nullptr;

  // ТС inputs of a mode: 24 single-point or 12 double-point.
  static int ChannelsOf(uint8_t mode);

  void SaveConfig() override;
  void LoadConfig() override;
  // The ТС list sized by the mode (the rows that remain keep their names and
  // settings), then the port's link-status list follows.
  void Rebuild() override;
  DeviceLists SignalLists() const override { return {TSList}; }
};

// ЛУР-12 and НЕК-24: one design, told apart by their table of modes.
class TSwitchingModule : public TIoModule {
public:
  static constexpr int ModeCount = 4;
  static constexpr uint8_t OutputMode = 3;

  struct Traits {
    uint16_t GroupTag;
    const char* Name;
    const char* FrameClass;
    int TUCounts[ModeCount];
    const char* ModeCaptions[ModeCount];
  };

  TSwitchingModule(ModelContext& ctx, TreeNode* node, const Traits& traits);
  const Traits& Design() const { return traits_; }

  uint16_t TUOutputTime = 2000;  // ms; not used in mode 3
  uint8_t ModuleMode = 0;
  uint8_t TUChannelCount = 0;    // by the mode, set by the rebuild
  uint8_t OutputCount = 0;       // outputs in mode 3, else 0

  TParams* TSList = nullptr;       // "Работа ТУ", "Сбой ТУ"
  TParams* TUList = nullptr;       // the commands
  TParams* OutputsList = nullptr;  // "Выходы", references; mode 3 only

  // Output number of a row of "Выходы"; empty past the outputs.
  QString GetParamAddress(int index) override;
  void SaveConfig() override;
  void LoadConfig() override;
  // Lists and record version (2 in mode 3) by the mode, then the port follows.
  void Rebuild() override;
  // Record order: ТС, ТУ, outputs.
  DeviceLists SignalLists() const override { return {TSList, TUList, OutputsList}; }

private:
  const Traits& traits_;
};

class TLUR12 : public TSwitchingModule {
public:
  static constexpr uint16_t GroupTag = 222;
  static const Traits Kind;
  TLUR12(ModelContext& ctx, TreeNode* node);
};

class TNEK24 : public TSwitchingModule {
public:
  static constexpr uint16_t GroupTag = 229;
  static const Traits Kind;
  TNEK24(ModelContext& ctx, TreeNode* node);
};
