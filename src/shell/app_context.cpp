/*
 * Builds the shared objects of one configurator, then fills the item registry and creates the
 * tree, in that order.
 */
#include "shell/app_context.h"

#include "devices/device_items.h"
#include "ports/port_items.h"
#include "ports/workstation.h"

// Members initialise in declaration order, so ExeFolder is ready when settings reads it; the
// parameter has been moved from by then.
AppContext::AppContext(IBoxDriver* boxDriver, QString exeFolder)
    : ExeFolder(std::move(exeFolder)),
      model(boxDriver),
      tree(model, registry),
      configRoot(tree),
      link(model.boxes),
      settings(ExeFolder + QStringLiteral("Velto.ini")) {}

AppContext::~AppContext() { link.CloseControllerLink(); }

void InitApp(AppContext& app) {
  RegisterShellItems(app.registry);
  RegisterPortItems(app.registry, WorkstationItems(), &app.settings);
  RegisterDeviceItems(app.registry);
  app.tree.CreateTree();
}
