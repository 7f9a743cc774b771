/*
 * Paints signal rows in cells of fixed width and turns mouse presses on them into selection, name
 * editing or a modal dialog. The x position decides: a press in the setting cell goes to editType
 * or editTi, and one elsewhere on a row goes to the base class as a press on the name. Painting
 * and hit testing share the width constants. Both dialog methods wait with events running, so they
 * hold a reference on the signal and re-check the frame and its list afterwards.
 */
#include "model/ui/list_frames_old.h"

#include "model/context.h"
#include "model/params.h"
#include "model/ui/signal_editors_old.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

using namespace listpaint;

namespace {

constexpr int RowHeight = TParamListBox::RowHeight;

// The setting cell's icons: a box for what can be set, red boxes joined by a
// line for the two rows of a pair, grey for a ТС that cannot start a pair,
// green for a ТИ with a multiplier.
void drawSettingIcon(QPainter& p, SettingIcon icon, int x, int y) {
  const QRect box(x + 5, y + 3, 9, 9);
  switch (icon) {
    case SettingIcon::None: return;
    case SettingIcon::CannotPair:
      p.setPen(QColor(150, 150, 150));
      p.setBrush(QColor(232, 232, 232));
      break;
    case SettingIcon::Plain:
      p.setPen(QColor(0, 0, 160));
      p.setBrush(QColor(170, 200, 255));
      break;
    case SettingIcon::PairStart:
    case SettingIcon::PairSecond:
      p.setPen(QColor(160, 0, 0));
      p.setBrush(QColor(255, 190, 170));
      break;
    case SettingIcon::Scaled:
      p.setPen(QColor(0, 110, 0));
      p.setBrush(QColor(150, 230, 150));
      break;
  }
  p.drawRect(box);
  // The two strokes meet at the row border. With the start row at y = 32 the box ends at 43 and
  // its line runs from 44 to 47; the second row at y = 48 draws from 48 to 50, just above its box
  // at 51.
  const int mid = box.center().x();
  if (icon == SettingIcon::PairStart) p.drawLine(mid, box.bottom() + 1, mid, y + RowHeight - 1);
  if (icon == SettingIcon::PairSecond) p.drawLine(mid, y, mid, box.top() - 1);
  // The row loop later draws the focus rectangle with the same painter; a brush left set here
  // would fill it and cover the name.
  p.setBrush(Qt::NoBrush);
}

}  // namespace

TFrameParamsOld::TFrameParamsOld(QWidget* parent, const QString& frameClass, TParams& list,
                                 const ListFrameServices& services)
    : TFrameParams(parent, frameClass, list, services) {
  // The header has its three sections from the start, so showing adds none.
  setColumns(OldListColumns(list.ListMode));
}

// Relinking comes first because it can move rows onto other signals, and the base class must show
// the result. An item other than the frame's own list is ignored.
void TFrameParamsOld::showFrom(TItem& item) {
  auto* list = dynamic_cast<TParams*>(&item);
  if (!list || list != Params()) return;
  RelinkRowsToStorage(*list);
  TFrameParams::showFrom(item);
}

// Both bounds are exclusive: with the present widths x from 49 to 67 counts, so a press on the
// cell's first pixel, 48, selects the row.
bool TFrameParamsOld::inSettingCell(int x) const {
  const TParams* list = Params();
  return list && HasSettingCell(*list) && x > NumberWidth && x < NumberWidth + SettingWidth;
}

// Gives 138 for a reference list, 68 for a list with a setting cell and 48 otherwise, matching the
// cells ListBoxDrawItems puts before the name.
int TFrameParamsOld::nameLeft() const {
  const TParams* list = Params();
  if (!list) return NumberWidth;
  if (list->ListMode == lmReference) return NumberWidth + AddressWidth;
  return NumberWidth + (HasSettingCell(*list) ? SettingWidth : 0);
}

