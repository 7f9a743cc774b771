#pragma once
// The parameter storage as a panel of the main window: a page per signal kind
// showing its collection in a list frame, and a column of buttons that edit
// the current list. The rules and actions are TStorage's; this only shows them.
// A page's list frame is made when the page is first shown.
// The panel must not outlive the model context it shows.

#include "model/ui/list_frames.h"

#include <QWidget>
#include <array>

class QTabWidget;
class QToolButton;

class TStoragePanel : public QWidget {
  Q_OBJECT
public:
  explicit TStoragePanel(const ListFrameServices& services, QWidget* parent = nullptr);
  ~TStoragePanel() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabTS = nullptr;
  QWidget* TabTU = nullptr;
  QWidget* TabTI = nullptr;
  QWidget* TabTII = nullptr;
  QWidget* TabTR = nullptr;
  QWidget* TabMTS = nullptr;
  QWidget* Panel1 = nullptr;

  QToolButton* DefaultName = nullptr;
  QToolButton* AddFree = nullptr;
  QToolButton* ClearSelect = nullptr;
  QToolButton* AddSelect = nullptr;
  QToolButton* AddAll = nullptr;
  QToolButton* DelSelect = nullptr;
  QToolButton* DelAll = nullptr;
  QToolButton* NameUp = nullptr;
  QToolButton* NameDown = nullptr;
  QToolButton* SetTemplateButton = nullptr;

  // The collection frame of a kind (1 to 6), made now if its page was not shown yet.
  TFrameParams* frame(int kind);
  // Whether that frame has been made.
  bool hasFrame(int kind) const;
  // A change of tab: the storage's active page follows, the buttons too.
  void PageControl1Change(int index);
  // The enabled state of every button from the storage's rules.
  void updateButtons();

private:
  void syncToStorage();
  void addFreeClick();

  ModelContext& ctx_;
  ListFrameServices services_;
  std::array<TFrameParams*, 6> frames_{};
};
