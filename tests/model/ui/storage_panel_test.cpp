// The storage panel: its tabs and buttons, synced to the current item, acting on the storage.
#include "list_fixture.h"
#include "model/ui/storage_panel.h"
#include "support/ui_helpers.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Keeps a visible storage panel beside the list frame that ListUi opens. Both work on the same
// ctx, so a test acts on one and reads the outcome from the other, from ctx.Storage or from the
// lists themselves.
class PanelUi : public ListUi {
protected:
  PanelUi() {
    panel = std::make_unique<TStoragePanel>(services);
    panel->resize(440, 500);
    panel->show();
  }
  // The order matters: the list frame goes first, then the pointer to it is cleared, so that
  // nothing the panel does while it is destroyed can reach a deleted frame. ctx belongs to the
  // base and is still alive here, because a derived destructor runs before the base one.
  ~PanelUi() override {
    frame.reset();
    ctx.CurrentFrame = nullptr;
    panel.reset();
  }
  // Opens a list as the tree does: its frame, then the storage follows the selection.
  void select(TParams* list) {
    open(list);
    ctx.Storage->SyncToCurrentItem();
  }
  // Finds a button by object name, which ties the tests to those names. An unknown name gives
  // nullptr; the hint table below checks each name before other tests click without a check.
  QToolButton* button(const char* name) const {
    return panel->findChild<QToolButton*>(QString::fromLatin1(name));
  }
  std::unique_ptr<TStoragePanel> panel;
};

}  // namespace

TEST_F(PanelUi, TabsFramesAndButtons) {
  const char* tabs[] = {"TabTS", "TabTU", "TabTI", "TabTII", "TabTR", "TabMTS"};
  const char* captions[] = {"ТС", "ТУ", "ТИ", "ТИИ", "ТР", "МТС"};
  ASSERT_EQ(panel->PageControl1->count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(panel->PageControl1->widget(i)->objectName(), QString::fromLatin1(tabs[i]));
    EXPECT_EQ(panel->PageControl1->tabText(i), QString::fromUtf8(captions[i]));
    // Pages count from 0 and kinds from 1, hence i + 1. No page has been switched here, so asking
    // for a frame is enough to create it.
    TFrameParams* f = panel->frame(i + 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ctx.Storage->Collection(i + 1)->ListFrame, f);
    EXPECT_TRUE(f->HeaderControl1->isHidden());
  }
  // Creating the other frames must not have changed the page on show.
  EXPECT_EQ(panel->PageControl1->currentIndex(), 0);

  const std::pair<const char*, const char*> hints[] = {
      {"DefaultName", "Вернуть исходное имя"},
      {"AddFree", "Добавить пустую строку"},
      {"ClearSelect", "Очистить выбранные"},
      {"AddSelect", "Добавить выбранные"},
      {"AddAll", "Добавить все"},
      {"DelSelect", "Удалить выбранные"},
      {"DelAll", "Удалить все"},
      {"NameUp", "Сдвинуть вверх"},
      {"NameDown", "Сдвинуть вниз"},
      {"SetTemplateButton", "Установить настройки ТИ по шаблону"},
  };
  for (const auto& [name, hint] : hints) {
    QToolButton* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
    // The buttons sit on the common Panel1 and not on a page, so one set serves all six tabs.
    EXPECT_EQ(b->parentWidget(), panel->Panel1);
  }
}

// Only the page on show has its list frame at first; another page gets its
// frame, showing its collection, when it is shown.
TEST_F(PanelUi, APageGetsItsListFrameWhenFirstShown) {
  // Asks hasFrame() and not frame(), because frame() would create what is being counted.
  auto made = [&] {
    QList<int> kinds;
    for (int kind = pkTS; kind <= pkMTS; ++kind)
      if (panel->hasFrame(kind)) kinds << kind;
    return kinds;
  };
  EXPECT_EQ(made(), QList<int>{pkTS});
  // The search goes through all descendants, so a frame built too early is found even if
  // hasFrame() does not report it.
  EXPECT_EQ(panel->findChildren<TFrameParams*>().size(), 1);
  EXPECT_EQ(ctx.Storage->Collection(pkTI)->ListFrame, nullptr);
  panel->PageControl1->setCurrentIndex(pkTI - 1);
  EXPECT_EQ(made(), (QList<int>{pkTS, pkTI}));
  TFrameParams* f = panel->frame(pkTI);
  EXPECT_EQ(ctx.Storage->Collection(pkTI)->ListFrame, f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->Params(), ctx.Storage->Collection(pkTI));
}

