#include "ports/ui/port_frames.h"

#include "model/ui/editor_frame.h"
#include "ports/port_alarm.h"
#include "ports/port_ip.h"
#include "ports/ui/port_alarm_frame.h"
#include "ports/ui/port_ip_frame.h"
#include "ports/ui/workstation_frame.h"
#include "ports/workstation.h"

void RegisterPortFrames(FrameRegistry& frames, const PortFrameServices& services) {
  frames.add(QStringLiteral("TPortIPFrame"), [](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortIP*>(&item);
    return p ? new TPortIPFrame(parent, *p) : nullptr;
  });
  frames.add(QStringLiteral("TPortAlarmFrame"), [link = services.link](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPortAlarm*>(&item);
    return p ? new TPortAlarmFrame(parent, *p, link) : nullptr;
  });
  frames.add(QStringLiteral("TPCFrame"), [services](QWidget* parent, TItem& item) -> TEditorFrame* {
    auto* p = dynamic_cast<TPC*>(&item);
    return p ? new TPCFrame(parent, *p, services.exeFolder, services.saveDialogs) : nullptr;
  });
}
