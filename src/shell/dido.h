#pragma once
// The controller's own discrete inputs and outputs: the discrete-input node
// with one ТС per input and the discrete-output node with one ТУ per output.
// The number of signals follows the controller model.

#include "model/item.h"

class TParams;
class TFrame1;

class TDiscreteBoard : public TBlock {
public:
  ~TDiscreteBoard() override;

  // Debounce (inputs) or output pulse time (outputs), ms.
  uint16_t Setting = 0;
  TParams* List = nullptr;

  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  void CollectParams(ParamLists& lists) override;
  void SetDefaults() override;
  void ApplyModel() override;
  // After a load: the ТУ list's blocking links are bound like every other ТУ list's.
  void BindList();

  struct Kind {
    uint16_t groupTag;
    uint16_t settingTag;
    uint16_t defaultSetting;
    uint16_t mask;
    int listKind;
    const char* name;
    const char* frameClass;
    const char* signalName;  // "ТС%1" / "ТУ%1"
  };

protected:
  TDiscreteBoard(TFrame1& frame, TreeNode* node, const Kind& kind);
  // The model's number of inputs or outputs.
  int ModelCount() const;
  TFrame1& frame_;

private:
  const Kind& kind_;
};

class TDI : public TDiscreteBoard {
public:
  TDI(TFrame1& frame, TreeNode* node);
  static const std::vector<uint16_t>& Debounces();
  uint16_t& Debounce() { return Setting; }
};

class TDO : public TDiscreteBoard {
public:
  TDO(TFrame1& frame, TreeNode* node);
  uint16_t& OutputTime() { return Setting; }
};