TEST_F(PanelUi, FollowsTheCurrentItem) {
  fillRef(2);
  select(ref);
  EXPECT_EQ(panel->PageControl1->currentIndex(), 0);
  EXPECT_TRUE(panel->AddFree->isEnabled());
  EXPECT_TRUE(panel->AddSelect->isEnabled());
  EXPECT_FALSE(panel->NameUp->isEnabled());
  EXPECT_FALSE(panel->SetTemplateButton->isEnabled());
  // Another tab: nothing of it can go into the ТС list.
  panel->PageControl1->setCurrentIndex(3);
  EXPECT_EQ(ctx.Storage->ActivePage, 3);
  EXPECT_FALSE(panel->AddSelect->isEnabled());
  // DelAll empties the opened list, so the tab on show does not matter to it.
  EXPECT_TRUE(panel->DelAll->isEnabled());

  select(ti);
  EXPECT_EQ(panel->PageControl1->currentIndex(), 2);
  EXPECT_FALSE(panel->AddFree->isEnabled());
  EXPECT_TRUE(panel->NameUp->isEnabled());
  EXPECT_FALSE(panel->SetTemplateButton->isEnabled());
  // A template stored in the ТИ editor makes its button available.
  auto shown = whenShown<TEditorTI>([](TEditorTI* d) {
    // This is the editor's own button, not the panel's button of the same name.
    d->SetTemplateButton->click();
    d->BitBtn1->click();
  });
  // The handler has to be registered before this call, since its clicks belong to the dialog
  // opened here.
  editorTI.ExecuteEditorTI(*ti->Items[0]);
  EXPECT_TRUE(panel->SetTemplateButton->isEnabled());
}

TEST_F(PanelUi, AddSelectedTwiceAddsOnceAndDeleteAllReleases) {
  select(ref);
  TFrameParams* tsFrame = panel->frame(pkTS);
  // Pick two storage signals with the mouse.
  click(tsFrame, 1, ListColumn::Name);
  // Ctrl adds row 4 to the selection; a plain click would drop row 1.
  click(tsFrame, 4, ListColumn::Name, Qt::ControlModifier);
  button("AddSelect")->click();
  // The selection is unchanged, and both signals are already in the list, so the count stays 2.
  button("AddSelect")->click();
  ASSERT_EQ(ref->Count, 2);
  EXPECT_EQ(ref->Items[0], ts->Items[1]);
  EXPECT_EQ(ref->Items[1], ts->Items[4]);
  // One reference is held by the storage list and one by ref.
  EXPECT_EQ(ts->Items[1]->RefCount, 2u);
  EXPECT_EQ(frame->ListBox->verticalScrollBar()->maximum(), 0);

  // Two of the eight signals are already there, so six are added and the total is 8, not 10.
  button("AddAll")->click();
  EXPECT_EQ(ref->Count, 8);
  button("DelAll")->click();
  EXPECT_EQ(ref->Count, 0);
  // Each count is back to the storage list's own reference.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ts->Items[size_t(i)]->RefCount, 1u) << i;
}

TEST_F(PanelUi, AddFreeGoesInAtTheMarkedRowOfTheFrame) {
  fillRef(3);
  select(ref);
  click(frame.get(), 1, ListColumn::Name);
  button("AddFree")->click();
  ASSERT_EQ(ref->Count, 4);
  // The blank takes index 1 and pushes the signal that was there to index 2; the mark moves along
  // with that signal.
  EXPECT_EQ(ref->Items[1]->Kind(), pkNone);
  EXPECT_EQ(ref->Items[2], ts->Items[1]);
  EXPECT_EQ(frame->itemIndex(), 2);
}

TEST_F(PanelUi, NameUpMovesTheNameOfTheSelectedRow) {
  select(ts);
  click(frame.get(), 3, ListColumn::Name);
  button("NameUp")->click();
  // The items stay where they are and swap names: index 2 now carries the name of index 3 and the
  // reverse. The selection moves up with the name, which is why DefaultName below acts on index 2.
  EXPECT_EQ(ts->Items[2]->Name, QStringLiteral("1_Плата.Пр4"));
  EXPECT_EQ(ts->Items[3]->Name, QStringLiteral("1_Плата.Пр3"));
  EXPECT_TRUE(ts->Items[2]->Selected);
  button("DefaultName")->click();  // the ТС tab's selection gets its own names back
  EXPECT_EQ(ts->Items[2]->Name, ts->Items[2]->DefName);
}
