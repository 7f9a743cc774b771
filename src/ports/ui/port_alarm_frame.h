#pragma once

#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"
#include "ports/port_alarm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class ControllerLink;

// The access port's editor: alarm time, the activation check boxes of the
// twelve inputs, and the key table with "Получить ключ".
class TPortAlarmFrame : public TEditorFrame {
  Q_OBJECT
public:
  TPortAlarmFrame(QWidget* parent, TPortAlarm& port, ControllerLink* link);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* AddrEdit = nullptr;
  TSpinEdit* TimeTUEdit = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QLabel* GetKeyLabel = nullptr;

  // The check box of input (1 to 12) and row (0 open, 1 closed).
  QCheckBox* ActivationBox(int input, int row) const;

  // A ticked box clears the other box of its input.
  void CheckBox10Click(QCheckBox* box);
  // The Down key on the last row: adds a row while the table has room; true when it did.
  bool StringGrid1KeyDown();
  void SpeedButton1Click();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TPortAlarm* port() const { return dynamic_cast<TPortAlarm*>(item()); }
  void setRowCount(int rows);
  QString keyCell(int row) const;
  void setKeyCell(int row, const QString& text);
  void showKeyLabel(const QString& text, int red, int green, int blue);

  ControllerLink* link_;
  std::array<QCheckBox*, 2 * TPortAlarm::InputCount> boxes_{};
};
