#pragma once
// Registers the editor frames of the upstream and local ports.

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
  TFrame1& tree;
  ControllerLink* link = nullptr;  // "Получить ключ" of the access port; none in tests that need no controller
  // Local ports: the exchange-file dialogs (empty: Qt's own) and the folder
  // they first start in (empty: the program's folder).
  ExchangeFileDialog exchangeDialog = {};
  QString programFolder = {};
};

void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services);
