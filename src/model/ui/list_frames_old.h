#pragma once
// The older list frames, for controllers with firmware 1.x: a number cell,
// the address cell of reference lists, a setting cell in own ТС and ТИ lists
// (the ТС type dialog, the older ТИ dialog) and the whole name. No
// inversion, type, scaling, group or blocking columns. Name keys, dragging,
// resizing and live values are those of the current frame.

#include "model/ui/list_frames.h"

// "TFrameTSold", "TFrameTIold", "TFrameTRold" and "TFrameTUold".
void RegisterOldListFrames(FrameRegistry& frames, const ListFrameServices& services);

class TFrameParamsOld : public TFrameParams {
  Q_OBJECT
public:
  // The rows' cells have fixed widths, whatever the header shows.
  static constexpr int NumberWidth = 48;
  static constexpr int AddressWidth = 90;
  static constexpr int SettingWidth = 20;

  TFrameParamsOld(QWidget* parent, const QString& frameClass, TParams& list, const ListFrameServices& services);

  // Takes the rows' storage positions (moving lost reference rows onto the
  // storage signal of their name), then shows the list as the current frame does.
  void showFrom(TItem& item) override;

  void ListBoxDrawItems(QPainter& painter, const QRect& area) override;
  void ListBoxMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers modifiers) override;
  void ListBoxDoubleClick(const QPoint& pos) override;
  void BeginEditName() override;
  NameCommit EndEditName() override;

  // Whether a point of the rows lies in the setting cell of this list.
  bool inSettingCell(int x) const;
  // Left edge of the name cell.
  int nameLeft() const;

private:
  void editType(int row);
  void editTi(int row);
};
