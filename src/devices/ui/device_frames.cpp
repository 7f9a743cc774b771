#include "devices/ui/device_frames.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/meter_frames.h"
#include "devices/ui/module_frames.h"
#include "devices/ui/polling_port_frame.h"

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
  // Meters and I/O modules with their ports.
  addFrame<TPortCC301Frame, TPortCC301>(frames, "TPortCC301Frame");
  addFrame<TPortCE303Frame, TPortCE303>(frames, "TPortCE303Frame");
  addFrame<TPortCE318Frame, TPortCE318>(frames, "TPortCE318Frame");
  addFrame<TCC301Frame, TCC301>(frames, "TCC301Frame");
  addFrame<TCE303Frame, TCE303>(frames, "TCE303Frame");
  addFrame<TCE318Frame, TCE318>(frames, "TCE318Frame");
  addFrame<TPortOrbaFrame, TPortOrba>(frames, "TPortOrbaFrame");
  addFrame<TTAV24Frame, TTAV24>(frames, "TTAV24Frame");
  addFrame<TLUR12Frame, TLUR12>(frames, "TLUR12Frame");
  addFrame<TNEK24Frame, TNEK24>(frames, "TNEK24Frame");
}