void TFrameParamsOld::ListBoxDrawItems(QPainter& p, const QRect& area) {
  TParams* list = Params();
  if (!list) return;
  const int width = ListBox->viewport()->width();
  const int top = ListBox->topRow();
  // Limits the work to rows the area touches: with row 10 on top, an area from y = 20 to 50 gives
  // rows 11 to 13.
  const int first = std::max(top, top + area.top() / RowHeight);
  const int last = std::min(list->Count - 1, top + area.bottom() / RowHeight);
  const bool live = ValueCheckBox->isChecked() && !ValueCheckBox->isHidden();
  const int valueWidth = live ? ValueCheckBox->width() : 0;
  const bool address = list->ListMode == lmReference;
  const bool setting = HasSettingCell(*list);
  const bool twoPosition = ctx().TwoPosTSAllowed;
  const int nameX = nameLeft();

  for (int row = first; row <= last; ++row) {
    const int y = (row - top) * RowHeight;
    const TParam* sig = list->Row(row);
    const QRect number(0, y, NumberWidth, RowHeight);
    p.fillRect(number, Silver);
    p.setPen(Qt::black);
    p.drawText(number.adjusted(2, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, CellText(*list, row, ListColumn::Number));
    drawSeparator(p, number);

    if (address) {
      const QRect cell(NumberWidth, y, AddressWidth, RowHeight);
      p.fillRect(cell, LightGrey);
      int tx = cell.left() + 2;
      if (list->RowFlags[size_t(row)] & 1) {
        drawMarkIcon(p, tx, y);
        tx += 10;
      }
      p.setPen(Qt::black);
      p.drawText(QRect(tx, y, cell.right() - 3 - tx, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                 CellText(*list, row, ListColumn::Address));
      drawSeparator(p, cell);
    } else if (setting) {
      const QRect cell(NumberWidth, y, SettingWidth, RowHeight);
      p.fillRect(cell, LightGrey);
      drawSettingIcon(p, SettingIconOf(*list, row, twoPosition), cell.left(), y);
      drawSeparator(p, cell);
    }

    const QRect name(nameX, y, std::max(0, width - nameX), RowHeight);
    const bool selected = sig && sig->Selected;
    p.fillRect(name, selected ? Navy : QColor(Qt::white));
    p.setPen(nameInk(sig, selected));
    QRect text = name.adjusted(2, 0, -3, 0);
    // Ends the name before the value drawn at the right edge; the lower bound stops a narrow
    // viewport from pushing the right side past the left.
    if (live) text.setRight(std::max(text.left(), width - valueWidth - 1));
    if (sig) p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, sig->Name);
    if (live && sig)
      p.drawText(QRect(width - valueWidth, y, valueWidth, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                 ValueText(*sig, list->ListKind, 15));
    if (row == itemIndex() && ListBox->hasFocus()) {
      p.setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
      p.drawRect(name.adjusted(0, 0, -4, -1));
    }
    drawSeparator(p, name);
  }
}

void TFrameParamsOld::ListBoxMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers mods) {
  TParams* list = Params();
  const int row = ListBox->rowAt(pos);
  if (!list || button != Qt::LeftButton || row < 0) {
    clearPressed();
    return;
  }
  if (!inSettingCell(pos.x())) {
    // Everywhere else the row is selected as by its name in the current frame.
    rowPressed(row, ListColumn::Name, mods);
    return;
  }
  // This path bypasses rowPressed, so the row has to be marked and made current here before the
  // dialog opens.
  setItemIndex(row);
  CurrentRow = row;
  if (list->ListKind == pkTS)
    editType(row);
  else
    editTi(row);
}

void TFrameParamsOld::ListBoxDoubleClick(const QPoint& pos) {
  TParams* list = Params();
  const int row = ListBox->rowAt(pos);
  TParam* p = list ? list->Row(row) : nullptr;
  if (!p || list->ListMode == lmReference || inSettingCell(pos.x()) || pos.x() < NumberWidth) return;
  // The row is deselected even when the signal is locked; the lock just keeps the name edit from
  // opening.
  p->Selected = false;
  CurrentRow = row;
  if (!p->Locked) BeginEditName();
  refreshLists();
}

void TFrameParamsOld::editType(int row) {
  TParams* list = Params();
  TParam* p = list ? list->Row(row) : nullptr;
  TEditorTS* editor = services().editorTS ? services().editorTS() : nullptr;
  // Neither the last row, nor either row of a pair, nor one followed by a pair start.
  if (!p || !editor || !CanChooseType(*list, row)) return;
  QPointer<TFrameParamsOld> self(this);
  p->AddRef();  // the dialog runs events: the signal outlives whatever the tree does meanwhile
  int result = 0;
  runWaiting([&] { result = editor->ExecuteEditorTS(*p); });
  // The list may have changed during the dialog, so the position is applied only if the same
  // signal still stands in this row.
  if (self && result == TEditorTS::Accepted)
    if (TParams* now = Params(); now && now->Row(row) == p) SetTsPosition(*now, row, p->Position);
  // Runs even when the frame is gone, since the reference was taken by this call, and comes after
  // the last use of p.
  TParam::Release(p);
  if (self && Params()) refreshLists();
}

void TFrameParamsOld::editTi(int row) {
  TParams* list = Params();
  TParam* p = list ? list->Row(row) : nullptr;
  TEditorTIold* editor = services().editorTIold ? services().editorTIold() : nullptr;
  if (!p || !editor) return;
  QPointer<TFrameParamsOld> self(this);
  p->AddRef();
  runWaiting([&] { editor->ExecuteEditorTIold(*p); });
  TParam::Release(p);
  if (self && Params()) ListBox->viewport()->update();
}

void TFrameParamsOld::BeginEditName() {
  const TParams* list = Params();
  const TParam* p = list ? list->Row(CurrentRow) : nullptr;
  if (!p) return;
  // Starts one pixel inside the name cell: 69 with a setting cell, 49 without. In a viewport 300
  // wide the first leaves an edit of 230.
  const int left = NumberWidth + 1 + (HasSettingCell(*list) ? SettingWidth : 0);
  openNameEdit(left, ListBox->viewport()->width() - left - 1, p->Name);
}

// A hidden edit means nothing is pending, so a repeated call commits nothing. If the list is
// detached, the edit closes and its text is dropped.
NameCommit TFrameParamsOld::EndEditName() {
  if (NameEdit->isHidden()) return NameCommit::Unchanged;
  NameCommit result = NameCommit::Unchanged;
  if (TParams* list = Params()) result = CommitWholeName(*list, CurrentRow, NameEdit->text());
  closeNameEdit();
  return result;
}

void RegisterOldListFrames(FrameRegistry& frames, const ListFrameServices& services) {
  for (int kind : {pkTS, pkTU, pkTI, pkTR}) {
    const QString cls = QString::fromUtf8(ParamKindOf(kind)->FrameClass) + QStringLiteral("old");
    // The name and the services are captured by value because the creator is called after this
    // loop has ended.
    frames.add(cls, [cls, services](QWidget* parent, TItem& item) -> TEditorFrame* {
      auto* list = dynamic_cast<TParams*>(&item);
      return list ? new TFrameParamsOld(parent, cls, *list, services) : nullptr;
    });
  }
}
