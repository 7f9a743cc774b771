#pragma once
// The editor frame every polling port shares: the heading, the port number
// (picked in the address picker), the board the port runs on with
// "Настроить", and the device count. A member with settings of its own adds
// its rows to OwnFields() and extends showFrom/readInto.

#include "model/ui/editor_frame.h"

#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TBlock;
class TPollingPort;

struct PollingPortFrameKind {
  const char* FrameClass;
  int HelpContext;
  const char* Heading;      // UTF-8
  const char* CountFormat;  // UTF-8, "%1" is the device count
  bool HasBoard;            // false: no board choice and no "Настроить"
};

class TBoardChoice;

class TPollingPortFrame : public TEditorFrame {
  Q_OBJECT
public:
  TPollingPortFrame(QWidget* parent, TPollingPort& port, const PollingPortFrameKind& kind);

  void showFrom(TItem& item) override;

  QLabel* PortNameLabel = nullptr;
  QLineEdit* AddrEdit = nullptr;
  QComboBox* BlockBox = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QLabel* CountLabel = nullptr;

  // Links the port to the board of the chosen entry (0: no board).
  virtual void BlockBoxChange(int index);
  void SpeedButton1Click();

protected:
  TPollingPort* port() const;
  QFormLayout* OwnFields() const { return own_; }

private:
  void showCount(const TPollingPort& p);

  QString countFormat_;
  QFormLayout* own_ = nullptr;
  TBoardChoice* board_ = nullptr;
};

// The remote-station port's frame: the shared one as it stands.
class TPortKPFrame : public TPollingPortFrame {
  Q_OBJECT
public:
  static const PollingPortFrameKind Kind;
  TPortKPFrame(QWidget* parent, TPollingPort& port);
};
