#include "devices/ui/device_frames.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/polling_port_frame.h"
#include "devices/port_modbus.h"
#include "devices/rtu.h"
#include "devices/ui/port_modbus_frame.h"
#include "devices/ui/rtu_frame.h"

namespace {

// A frame class for one item class: nullptr when the item is another.
template <typename Frame, typename Item>
void addFrame(FrameRegistry& frames, const char* frameClass) {
  frames.add(QString::fromLatin1(frameClass), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* i = dynamic_cast<Item*>(&item);
    return i ? new Frame(parent, *i) : nullptr;
  });
}

}  // namespace

void RegisterDeviceFrames(FrameRegistry& frames) {
  addFrame<TPortKPFrame, TPortKP>(frames, "TPortKPFrame");
  addFrame<TKPFrame, TKP>(frames, "TKPFrame");
  // Modbus RTU and TCP ports and devices.
  addFrame<TPortRTUFrame, TPortMODBUS>(frames, "TPortRTUFrame");
  addFrame<TPortRTUTCPFrame, TPortRTUTCP>(frames, "TPortRTUTCPFrame");
  addFrame<TRTUFrame, TRTU>(frames, "TRTUFrame");
  addFrame<TRTUTCPFrame, TRTUTCP>(frames, "TRTUTCPFrame");
}
