#pragma once
// The remote station's editor: place, address, protocol, timings and the
// table of signal counts on "Общие"; on "Протокол" the settings of the older
// protocols (with the table of ТИ group types) or those of IEC 870-5-101
// (with the base addresses).

#include "devices/kp.h"
#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TIecBaseEdits;

class TKPFrame : public TEditorFrame {
  Q_OBJECT
public:
  TKPFrame(QWidget* parent, TKP& station);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QTabWidget* PageControl1 = nullptr;
  QLineEdit* PlaceEdit = nullptr;
  TSpinEdit* AddrEdit = nullptr;
  QLabel* ErrorLabel = nullptr;
  QComboBox* ProtBox = nullptr;
  TSpinEdit* SpinEditWait = nullptr;
  TSpinEdit* RepeatEdit = nullptr;
  TSpinEdit* SpinEditTimeOBD = nullptr;
  QTableWidget* CountGrid = nullptr;  // rows ТС, ТУ, ТИ, ТИИ, ТР, МТС; column 1 the counts

  QFrame* MirvenPanel = nullptr;
  TSpinEdit* SpinEditWaitTU = nullptr;
  TSpinEdit* SpinEditArrayN = nullptr;
  QTableWidget* GridTI = nullptr;  // group 10 * row + column
  QMenu* PopupMenu1 = nullptr;

  QFrame* MEK101Panel = nullptr;
  TSpinEdit* AsduAddr101Edit = nullptr;
  TSpinEdit* SpinEditTimeSet = nullptr;
  std::array<TSpinEdit*, 3> SpinEditTimeGr{};
  TSpinEdit* LenAddrEdit1 = nullptr;
  TSpinEdit* LenAddrEdit2 = nullptr;
  TIecBaseEdits* BaseEdits = nullptr;

  // Whether a key typed into a count cell is taken: digits, Backspace and
  // Enter only; no digit once the cell holds 2000 or more, and nothing in the
  // ТИ and ТИИ rows under the older protocols (they follow the group types),
  // unless part of the text is selected (it is typed over).
  static bool CountKeyAccepted(int key, const QString& text, bool hasSelection, int slot, int protocol);

  // Handlers.
  void AddrEditChange(int value);
  void ProtBoxChange(int index);
  void CountGridSetEditText(int row, int column);
  // A type of the group-type popup for every selected cell (tag = type code).
  void MenuClick(int tag);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TKP* station() const { return dynamic_cast<TKP*>(item()); }
  void showCounts(const TKP& kp);
  void showGroupTypes(const TKP& kp);
  void setGroupCell(int row, int column, uint8_t code);

  bool showing_ = false;
};
