#include "ports/port_items.h"

#include "ports/port_alarm.h"
#include "ports/port_auto.h"
#include "ports/port_gps.h"
#include "ports/port_ip.h"
#include "ports/port_pairs.h"
#include "shell/models.h"
#include "shell/treeframe.h"

void RegisterPortItems(ItemRegistry& registry, WorkstationFactory workstation) {
  registry.addPort(models::TagPortIP, [workstation](TFrame1& f, TreeNode* node, int) -> TItem* {
    return new TPortIP(f, node, workstation);
  });
  registry.addPort(models::TagPortAlarm,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortAlarm(f, node); });
  // Local ports: two-position ТС, two-channel ТУ, automation, time synchronisation.
  registry.addPort(models::TagPortTS2, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortTS2(f, node); });
  registry.addPort(models::TagPortTU2, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortTU2(f, node); });
  registry.addPort(models::TagPortAuto, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortAuto(f, node); });
  RegisterPortGPS(registry, nullptr);
}
