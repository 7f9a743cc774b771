/*
 * Fills the item registry from the shell, the ports and the devices, and only then creates the
 * tree.
 */
#include "app/app_items.h"

#include "devices/device_items.h"
#include "ports/port_items.h"
#include "ports/workstation.h"
#include "shell/app_context.h"

void InitApp(AppContext& app) {
  RegisterShellItems(app.registry);
  RegisterPortItems(app.registry, WorkstationItems(), &app.settings);
  RegisterDeviceItems(app.registry);
  app.tree.CreateTree();
}
