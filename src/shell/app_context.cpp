/*
 * Builds the shared objects in declaration order and closes the controller link before any of them
 * is destroyed.
 */
#include "shell/app_context.h"


AppContext::AppContext(IBoxDriver* boxDriver, QString exeFolder)
    : ExeFolder(std::move(exeFolder)),
      model(boxDriver),
      tree(model, registry),
      configRoot(tree),
      link(model.boxes),
      settings(ExeFolder + QStringLiteral("Velto.ini")) {}

AppContext::~AppContext() { link.CloseControllerLink(); }
