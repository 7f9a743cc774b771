/*
 * Ties frame names to factories that build the matching editor for a port. Each factory receives
 * the parent widget and an item, casts the item to the port type its frame edits, and returns a
 * new frame, or null when the type does not match. Settings such as the start folder and the
 * dialog runners travel from the services object through the lambda captures into the frame
 * constructors.
 */
#include "ports/ui/port_frames.h"

#include "model/ui/editor_frame.h"
#include "ports/port_alarm.h"
#include "ports/port_ip.h"
#include "ports/port_auto.h"
#include "ports/port_gps.h"
#include "ports/port_mek104.h"
#include "ports/port_pairs.h"
#include "ports/port_pu.h"
#include "ports/ui/port_alarm_frame.h"
#include "ports/ui/port_auto_frame.h"
#include "ports/ui/port_gps_frame.h"
#include "ports/ui/port_ip_frame.h"
#include "ports/ui/port_mek104_frame.h"
#include "ports/ui/port_pairs_frame.h"
#include "ports/ui/port_pu_frame.h"
#include "ports/ui/workstation_frame.h"
#include "ports/workstation.h"

// The factories may run long after this call returns, so they capture by value and keep no
// reference to the services parameter itself.
void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services) {
  frames.add(QStringLiteral("TPortIPFrame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortIP*>(&item);
    return p ? new TPortIPFrame(parent, *p) : nullptr;
  });
  // Copies just the link pointer. The frame receives the same pointer, so the link must outlive
  // the frames that use it.
  frames.add(QStringLiteral("TPortAlarmFrame"), [link = services.link](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortAlarm*>(&item);
    return p ? new TPortAlarmFrame(parent, *p, link) : nullptr;
  });
  // Local ports.
  frames.add(QStringLiteral("TTS2Frame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortTS2*>(&item);
    return p ? new TTS2Frame(parent, *p) : nullptr;
  });
  frames.add(QStringLiteral("TTU2Frame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortTU2*>(&item);
    return p ? new TTU2Frame(parent, *p) : nullptr;
  });
  // Takes the whole services object because TAutoFrame picks both the exchange dialog and the
  // start folder from it.
  frames.add(QStringLiteral("TAutoFrame"), [services](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortAuto*>(&item);
    return p ? new TAutoFrame(parent, *p, services) : nullptr;
  });
  frames.add(QStringLiteral("TGPSFrame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortGPS*>(&item);
    return p ? new TGPSFrame(parent, *p) : nullptr;
  });
  frames.add(QStringLiteral("TPCFrame"), [services](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPC*>(&item);
    return p ? new TPCFrame(parent, *p, services.exeFolder, services.saveDialogs) : nullptr;
  });
  // Upstream ports on a COM board.
  frames.add(QStringLiteral("TPUFrame"), [services](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortPU*>(&item);
    return p ? new TPUFrame(parent, *p, services.exeFolder, services.saveDialogs) : nullptr;
  });
  frames.add(QStringLiteral("TMEK104Frame"), [services](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortMEK104*>(&item);
    return p ? new TMEK104Frame(parent, *p, services.exeFolder, services.saveDialogs) : nullptr;
  });
}
