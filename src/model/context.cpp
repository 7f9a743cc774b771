#include "model/context.h"

#include "model/item.h"
#include "model/storage.h"

ModelContext::ModelContext(IBoxDriver* boxDriver, const QString& appTitle)
    : boxes(boxDriver, appTitle), config(image, boxes) {
  Storage = std::make_unique<TStorage>(*this);
}

ModelContext::~ModelContext() {
  // Items may still look at the context while they are freed.
  CurrentItem = nullptr;
  CurrentFrame = nullptr;
  CurrentBoard = nullptr;
  // Lists tell the storage when they go, so it must outlive the tree's items.
  tree.clear();
  Storage.reset();
}
