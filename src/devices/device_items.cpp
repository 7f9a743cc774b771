#include "devices/device_items.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/port103.h"
#include "shell/models.h"
#include "shell/treeframe.h"

void RegisterDeviceItems(ItemRegistry& registry) {
  registry.addPort(models::TagPortKP, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPortKP(f, node); });
  registry.addOldFirmwareDefaults(models::TagKP, [](TItem& item, uint8_t controllerType) {
    if (auto* kp = dynamic_cast<TKP*>(&item); kp && controllerType == models::Type18) kp->ApplyOldFirmware();
  });
  // IEC 60870-5-103
  registry.addPort(models::TagPort103, [](TFrame1& f, TreeNode* node, int) -> TItem* { return new TPort103(f, node); });
}
