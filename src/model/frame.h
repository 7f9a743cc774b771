#pragma once
// What the model needs of an editor frame. Frames are widgets of the UI; the
// items only ask the open frame to copy its values back or to show the item.

#include <QString>

class TItem;

class IEditorFrame {
public:
  virtual ~IEditorFrame() = default;
  // Name of the frame class ("TProcFrame", "TFrameTS", ...), used for gating.
  virtual QString frameClass() const = 0;
  // Copy the widgets' values into the item (the body of TItem::ReadFrame).
  virtual void readInto(TItem& item) = 0;
  // Fill the widgets from the item (the body of TItem::ShowFrame).
  virtual void showFrom(TItem& item) = 0;
  virtual int helpContext() const = 0;
};
