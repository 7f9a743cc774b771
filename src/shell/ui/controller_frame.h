/*
 * Declares a frame whose handlers pass changes to the model at once, so it overrides showFrom
 * alone.
 */
#pragma once

#include "model/ui/editor_frame.h"

#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TController;
class TFrame1;

// The controller's editor: model choice, identification, firmware version and the port table.
class TControllerFrame : public TEditorFrame {
  Q_OBJECT
public:
  TControllerFrame(QWidget* parent, TController& controller, std::function<void()> identify);

  void showFrom(TItem& item) override;

  QComboBox* TypeBox = nullptr;
  QPushButton* CheckButton = nullptr;
  QSpinBox* VersionEditHi = nullptr;
  QSpinBox* VersionEditLow = nullptr;
  QPushButton* SetVersionButton = nullptr;
  QTableWidget* StringGridPorts = nullptr;

private:
  void typeBoxChange(int index);
  void setVersionClick();
  void portCellDoubleClicked(int row, int column);
  TController* controller() const;

  // Run by CheckButton before the model is applied; it may be empty.
  std::function<void()> identify_;
  // Set while the code itself changes TypeBox, so that typeBoxChange leaves the model alone.
  bool showing_ = false;
};
