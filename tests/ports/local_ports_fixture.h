#pragma once
// The local ports in the headless tree: adding them from the port menu,
// the discrete boards' lists as link sources, and crafted groups.

#include "model/records_bytes.h"
#include "ports/port_auto.h"
#include "ports/port_gps.h"
#include "ports/port_pairs.h"
#include "ports_fixture.h"

#include <functional>

class LocalPortsTest : public PortsTest {
protected:
  // The port the menu entry of tag adds, or nullptr.
  template <typename T>
  T* add(int tag) {
    const int before = proc()->count();
    frame.AddPortClick(tag);
    return proc()->count() > before ? dynamic_cast<T*>(proc()->lastChild()->data()) : nullptr;
  }
  TParams* doList() {
    for (int i = 1; i < root()->count(); ++i)
      if (root()->child(i)->data()->InterfaceMask == ifDO) return dynamic_cast<TParams*>(root()->child(i)->child(0)->data());
    return nullptr;
  }
  bool menuEnabled(int tag) {
    for (const PortMenuEntry& e : frame.PortMenu())
      if (e.tag == tag) return e.enabled;
    return false;
  }
  // Marks one storage signal as the last selected of the tab of its kind.
  void selectInStorage(int kind, TParam* p) {
    TParams* c = storage(kind);
    for (int i = 0; i < c->Count; ++i)
      if (c->Row(i)) c->Row(i)->Selected = c->Row(i) == p;
    ctx.Storage->ActivePage = kind - 1;
  }
  Bytes save(TItem& item) {
    ctx.config.StartWrite(0, 1 << 20);
    item.SaveConfig();
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
  // Loads a group of `tag` and record version `version` holding what `fill` writes into the item.
  void loadCrafted(TItem& item, uint16_t tag, const std::function<void(TConfig&)>& fill, uint8_t version = 1) {
    TConfig& c = ctx.config;
    c.StartWrite(0, 1 << 20);
    const int start = c.BeginItem(tag, version);
    fill(c);
    c.EndGroup(start);
    const int end = c.Pos;
    c.StartRead(TConfig::HeaderSize, end);
    c.GroupStart = 0;  // the controller's loader marks the group's header
    item.LoadConfig();
  }
  void loadBytes(TItem& item, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), ctx.image.data());
    ctx.config.StartRead(TConfig::HeaderSize, int(bytes.size()));
    item.LoadConfig();
  }
};

