#pragma once
// The signal-list editor frame: a column header over an owner-drawn list of
// rows, with in-place name editing, column actions, multiple selection, drag
// and drop between the storage panel and a reference list, and the live view
// of the signals' values. The storage panel shows its six collections in the
// same frame class.
//
// Waiting: the ТИ and ТУ dialogs and every live-value read run events while
// the frame waits. A change of selection meanwhile detaches the frame from
// its list (item() becomes nullptr) and asks for it to be deleted; the frame
// holds that deletion back until its handler has returned, re-checks item()
// after every wait, and holds an extra reference on the signal a dialog edits.

#include "model/list_rows.h"
#include "model/live_poll.h"
#include "model/ui/editor_frame.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class ILiveLink;
class QBoxLayout;
class QCheckBox;
class QDropEvent;
class QHeaderView;
class QLineEdit;
class QListWidget;
class QPainter;
class QStandardItemModel;
class QTimer;
class TEditorTI;
class TEditorTIold;
class TEditorTS;
class TEditorTU;
class TFrameParams;
class TParams;
class TreeNode;
struct ModelContext;

// What the list frames need from the program.
struct ListFrameServices {
  ModelContext& ctx;
  ILiveLink* link = nullptr;  // live values; none: the view cannot start
  // Selects a tree node after the current event (the ТИ dialog's "go to groups").
  std::function<void(TreeNode*)> selectNode;  // empty: ctx.tree.PostSelectNode
  // Set while a command talks to the controller; the live view does not start
  // then, and sets it itself while it runs.
  bool* controllerBusy = nullptr;
  // The ТИ and ТУ dialogs and those of the older frames (firmware 1.x), asked
  // for when a row is edited (the program makes them on first use and keeps
  // them); empty: rows of that kind are not edited.
  std::function<TEditorTI*()> editorTI;
  std::function<TEditorTU*()> editorTU;
  std::function<TEditorTS*()> editorTS;
  std::function<TEditorTIold*()> editorTIold;
};

// "TFrameTS", "TFrameTU", "TFrameTI", "TFrameTII", "TFrameTR", "TFrameMTS",
// and the older frames "TFrameTSold", "TFrameTUold", "TFrameTIold", "TFrameTRold".
void RegisterListFrames(FrameRegistry& frames, const ListFrameServices& services);

// The frame a drag of signals comes from, or nullptr for any other drag.
TFrameParams* SignalDragSource(const QDropEvent* event);
// What the frames of both generations draw with.
namespace listpaint {
extern const QColor Silver;
extern const QColor LightGrey;
extern const QColor Navy;
extern const QColor TextGrey;
// The white, grey and white lines that close a cell.
void drawSeparator(QPainter& p, const QRect& cell);
// The mark of an upstream row in the address cell.
void drawMarkIcon(QPainter& p, int x, int y);
// The ink of a row's name: white when selected, else by NameColourOf.
QColor nameInk(const TParam* p, bool selected);
}  // namespace listpaint

// The rows: a virtual list box of 16-pixel rows that draws only what is visible.
class TParamListBox : public QAbstractScrollArea {
  Q_OBJECT
public:
  static constexpr int RowHeight = 16;
  explicit TParamListBox(TFrameParams& frame);

  TFrameParams& frame() const { return frame_; }
  int topRow() const;
  void setTopRow(int row);
  int visibleRows() const;
  // The row under a viewport point; -1 outside the rows.
  int rowAt(const QPoint& pos) const;
  void updateScrollRange();
  // Scrolls as little as needed to show the row.
  void scrollToRow(int row);

protected:
  void paintEvent(QPaintEvent* event) override;
  // Up, Down, Page Up, Page Down, Home and End walk the rows (Shift extends the selection).
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TFrameParams* sourceOf(const QDropEvent* event) const;
  TFrameParams& frame_;
  QPoint pressPos_;
  bool pressed_ = false;
};

class TFrameParams : public TEditorFrame {
  Q_OBJECT
public:
  static constexpr int HelpContext = 38;

  TFrameParams(QWidget* parent, const QString& frameClass, TParams& list, const ListFrameServices& services);
  ~TFrameParams() override;

