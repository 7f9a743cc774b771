/*
 * Shows the storage as a column of buttons beside tabbed lists, one page per signal kind. A button
 * runs a storage operation and then asks the storage again which buttons are enabled. The current
 * page is kept in step both ways: a tab change writes ActivePage, and the ButtonsChanged callback
 * brings the tab back to it. The callback and the list frames are registered with the storage and
 * its collections, so the destructor has to withdraw them.
 */
#include "model/ui/storage_panel.h"

#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"
#include "model/ui/icons.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TStoragePanel::TStoragePanel(const ListFrameServices& services, QWidget* parent)
    : QWidget(parent), ctx_(services.ctx), services_(services) {
  setObjectName(QStringLiteral("ParamStorage"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QVBoxLayout(Panel1);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  TStorage* storage = ctx_.Storage.get();
  // The storage is looked up at each click instead of being captured, so a button works on
  // whatever ctx_ holds then and skips a null one. A null action leaves the button unconnected
  // here: AddFree has to pass a row, which these calls without parameters cannot do.
  auto add = [&](const char* name, const char* hint, const char* icon, void (TStorage::*action)()) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(CompiledIcon(QString::fromLatin1(icon)));
    b->setAutoRaise(true);
    buttons->addWidget(b);
    if (action)
      connect(b, &QToolButton::clicked, this, [this, action] {
        if (TStorage* s = ctx_.Storage.get()) (s->*action)();
        updateButtons();
      });
    return b;
  };
  DefaultName = add("DefaultName", "Вернуть исходное имя", "default_name", &TStorage::DefaultNameClick);
  AddFree = add("AddFree", "Добавить пустую строку", "add_free", nullptr);
  ClearSelect = add("ClearSelect", "Очистить выбранные", "clear_select", &TStorage::ClearSelectClick);
  AddSelect = add("AddSelect", "Добавить выбранные", "add_select", &TStorage::AddSelectClick);
  AddAll = add("AddAll", "Добавить все", "add_all", &TStorage::AddAllClick);
  DelSelect = add("DelSelect", "Удалить выбранные", "del_select", &TStorage::DelSelectClick);
  DelAll = add("DelAll", "Удалить все", "del_all", &TStorage::DelAllClick);
  NameUp = add("NameUp", "Сдвинуть вверх", "name_up", &TStorage::NameUpClick);
  NameDown = add("NameDown", "Сдвинуть вниз", "name_down", &TStorage::NameDownClick);
  SetTemplateButton = add("SetTemplateButton", "Установить настройки ТИ по шаблону", "set_template",
                          &TStorage::SetTemplateClick);
  buttons->addStretch();
  connect(AddFree, &QToolButton::clicked, this, &TStoragePanel::addFreeClick);
  layout->addWidget(Panel1);

  // The pages; each page's list frame is made when the page is first shown.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  QWidget** tabs[] = {&TabTS, &TabTU, &TabTI, &TabTII, &TabTR, &TabMTS};
  const char* tabNames[] = {"TabTS", "TabTU", "TabTI", "TabTII", "TabTR", "TabMTS"};
  // The name array, the tab positions and frames_ share the index kind - 1, so their order must
  // follow the kind numbers.
  for (int kind = pkTS; kind <= pkMTS; ++kind) {
    QWidget* tab = new QWidget(PageControl1);
    tab->setObjectName(QString::fromLatin1(tabNames[kind - 1]));
    *tabs[kind - 1] = tab;
    auto* tl = new QVBoxLayout(tab);
    tl->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(tab, ParamKindName(kind));
  }
  layout->addWidget(PageControl1, 1);
  PageControl1->setCurrentIndex(0);
  // Connected only now because adding the first tab already emits currentChanged, and
  // PageControl1Change would overwrite the storage's ActivePage with 0. For the same reason the
  // first page's frame is requested by hand below.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TStoragePanel::PageControl1Change);

  if (storage) storage->ButtonsChanged = [this] { syncToStorage(); };
  frame(pkTS + PageControl1->currentIndex());
  syncToStorage();
}

// The child frames still exist at this point, so nothing is left pointing at them once they go. A
// ListFrame that is no longer this panel's own frame is left as it is.
TStoragePanel::~TStoragePanel() {
  if (TStorage* s = ctx_.Storage.get()) {
    s->ButtonsChanged = nullptr;
    for (int kind = pkTS; kind <= pkMTS; ++kind)
      if (TParams* c = s->Collection(kind); c && c->ListFrame == frames_[size_t(kind - 1)]) c->ListFrame = nullptr;
  }
}

// `f` is a reference into frames_, so assigning it fills the slot and later calls return the same
// frame. When the collection or tab is missing the slot stays null and the next call tries again.
TFrameParams* TStoragePanel::frame(int kind) {
  if (kind < pkTS || kind > pkMTS) return nullptr;
  TFrameParams*& f = frames_[size_t(kind - 1)];
  if (f) return f;
  TStorage* storage = ctx_.Storage.get();
  TParams* collection = storage ? storage->Collection(kind) : nullptr;
  QWidget* tab = PageControl1->widget(kind - 1);
  if (!collection || !tab) return nullptr;
  f = new TFrameParams(tab, QString::fromUtf8(ParamKindOf(kind)->FrameClass), *collection, services_);
  tab->layout()->addWidget(f);
  collection->ListFrame = f;
  collection->ShowFrame();
  return f;
}

bool TStoragePanel::hasFrame(int kind) const {
  return kind >= pkTS && kind <= pkMTS && frames_[size_t(kind - 1)] != nullptr;
}

void TStoragePanel::PageControl1Change(int index) {
  frame(pkTS + index);
  if (TStorage* s = ctx_.Storage.get(); s && index >= 0 && index < 6) s->ActivePage = index;
  updateButtons();
}

void TStoragePanel::syncToStorage() {
  const TStorage* s = ctx_.Storage.get();
  // A real page change runs PageControl1Change, which makes the page's frame and writes the same
  // ActivePage back, so the exchange ends after one round.
  if (s && PageControl1->currentIndex() != s->ActivePage) PageControl1->setCurrentIndex(s->ActivePage);
  updateButtons();
}

void TStoragePanel::updateButtons() {
  const TStorage* s = ctx_.Storage.get();
  if (!s) return;
  DefaultName->setEnabled(s->DefaultNameEnabled());
  AddFree->setEnabled(s->AddFreeEnabled());
  ClearSelect->setEnabled(s->ClearSelectEnabled());
  AddSelect->setEnabled(s->AddSelectEnabled());
  AddAll->setEnabled(s->AddAllEnabled());
  DelSelect->setEnabled(s->DelSelectEnabled());
  DelAll->setEnabled(s->DelAllEnabled());
  NameUp->setEnabled(s->NameUpEnabled());
  NameDown->setEnabled(s->NameDownEnabled());
  SetTemplateButton->setEnabled(s->SetTemplateEnabled());
}

void TStoragePanel::addFreeClick() {
  TStorage* s = ctx_.Storage.get();
  if (!s) return;
  // The empty row goes in at the current list frame's marked row.
  auto* f = dynamic_cast<TFrameParams*>(ctx_.CurrentFrame);
  const int next = s->AddFreeClick(f ? f->itemIndex() : -1);
  // CurrentFrame is read again in case the insertion changed it. The mark moves only if the same
  // list is still current and a row number came back; otherwise `f` is compared as an address and
  // not used.
  if (f && next >= 0 && dynamic_cast<TFrameParams*>(ctx_.CurrentFrame) == f) f->setItemIndex(next);
  updateButtons();
}
