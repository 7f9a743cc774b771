#pragma once
// Registers the editor frames of the upstream and local ports.

#include "ports/ui/workstation_frame.h"

#include <QString>

class ControllerLink;
class FrameRegistry;
class TFrame1;

struct PortFrameServices {
  PortFrameServices(TFrame1& tree, ControllerLink* link = nullptr, QString exeFolder = {}, SaveDialogRunner saveDialogs = {})
      : tree(tree), link(link), exeFolder(std::move(exeFolder)), saveDialogs(std::move(saveDialogs)) {}

  TFrame1& tree;
  ControllerLink* link;          // "Получить ключ" of the access port; none in tests that need no controller
  QString exeFolder;             // where the export dialogs start
  SaveDialogRunner saveDialogs;  // Qt's own dialogs when empty
};

void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services);
