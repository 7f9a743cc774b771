#pragma once
// Registers the editor frames of the upstream and local ports.

#include "ports/ui/workstation_frame.h"

#include <QString>
#include <functional>

class ControllerLink;
class FrameRegistry;
class TFrame1;
class QWidget;

// The automation frame's save (save true) or open dialog, starting at a
// folder or a file; returns the chosen path, empty when cancelled.
using ExchangeFileDialog = std::function<QString(QWidget* parent, bool save, const QString& start)>;

struct PortFrameServices {
  PortFrameServices(TFrame1& tree, ControllerLink* link = nullptr, QString exeFolder = {}, SaveDialogRunner saveDialogs = {})
      : tree(tree), link(link), exeFolder(std::move(exeFolder)), saveDialogs(std::move(saveDialogs)) {}

  TFrame1& tree;
  ControllerLink* link;          // "Получить ключ" of the access port; none in tests that need no controller
  QString exeFolder;             // where the export and exchange-file dialogs start (empty: the program's folder)
  SaveDialogRunner saveDialogs;  // Qt's own dialogs when empty
  ExchangeFileDialog exchangeDialog = {};  // the automation frame's dialogs; Qt's own when empty
};

void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services);
