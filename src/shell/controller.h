#pragma once
// The controller: root of the tree. Knows the configuration's controller
// type and, through the model tables, the boards, COM boards and port types
// of that model; its model pass brings the tree in line with the model.

#include "model/item.h"
#include "shell/models.h"

#include <vector>

class TFrame1;
struct ModelContext;

class TController : public TBlock {
public:
  TController(TFrame1& frame, TreeNode* node);

  uint8_t ControllerType = models::Type18;
  TDeviceRec Hardware = models::Hardware18Fw1();
  PortTypeSet AllowedPorts;
  std::bitset<256> SupportedTypes;

  // The identity labels of the main window.
  QString LabelNameRTU, LabelVerRTU, LabelYearRTU;

  void ReadFrame() override;
  void ShowFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  void UpdateCaption() override;
  void SetDefaults() override;
  void ApplyModel() override;

  void SetControllerType(uint8_t type) { ControllerType = type; }
  void LoadModelIdentity();
  void ResetForType(uint8_t type);

  // The version button: major.minor clamped to the type's limit, then the model pass.
  void ApplyVersion(int major, int minor);

  // One row of the port table: a port and the board linked to it.
  struct PortRow {
    QString portText;
    TItem* port = nullptr;
    QString boardText;
    TItem* board = nullptr;
  };
  std::vector<PortRow> FillPortTable() const;

  // The question of the type box when switching to another model.
  QString TypeChangeQuestion(uint8_t newType) const;

  // The board or port that loads a top-level group of this tag, or nullptr.
  TItem* FindPortForTag(int tag, int& comGroupsMatched) const;

  TFrame1& treeFrame() const { return frame_; }

private:
  void applyBoards();
  int freeComOrdinal() const;

  TFrame1& frame_;
  // The list layout the ТИ settings of the tree are held for (firmware 1.x
  // per row, else by group); -1 before the first model pass.
  int oldListLayout_ = -1;
};

// The controller of a configuration (the root's item), or nullptr.
TController* ControllerOf(const ModelContext& ctx);
