/*
 * Connects type tags with small lambdas that allocate the matching port on a given tree node, so
 * the registry can build ports without naming their classes. It then adds format defaults for old
 * firmware, one handler for control-point ports and one for workstations. The order of calls
 * matters: the workstation handler wraps what the registry already holds for its tag, so a handler
 * registered after this function is not picked up.
 */
#include "ports/port_items.h"

#include "ports/port_alarm.h"
#include "ports/port_auto.h"
#include "ports/port_gps.h"
#include "ports/port_ip.h"
#include "ports/port_mek104.h"
#include "ports/port_pairs.h"
#include "ports/port_pu.h"
#include "ports/workstation.h"
#include "shell/models.h"
#include "shell/treeframe.h"

void RegisterPortItems(ItemRegistry& registry, WorkstationFactory workstation, const IniFile* settings) {
  // The lambda holds its own copy of the factory, since it runs long after this function has
  // returned.
  registry.addPort(models::TagPortIP, [workstation](TFrame1& f, TreeNode* node, int) -> TItem* {
    return new TPortIP(f, node, workstation);
  });
  registry.addPort(models::TagPortAlarm,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortAlarm(f, node); });
  // Local ports: two-position ТС, two-channel ТУ, automation, time synchronisation.
  registry.addPort(models::TagPortTS2, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortTS2(f, node); });
  registry.addPort(models::TagPortTU2, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortTU2(f, node); });
  registry.addPort(models::TagPortAuto, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortAuto(f, node); });
  RegisterPortGPS(registry, settings);
  // Upstream ports on a COM board: control point, IEC-104 serial.
  static_assert(TPortPU::GroupTag == models::TagPortPU && TPortMEK104::GroupTag == models::TagPortMEK104);
  // Both classes write their own GroupTag into the saved record, so it has to equal the tag
  // registered here; the assertion stops the build if they drift apart.
  registry.addPort(models::TagPortPU, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortPU(f, node); });
  registry.addPort(models::TagPortMEK104,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortMEK104(f, node); });
  // The cast leaves an item of another class untouched, and the controller type is not used.
  registry.addOldFirmwareDefaults(models::TagPortPU, [](TItem& item, uint8_t) {
    if (auto* pu = dynamic_cast<TPortPU*>(&item)) pu->Formats.ApplyOldFirmware(TPortPU::Kind);
  });

  // Tag 202 is also the Modbus devices': only a workstation takes these defaults.
  const auto* before = registry.oldFirmwareDefaults(TPC::GroupTag);
  // Copied by value before the next registration, which may overwrite the handler the pointer
  // refers to.
  std::function<void(TItem&, uint8_t)> other = before ? *before : nullptr;
  registry.addOldFirmwareDefaults(TPC::GroupTag, [other](TItem& item, uint8_t controllerType) {
    if (auto* pc = dynamic_cast<TPC*>(&item))
      pc->Formats.ApplyOldFirmware(TPC::Kind);
    else if (other)
      other(item, controllerType);
  });
}
