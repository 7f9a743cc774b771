#pragma once
// The row of a port frame that links the port to a COM-port board: the
// board list ("BlockBox", first entry empty: no board) and the button that
// goes to the linked board ("SpeedButton1"). The frame connects both and
// hands the index it got to Attach.

#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;
class TBlock;
class TFrame1;
class TPort;

class TBoardChoice : public QWidget {
public:
  explicit TBoardChoice(QWidget* parent);

  QComboBox* BlockBox = nullptr;
  QPushButton* SpeedButton1 = nullptr;

  // The boards the port may run on, the linked one selected.
  void ShowFor(TFrame1& tree, TPort& port);
  // Links the port to the board of the list entry (none for the first).
  void Attach(TPort& port, int index);

private:
  std::vector<TBlock*> boards_;
};
