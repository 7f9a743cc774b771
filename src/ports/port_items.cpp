#include "ports/port_items.h"

#include "shell/treeframe.h"

void RegisterPortItems(ItemRegistry&) {}
