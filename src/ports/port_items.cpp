#include "ports/port_items.h"

#include "ports/port_alarm.h"
#include "ports/port_ip.h"
#include "shell/models.h"
#include "shell/treeframe.h"

void RegisterPortItems(ItemRegistry& registry, WorkstationFactory workstation) {
  registry.addPort(models::TagPortIP, [workstation](TFrame1& f, TreeNode* node, int) -> TItem* {
    return new TPortIP(f, node, workstation);
  });
  registry.addPort(models::TagPortAlarm,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortAlarm(f, node); });
}
