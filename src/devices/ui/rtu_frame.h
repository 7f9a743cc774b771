#pragma once
// The Modbus device's editor: place, bus address, attempts and the library
// type with "Сохранить" and "Удалить", the device template buttons, and the
// tabs ТС, ТУ, ТИ, ТР (register grids with their pickers), "Время" and
// "Журналы". The TCP device's frame hides the logs, edits the unit id in
// place of the address and takes its number from the IP address's last
// octet.

#include "devices/rtu.h"
#include "model/ui/editor_frame.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class RegisterGrid;
class TSpinEdit;

class TRTUFrame : public TEditorFrame {
  Q_OBJECT
public:
  enum Tab { TabTS, TabTU, TabTI, TabTR, TabTime, TabLogs };

  TRTUFrame(QWidget* parent, TRTU& device);
  ~TRTUFrame() override;

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLabel* TitleLabel = nullptr;
  QLineEdit* PlaceEdit = nullptr;
  TSpinEdit* AddrEdit = nullptr;
  QLabel* AddrLabel = nullptr;
  QLabel* ErrorLabel = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  QComboBox* TypeBox = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* AddDefButton = nullptr;
  QPushButton* SetDefButton = nullptr;
  QTabWidget* PageControl = nullptr;
  // ТС, ТУ, ТИ, ТР: the grids and their "Выбрать параметры", by TRTU::Table - 1.
  std::array<QTableWidget*, 4> Grids{};
  std::array<QPushButton*, 4> SelectParamButtons{};
  QTableWidget* TSGrid = nullptr;
  QTableWidget* TUGrid = nullptr;
  QTableWidget* TIGrid = nullptr;
  QTableWidget* TRGrid = nullptr;
  TSpinEdit* TimeTUEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QLineEdit* PswdAddrEdit = nullptr;
  QLineEdit* TimeAddrEdit = nullptr;
  QLineEdit* TimeStrEdit = nullptr;
  QCheckBox* CheckBoxMTS = nullptr;
  // System log, alarm log.
  std::array<QLineEdit*, 2> LogAddrEdits{}, LogSelectEdits{}, LogRecStrEdits{};
  std::array<TSpinEdit*, 2> LogRecDeltaEdits{}, LogRecCountEdits{};
  std::array<QLabel*, 2> LogParamCountLabels{};
  std::array<QPushButton*, 2> SelectLogParamButtons{};

  // Whether a key typed into a grid cell is taken: in the address column
  // Backspace, Enter, 0-9 and A-F (lower case is taken as upper case), at
  // most 4 characters; elsewhere Backspace, Enter and 0-9, at most 3; a
  // character beyond the length only while part of the text is selected.
  static bool GridKeyAccepted(QChar key, const QString& text, bool hasSelection, bool addressColumn);
  // The grid of a table, as the picker and the device read it.
  RegisterGrid GridOf(int table) const;
  void ShowGrid(int table, const RegisterGrid& grid);

  // Handlers.
  virtual void AddrEditChange(int value);
  void TypeBoxChange(int index);
  void ApplyTypeBox();
  void CheckBoxMTSClick(bool checked);
  void SaveButtonClick();
  void DeleteButtonClick();
  void AddDefButtonClick();
  void SetDefButtonClick();
  void SelectParamButtonClick(int table);
  void SelectLogParamButtonClick(int log);

protected:
  TRTU* device() const { return dynamic_cast<TRTU*>(item()); }
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool showing_ = false;
  // The rows above the tabs; the TCP frame adds its address row.
  QGridLayout* top_ = nullptr;

private:
  void fillTypeBox(const QString& type);
  void showLogCounts(const TRTU& d);
  ModbusLog& log(TRTU& d, int which) const { return which == 2 ? d.AlarmLog : d.SystemLog; }

  // The tab shown first in every new frame: the last one shown in this run.
  static int activeTab_;
};

class TRTUTCPFrame : public TRTUFrame {
  Q_OBJECT
public:
  TRTUTCPFrame(QWidget* parent, TRTUTCP& device);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  // The IP address, first octet (AddrEdit4) to last (AddrEdit1).
  std::array<TSpinEdit*, 4> OctetEdits{};

  // The unit id.
  void AddrEditChange(int value) override;
  // The last octet: the device's number.
  void AddrEdit1Change(int value);

private:
  TRTUTCP* tcp() const { return dynamic_cast<TRTUTCP*>(item()); }
  uint32_t octets() const;
};
