#include "model/context.h"

#include "model/item.h"

ModelContext::ModelContext(IBoxDriver* boxDriver, const QString& appTitle)
    : boxes(boxDriver, appTitle), config(image, boxes) {}

ModelContext::~ModelContext() {
  // Items may still look at the context while they are freed.
  CurrentItem = nullptr;
  CurrentFrame = nullptr;
  CurrentBoard = nullptr;
  tree.clear();
}
