#include "devices/ui/device_frames.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/polling_port_frame.h"
#include "devices/device_services.h"
#include "devices/port103.h"
#include "devices/rtu103.h"
#include "devices/ui/rtu103_frame.h"

#include <memory>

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
  // IEC 60870-5-103: the device frames of the registry share one run state.
  addFrame<TPort103Frame, TPort103>(frames, "TPort103Frame");
  frames.add(QStringLiteral("TRTU103Frame"),
             [run = std::make_shared<Rtu103FrameRun>()](QWidget* parent, TItem& item) -> TEditorFrame* {
               auto* d = dynamic_cast<TRTU103*>(&item);
               if (!d) return nullptr;
               if (TPollingPort* port = d->Port()) run->Tables.ProgramFolder = DeviceServices::Of(port->treeFrame()).ProgramFolder;
               return new TRTU103Frame(parent, *d, run);
             });
}
