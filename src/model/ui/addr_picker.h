#pragma once
// The port address picker: a borderless popup of address buttons under a
// port frame's read-only address edit. Used addresses are shown flat and
// black, the port's own address white, the others raised and navy. A click
// on a button chooses its address; a click anywhere else (or a switch to
// another window) closes the popup with nothing chosen, and the click is not
// replayed to the widget under it.

#include <QFrame>
#include <QWidget>
#include <bitset>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class TItem;
class TEditorFrame;

// One address button: a 24 x 24 panel with its number as caption.
class TAddrButton : public QFrame {
  Q_OBJECT
public:
  TAddrButton(int address, QWidget* parent);

  int Address() const { return address_; }
  QString Caption() const { return QString::number(address_); }
  QColor TextColor() const;
  void setTextColor(const QColor& color);
  bool Flat() const { return frameShape() == QFrame::NoFrame; }

Q_SIGNALS:
  void clicked(int address);
  void hovered(TAddrButton* button);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  int address_;
  bool flat_ = false;
  bool pressed_ = false;
};

class TAddrEditForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int ButtonSize = 24;
  static constexpr int ButtonsPerRow = 4;
  // Colours of the captions (the Windows values 0x800000 and 0xFF0000 are BGR).
  static QColor Navy() { return QColor(0, 0, 128); }
  static QColor Bright() { return QColor(0, 0, 255); }

  // Width a port frame gives its address edit, so the popup lines up with it.
  static int EditWidth() { return ButtonsPerRow * ButtonSize; }

  // Buttons for the addresses first..last; `used` marks the addresses other
  // ports of the same parent have, `own` is the port's current address.
  TAddrEditForm(int first, int last, const std::bitset<256>& used, int own, QWidget* parent = nullptr);
  // The same for a port: the model's range, the numbers of its siblings and its own.
  explicit TAddrEditForm(const TItem& port, QWidget* parent = nullptr);

  QWidget* Panel1 = nullptr;
  // The button of an address, or nullptr when it is outside the range.
  TAddrButton* Button(int address) const;
  const std::vector<TAddrButton*>& Buttons() const { return buttons_; }

  bool Done() const { return done_; }
  std::optional<int> Chosen() const { return chosen_; }

  // The numbers of the other items under the port's parent node.
  static std::bitset<256> UsedNumbers(const TItem& port);

Q_SIGNALS:
  void finished();

protected:
  void hideEvent(QHideEvent* event) override;

private:
  void build(int first, int last, const std::bitset<256>& used, int own);
  void hover(TAddrButton* under);
  void choose(int address);
  void finish();

  std::vector<TAddrButton*> buttons_;
  int first_ = 0;
  int own_ = -1;
  bool done_ = false;
  std::optional<int> chosen_;
};

// Shows the picker for `port` right under `edit` and waits, keeping the
// program responsive, until a button is clicked or the popup loses focus.
// Returns the chosen address, or nothing (also when a picker is already
// open, or the edit went away meanwhile). The port is only read before the
// wait; callers must check their item again afterwards (PickPortNumber does).
std::optional<int> ShowAddrPicker(const TItem& port, QLineEdit* edit);

// The whole press handler of a port frame's address edit: picks an address
// for the frame's item, and when one was chosen and the frame still edits
// that item, stores it as the item's Number, shows it in the edit, refreshes
// the node caption and then calls `after`. Returns whether the number was set.
bool PickPortNumber(TEditorFrame& frame, QLineEdit* edit, const std::function<void(TItem&)>& after = {});

// Makes `edit` a read-only address edit of the picker's width whose mouse
// press runs PickPortNumber for `frame`.
void MakeAddrEdit(TEditorFrame& frame, QLineEdit* edit, std::function<void(TItem&)> after = {});
