#include "model/ui/storage_panel.h"

#include "model/context.h"
#include "model/params.h"
#include "model/storage.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TStoragePanel::TStoragePanel(const ListFrameServices& services, QWidget* parent)
    : QWidget(parent), ctx_(services.ctx) {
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
  auto add = [&](const char* name, const char* hint, QStyle::StandardPixmap icon, void (TStorage::*action)()) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(style()->standardIcon(icon));
    b->setAutoRaise(true);
    buttons->addWidget(b);
    if (action)
      connect(b, &QToolButton::clicked, this, [this, action] {
        if (TStorage* s = ctx_.Storage.get()) (s->*action)();
        updateButtons();
      });
    return b;
  };
  DefaultName = add("DefaultName", "Вернуть исходное имя", QStyle::SP_BrowserReload, &TStorage::DefaultNameClick);
  AddFree = add("AddFree", "Добавить пустую строку", QStyle::SP_FileIcon, nullptr);
  ClearSelect = add("ClearSelect", "Очистить выбранные", QStyle::SP_DialogResetButton, &TStorage::ClearSelectClick);
  AddSelect = add("AddSelect", "Добавить выбранные", QStyle::SP_ArrowLeft, &TStorage::AddSelectClick);
  AddAll = add("AddAll", "Добавить все", QStyle::SP_MediaSeekBackward, &TStorage::AddAllClick);
  DelSelect = add("DelSelect", "Удалить выбранные", QStyle::SP_DialogDiscardButton, &TStorage::DelSelectClick);
  DelAll = add("DelAll", "Удалить все", QStyle::SP_TrashIcon, &TStorage::DelAllClick);
  NameUp = add("NameUp", "Сдвинуть вверх", QStyle::SP_ArrowUp, &TStorage::NameUpClick);
  NameDown = add("NameDown", "Сдвинуть вниз", QStyle::SP_ArrowDown, &TStorage::NameDownClick);
  SetTemplateButton = add("SetTemplateButton", "Установить настройки ТИ по шаблону", QStyle::SP_DialogApplyButton,
                          &TStorage::SetTemplateClick);
  buttons->addStretch();
  connect(AddFree, &QToolButton::clicked, this, &TStoragePanel::addFreeClick);
  layout->addWidget(Panel1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  QWidget** tabs[] = {&TabTS, &TabTU, &TabTI, &TabTII, &TabTR, &TabMTS};
  const char* tabNames[] = {"TabTS", "TabTU", "TabTI", "TabTII", "TabTR", "TabMTS"};
  for (int kind = pkTS; kind <= pkMTS; ++kind) {
    QWidget* tab = new QWidget(PageControl1);
    tab->setObjectName(QString::fromLatin1(tabNames[kind - 1]));
    *tabs[kind - 1] = tab;
    auto* tl = new QVBoxLayout(tab);
    tl->setContentsMargins(0, 0, 0, 0);
    TParams* collection = storage ? storage->Collection(kind) : nullptr;
    if (collection) {
      auto* f = new TFrameParams(tab, QString::fromUtf8(ParamKindOf(kind)->FrameClass), *collection, services);
      tl->addWidget(f);
      collection->ListFrame = f;
      frames_[size_t(kind - 1)] = f;
    }
    PageControl1->addTab(tab, ParamKindName(kind));
  }
  layout->addWidget(PageControl1, 1);
  PageControl1->setCurrentIndex(0);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TStoragePanel::PageControl1Change);

  if (storage) {
    storage->ButtonsChanged = [this] { syncToStorage(); };
    for (int kind = pkTS; kind <= pkMTS; ++kind) storage->Collection(kind)->ShowFrame();
  }
  syncToStorage();
}

TStoragePanel::~TStoragePanel() {
  if (TStorage* s = ctx_.Storage.get()) {
    s->ButtonsChanged = nullptr;
    for (int kind = pkTS; kind <= pkMTS; ++kind)
      if (TParams* c = s->Collection(kind); c && c->ListFrame == frames_[size_t(kind - 1)]) c->ListFrame = nullptr;
  }
}

TFrameParams* TStoragePanel::frame(int kind) const {
  return kind >= pkTS && kind <= pkMTS ? frames_[size_t(kind - 1)] : nullptr;
}

void TStoragePanel::PageControl1Change(int index) {
  if (TStorage* s = ctx_.Storage.get(); s && index >= 0 && index < 6) s->ActivePage = index;
  updateButtons();
}

void TStoragePanel::syncToStorage() {
  const TStorage* s = ctx_.Storage.get();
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
  if (f && next >= 0 && dynamic_cast<TFrameParams*>(ctx_.CurrentFrame) == f) f->setItemIndex(next);
  updateButtons();
}
