#pragma once
// The Modbus pickers: TSelectParam lists a register catalogue beside a copy
// of the device's grid and adds the selected run of lines as rows; the
// catalogue lines the grid already reads are grey, lines whose name would be
// too long red. TSelectLogParam lists an event catalogue as a check list and
// gives a log the codes of the ticked events. The decisions are
// RegisterPicker's and EventPicker's.

#include "devices/modbus_pickers.h"

#include <QDialog>
#include <array>

class QListWidget;
class QPushButton;
class QTableWidget;

class TSelectParam : public QDialog {
  Q_OBJECT
public:
  TSelectParam(const QString& caption, RegisterPicker picker, QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;
  QTableWidget* Grid = nullptr;
  QPushButton* SaveButton = nullptr;
  std::array<QPushButton*, TRTU::Rows> DeleteRowButtons{};
  QPushButton* BitBtn2 = nullptr;  // "Принять"
  QPushButton* BitBtn1 = nullptr;  // "Отмена"

  const RegisterPicker& Picker() const { return picker_; }
  // "Добавить параметры в таблицу" and the row buttons.
  void SaveButtonClick();
  void DeleteRowButtonClick(int row);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showGrid();
  std::vector<bool> selection() const;

  RegisterPicker picker_;
};

class TSelectLogParam : public QDialog {
  Q_OBJECT
public:
  TSelectLogParam(EventPicker picker, QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;
  QPushButton* SetButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn1 = nullptr;

  const EventPicker& Picker() const { return picker_; }
  // "Выбрать" (on) and "Стереть" (off): the highlighted lines.
  void TickSelected(bool on);

private:
  void showTicks();

  EventPicker picker_;
  bool showing_ = false;
};

// Shows a register grid in a table widget and reads it back: row 0 of the
// grid is the header, column 0 the row titles.
void ShowRegisterGrid(QTableWidget* table, const RegisterGrid& grid);
RegisterGrid ReadRegisterGrid(const QTableWidget* table, int kind);
// Fonts and row heights of a register grid widget (fixed cells 8 points,
// data cells 10 points bold on white).
void StyleRegisterGrid(QTableWidget* table, int columns);
// The grid as wide as its columns (at least as their headers): no more.
void FitRegisterGridWidth(QTableWidget* table);
