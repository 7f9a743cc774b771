#pragma once
// What the editors of meters and I/O modules share: the heading, a grid of
// captioned rows, the address edit with its "Уже существует" label, and a
// radio group with the item index of the original radio groups.

#include "model/ui/editor_frame.h"
#include "shell/ui/spin_helpers.h"

#include <QGroupBox>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class TPollingDevice;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TRadioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items);
  // -1 when no item is chosen.
  int itemIndex() const;
  // An index outside the items chooses none.
  void setItemIndex(int index);

Q_SIGNALS:
  // The user chose an item.
  void clicked(int index);

private:
  QButtonGroup* group_;
};

class TDeviceFrame : public TEditorFrame {
  Q_OBJECT
public:
  TDeviceFrame(QWidget* parent, const char* frameClass, int helpContext, const char* heading, TPollingDevice& device);

  QLabel* Label1 = nullptr;
  TSpinEdit* AddrEdit = nullptr;
  QLabel* ErrorLabel = nullptr;

  // A typed address: the device takes it and rebuilds (new caption, signal
  // names and link entry); the label says whether another device of the
  // port has it.
  void AddrEditChange(int value);

protected:
  TPollingDevice* device() const;
  // The address row, then rows of the derived frame.
  void addAddressRow(const QString& caption, int max);
  // A caption and its editor; a wide editor also takes the column behind it.
  void addRow(const QString& caption, QWidget* editor, QLabel** label = nullptr, bool wide = false);
  TSpinEdit* addSpin(const QString& caption, const char* name, int min, int max, int step = 1);
  // The fixed protocol row of the modules.
  void addProtocolRow();
  QVBoxLayout* body() const { return body_; }
  // Shows the address and the label; handlers do nothing meanwhile.
  void showAddress(TPollingDevice& d);
  // Stores a typed address; the CE318 meter has one of 32 bits.
  virtual void storeAddress(TPollingDevice& d, int value);

  bool showing_ = false;

private:
  QVBoxLayout* body_ = nullptr;
  QGridLayout* grid_ = nullptr;
  int rows_ = 0;
};