  void showFrom(TItem& item) override;

  // The list shown, while the frame still has it.
  TParams* Params() const;
  ModelContext& ctx() const { return services_.ctx; }

  QHeaderView* HeaderControl1 = nullptr;
  TParamListBox* ListBox = nullptr;
  QLineEdit* NameEdit = nullptr;
  QCheckBox* ValueCheckBox = nullptr;
  QTimer* Timer1 = nullptr;
  QListWidget* SelectBoxTS = nullptr;
  QListWidget* SelectBoxTI = nullptr;

  int CurrentRow = -1;
  int CurrentColumn = -1;
  const LivePoll& livePoll() const { return poll_; }

  // The header's columns, in order.
  const std::vector<ColumnSpec>& columns() const { return columns_; }
  // Left and right edge of a column in the rows' viewport; an empty range for a missing one.
  std::pair<int, int> columnSpan(ListColumn column) const;
  ListColumn columnAt(int x) const;
  // The list box's marked row (the drop of the storage's empty row goes there).
  int itemIndex() const { return itemIndex_; }
  void setItemIndex(int row);

  // What the list box hands on: painting the rows within `area` of its
  // viewport, a press and a double click there.
  virtual void ListBoxDrawItems(QPainter& painter, const QRect& area);
  virtual void ListBoxMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers modifiers);
  virtual void ListBoxDoubleClick(const QPoint& pos);

  // A press of the left button on a row, in a column, with modifiers held.
  void rowPressed(int row, ListColumn column, Qt::KeyboardModifiers modifiers);
  // A press elsewhere, or with another button: the selection goes.
  void clearPressed();
  void rowDoubleClicked(int row, ListColumn column);
  // The keyboard's move to a row: it becomes the marked and the only selected
  // row, or with extend the selection reaches it.
  void walkTo(int row, bool extend);

  virtual void BeginEditName();
  virtual NameCommit EndEditName();
  void chooseType(int position);   // the type choice closes on an entry
  void chooseGroup(int entry);     // the group choice closes on an entry

  // Drag and drop: whether a drag may start on a row, whether this frame
  // takes a drop from a source frame, and the drop itself.
  bool canStartDrag(int row) const;
  void startDrag();
  bool acceptsDrop(const TFrameParams* source) const;
  void dropFrom(const TFrameParams* source, int row);

  // Live values: what checking and unchecking the box does, and one tick.
  void setLiveView(bool on);
  void liveTick();

  // The free-signal shading of a storage frame: whether row's name is held
  // by the current reference list of the same kind.
  bool shadesFree() const { return shadeFree_; }
  bool heldByCurrent(const QString& name) const { return held_.contains(name); }

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // Counts the waits in progress; a deletion asked for meanwhile comes after.
  class WaitGuard;
  friend class WaitGuard;
  const ListFrameServices& services() const { return services_; }
  // Puts the header's sections; the last one takes the rest of the width.
  void setColumns(std::vector<ColumnSpec> columns);
  void refreshLists();
  QRect rowRect(int row) const;
  // Shows the name edit over CurrentRow (scrolled into view) from `left` on, holding `text`.
  void openNameEdit(int left, int width, const QString& text);
  // Hides the name edit without committing it again.
  void closeNameEdit();
  // Runs something that waits with events running (a modal dialog); a
  // deletion of the frame asked for meanwhile comes after it.
  void runWaiting(const std::function<void()>& wait);

private:
  void addColumns(const TParams& list);
  void openTypeChoice(int row);
  void openGroupChoice(int row);
  void editTi(int row);
  void editTu(int row);
  void updateCaption();
  void stopLiveView();
  // The live-value box beside the header, or above it where the frame is narrow.
  void placeValueBox();

  ListFrameServices services_;
  QBoxLayout* headerLine_ = nullptr;
  QBoxLayout* valueLine_ = nullptr;
  QStandardItemModel* headerModel_ = nullptr;
  std::vector<ColumnSpec> columns_;
  LivePoll poll_;
  int itemIndex_ = -1;
  int waits_ = 0;
  bool deletePending_ = false;
  bool ending_ = false;
  bool shadeFree_ = false;
  QSet<QString> held_;
};
