/*
 * Fills the registry with factories that turn a model item into its editor frame. Each factory is
 * stored under a frame class name and tries a dynamic_cast to the one item class it serves, so a
 * mismatched item yields nullptr instead of a frame on the wrong data. The two addFrame templates
 * differ in whether the frame constructor also takes a kind, which lets one frame class serve
 * several item classes.
 */
#include "devices/ui/device_frames.h"

#include "devices/kp.h"
#include "devices/port_kp.h"
#include "devices/ui/kp_frame.h"
#include "devices/ui/meter_frames.h"
#include "devices/ui/module_frames.h"
#include "devices/ui/polling_port_frame.h"
#include "devices/port_modbus.h"
#include "devices/rtu.h"
#include "devices/ui/port_modbus_frame.h"
#include "devices/ui/rtu_frame.h"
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

// The same for a frame class serving several items, told apart by its kind.
template <typename Frame, typename Item, typename Kind>
void addFrame(FrameRegistry& frames, const Kind& kind) {
  // kind is captured by reference, so it must live as long as the factory does. The kinds passed
  // below are static members of the frame classes; a temporary would leave a dangling reference.
  frames.add(QString::fromLatin1(kind.FrameClass), [&kind](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* i = dynamic_cast<Item*>(&item);
    return i ? new Frame(parent, *i, kind) : nullptr;
  });
}

}  // namespace

void RegisterDeviceFrames(FrameRegistry& frames) {
  addFrame<TPortKPFrame, TPortKP>(frames, "TPortKPFrame");
  addFrame<TKPFrame, TKP>(frames, "TKPFrame");
  // Meters and I/O modules with their ports.
  addFrame<TPortMeterFrame, TPortCC301>(frames, TPortMeterFrame::CC301);
  addFrame<TPortMeterFrame, TPortCE303>(frames, TPortMeterFrame::CE303);
  addFrame<TPortMeterFrame, TPortCE318>(frames, TPortMeterFrame::CE318);
  addFrame<TMeterFrame, TCC301>(frames, TMeterFrame::CC301);
  addFrame<TMeterFrame, TCE303>(frames, TMeterFrame::CE303);
  addFrame<TMeterFrame, TCE318>(frames, TMeterFrame::CE318);
  addFrame<TPortOrbaFrame, TPortOrba>(frames, "TPortOrbaFrame");
  addFrame<TTAV24Frame, TTAV24>(frames, "TTAV24Frame");
  addFrame<TLUR12Frame, TLUR12>(frames, "TLUR12Frame");
  addFrame<TNEK24Frame, TNEK24>(frames, "TNEK24Frame");
  // Modbus RTU and TCP ports and devices.
  addFrame<TPortRTUFrame, TPortMODBUS>(frames, "TPortRTUFrame");
  addFrame<TPortRTUTCPFrame, TPortRTUTCP>(frames, "TPortRTUTCPFrame");
  addFrame<TRTUFrame, TRTU>(frames, "TRTUFrame");
  addFrame<TRTUTCPFrame, TRTUTCP>(frames, "TRTUTCPFrame");
  // IEC 60870-5-103: the device frames of the registry share one run state.
  addFrame<TPort103Frame, TPort103>(frames, "TPort103Frame");
  // make_shared runs once, at registration, not per frame; copying the lambda copies the pointer
  // and not the state behind it.
  frames.add(QStringLiteral("TRTU103Frame"),
             [run = std::make_shared<Rtu103FrameRun>()](QWidget* parent, TItem& item) -> TEditorFrame* {
               auto* d = dynamic_cast<TRTU103*>(&item);
               if (!d) return nullptr;
               // The folder is set before the frame is constructed, and again at each creation. A
               // device without a port leaves the folder of the previous creation in place.
               if (TPollingPort* port = d->Port()) run->Tables.ProgramFolder = DeviceServices::Of(port->treeFrame()).ProgramFolder;
               return new TRTU103Frame(parent, *d, run);
             });
}
