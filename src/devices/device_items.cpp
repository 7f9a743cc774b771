/*
 * Fills the item registry with one factory per polling-port tag, plus a hook that adjusts control
 * points for old firmware. Each factory builds its port for the given frame and tree node and
 * ignores the last argument.
 */
#include "devices/device_items.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/port_meters.h"
#include "devices/port_orba.h"
#include "devices/port_modbus.h"
#include "devices/port103.h"
#include "shell/models.h"
#include "shell/treeframe.h"

void RegisterDeviceItems(ItemRegistry& registry) {
  // The new port is handed back as a raw pointer; nothing is kept or freed here.
  registry.addPort(models::TagPortKP, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortKP(f, node); });
  // The hook receives a plain TItem, so the cast checks that it really is a TKP; another class, or
  // a controller type other than Type18, leaves the item untouched.
  registry.addOldFirmwareDefaults(models::TagKP, [](TItem& item, uint8_t controllerType) {
    if (auto* kp = dynamic_cast<TKP*>(&item); kp && controllerType == models::Type18) kp->ApplyOldFirmware();
  });
  // Meter ports and the I/O-module port.
  registry.addPort(models::TagPortCC301, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortCC301(f, node); });
  registry.addPort(models::TagPortCE303, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortCE303(f, node); });
  registry.addPort(models::TagPortCE318, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortCE318(f, node); });
  registry.addPort(models::TagPortOrba, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortOrba(f, node); });
  // Modbus RTU and TCP ports. Their devices take no firmware-1.x defaults, so
  // the hook of tag 202 stays the workstation's.
  registry.addPort(models::TagPortMODBUS,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortMODBUS(f, node); });
  registry.addPort(models::TagPortRTUTCP,
                   [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortRTUTCP(f, node); });
  // IEC 60870-5-103
  registry.addPort(models::TagPort103, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPort103(f, node); });
}
