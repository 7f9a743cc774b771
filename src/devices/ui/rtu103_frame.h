#pragma once
// The IEC-103 device's editor (TRTU103Frame): place, bus address, attempts,
// the device type with "Сохранить" and "Удалить" for the library, and the
// ТС, ТУ and ТИ address tables, each in a table editor with "Выбрать
// параметры" for the type's catalogue. Also the port's frame (TPort103Frame).

#include "devices/rtu103.h"
#include "devices/ui/polling_port_frame.h"
#include "devices/ui/table_frame.h"
#include "model/ui/editor_frame.h"

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TSpinEdit;
class TPort103;

// What the device frames of one run share: the tab shown last and the table files.
struct Rtu103FrameRun {
  int LastTab = 0;
  TableFiles Tables;
};

class TRTU103Frame : public TEditorFrame {
  Q_OBJECT
public:
  static constexpr int HelpContext = 27;
  enum TableIndex { tTS = 0, tTU = 1, tTI = 2 };  // the tabs' order

  TRTU103Frame(QWidget* parent, TRTU103& device, std::shared_ptr<Rtu103FrameRun> run);
  ~TRTU103Frame() override;

  // An invalid cell the user cancelled at leaves the device unchanged and
  // sets ReadBackCancelled of its context.
  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* PlaceEdit = nullptr;
  TSpinEdit* AddrEdit = nullptr;
  QLabel* ErrorLabel = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  QComboBox* TypeBox = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QTabWidget* PageControl0 = nullptr;
  std::array<TTableFrame*, 3> Tables{};          // ТС, ТУ, ТИ
  std::array<QPushButton*, 3> SelectButtons{};   // SelectParamButtonTS, TU, TI (Tag 1, 2, 3)

  TTableFrame* TableTS() const { return Tables[tTS]; }
  TTableFrame* TableTU() const { return Tables[tTU]; }
  TTableFrame* TableTI() const { return Tables[tTI]; }

  // Handlers.
  void AddrEditChange(int value);
  void TypeBoxChange();
  void ApplyTypeBox();
  void SaveButtonClick();
  void DeleteButtonClick();
  // tag 1 ТС, 2 ТУ, 3 ТИ.
  void SelectParamButtonClick(int tag);

private:
  TRTU103* device() const { return dynamic_cast<TRTU103*>(item()); }
  void fillTypes(const QString& select);
  void showTables(const TRTU103& d);
  // The grids into tables; false when the user cancelled at an invalid cell.
  bool readTables(Iec103Tables& out);
  // Reads the device back; false when the user cancelled (the flag is cleared).
  bool readBack(TRTU103& d);

  std::shared_ptr<Rtu103FrameRun> run_;
  bool showing_ = false;
  // Per table (ТС, ТИ, ТУ), each row as shown and the stored bytes it came from.
  struct ShownRow {
    QStringList texts;
    std::vector<uint8_t> bytes;
  };
  std::array<std::vector<ShownRow>, 3> shown_;
};

class TPort103Frame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPort103Frame(QWidget* parent, TPort103& port);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* SpinEditTimeSet = nullptr;
  TSpinEdit* SpinEditTimeOBD = nullptr;
};
