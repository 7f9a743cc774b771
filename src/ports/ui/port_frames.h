#pragma once
// Registers the editor frames of the upstream and local ports.

class ControllerLink;
class FrameRegistry;
class TFrame1;

struct PortFrameServices {
  TFrame1& tree;
  ControllerLink* link = nullptr;  // "Получить ключ" of the access port; none in tests that need no controller
};

void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services);
