#pragma once

#include "model/ui/editor_frame.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class ControllerLink;
class TProc;

// The processor board's editor: place of installation, the sporadic ТИ group
// table, the password flags and the switch into program-write mode.
class TProcFrame : public TEditorFrame {
  Q_OBJECT
public:
  static constexpr int MinRows = 8;
  static constexpr int Columns = 5;

  // popupMenu gives the menu a right click on the frame opens (none: no menu).
  TProcFrame(QWidget* parent, TProc& proc, ControllerLink* link, std::function<QMenu*()> popupMenu = {});

  void showFrom(TItem& item) override;
  void readInto(TItem& item) override;

  QLineEdit* PlaceEdit = nullptr;
  QPushButton* ProgButton = nullptr;
  QLabel* Label3 = nullptr;
  QTableWidget* TableTI = nullptr;
  QCheckBox* CheckReadFile = nullptr;
  QCheckBox* CheckWriteFile = nullptr;
  QCheckBox* CheckReadMem = nullptr;
  QCheckBox* CheckWriteMem = nullptr;

  // The key filter of the value columns: whether a typed character may go
  // at `position` into a cell of `column` that holds `remaining` (its text
  // without the selection the key replaces). Digits, Backspace, one decimal
  // separator ("," or ".") and a leading minus pass in columns 1 to 4;
  // column 0 takes any key.
  static bool TableTIKeyPress(int column, const QString& remaining, int position, QChar key);
  // A value as the grid shows it: the shortest text that reads back as the
  // same value, with a decimal comma; empty for 0.
  static QString FormatValue(float value);
  // A cell's number: "," or "." as the separator; nothing when the text is no number.
  static std::optional<float> ParseValue(const QString& text);

  void ProgButtonClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The name column takes the width the value columns leave; the heads follow.
  void fitColumns();
  void cellChanged(int row, int column);
  int namedRows() const;
  TProc* proc() const;

  ControllerLink* link_;
  bool showing_ = false;
  std::array<QLabel*, Columns> heads_{};
};

// Edits the group table's cells through TProcFrame's key filter.
class TableTIDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The open cell editor, if any.
  mutable QPointer<QWidget> Editor;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
