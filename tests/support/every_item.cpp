/*
 * Fills an application's configuration tree with one named variant's boards, ports, devices and
 * signal lists. Build sets the controller's type and firmware first, then runs the shared part and
 * the port builders that belong to the variant's name. The builders work through Filler, which
 * uses the frame's own menu handlers and the storage panel and then finds the new item as the last
 * child of its parent node. Filler remembers a failed addition in one flag, so a builder can stop
 * early while Build carries on and reports the failure at the end.
 */
#include "support/every_item.h"

#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "devices/io_modules.h"
#include "devices/kp.h"
#include "devices/meters.h"
#include "devices/polling_port.h"
#include "devices/rtu.h"
#include "devices/rtu103.h"
#include "model/params.h"
#include "model/storage.h"
#include "ports/port_alarm.h"
#include "ports/port_auto.h"
#include "ports/port_ip.h"
#include "ports/port_pairs.h"
#include "ports/workstation.h"
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/dido.h"
#include "shell/models.h"
#include "shell/proc.h"

#include <initializer_list>

namespace every_item {

namespace {

// Wraps the tree, its frame and the model context for the builders. Lookups return null quietly,
// while a failed addition also clears the flag that ok() reports.
class Filler {
public:
  explicit Filler(AppContext& app) : app_(app), frame_(app.tree), ctx_(app.model) {
    // The address picker marks the addresses the builder asks for.
    DeviceServices::Of(frame_).PickAddresses = [this](DeviceAddressChoice& choice) {
      // Reads the list that device() fills just before it triggers the menu entry; with an empty
      // list the picker reports that nothing was chosen.
      for (int a : picks_) choice.Click(a);
      return !picks_.empty();
    };
  }

  // The tree positions used here are fixed: the processor is the root's first child, the boards
  // are searched from index 1, and the IP port is the processor's first child.
  TreeNode* root() const { return ctx_.tree.root(); }
  TreeNode* proc() const { return root()->firstChild(); }
  TProc* processor() const { return dynamic_cast<TProc*>(proc()->data()); }
  TParams* boardList(uint16_t mask) const {
    // The mask must match exactly, so a board carrying further bits is passed over; the first
    // match wins.
    for (int i = 1; i < root()->count(); ++i)
      if (auto* b = dynamic_cast<TDiscreteBoard*>(root()->child(i)->data()); b && b->InterfaceMask == mask) return b->List;
    return nullptr;
  }
  TPortIP* ip() const { return dynamic_cast<TPortIP*>(proc()->firstChild()->data()); }
  TPortAlarm* alarm() const {
    for (int i = 0; i < proc()->count(); ++i)
      if (auto* a = dynamic_cast<TPortAlarm*>(proc()->child(i)->data())) return a;
    return nullptr;
  }

  // A port from the port menu with this number, on the next free COM board that suits it.
  template <typename T = TPort>
  T* port(int tag, uint8_t number) {
    // The menu handler returns nothing that is used here, so success is judged by the processor's
    // child count having grown.
    const int before = proc()->count();
    frame_.AddPortClick(tag);
    if (proc()->count() == before) return fail<T>();
    auto* p = dynamic_cast<TPort*>(proc()->lastChild()->data());
    if (!p) return fail<T>();
    // Polling ports take their number through their setter, other ports directly in the field; the
    // caption is refreshed after either.
    if (auto* polling = dynamic_cast<TPollingPort*>(p))
      polling->SetPortNumber(number);
    else
      p->Number = number;
    p->UpdateCaption();
    // A port whose mask is 0 needs no board. Only the two low bits count: a port with mask 1 fits
    // a board with mask 3 but not one with mask 2. Finding no free board leaves the port
    // unattached and does not count as a failure.
    for (int i = 1; p->InterfaceMask && i < root()->count(); ++i)
      if (auto* b = dynamic_cast<TBlock*>(root()->child(i)->data());
          b && (b->InterfaceMask & p->InterfaceMask & 3) && !b->LinkedPort) {
        p->AttachFromCombo(1, b);
        break;
      }
    // A port of another type than the caller asked for stays in the tree but counts as a failure.
    return dynamic_cast<T*>(p) ? dynamic_cast<T*>(p) : fail<T>();
  }

  // Devices from the port's menu: the picker's addresses, or the entry of a module kind.
  template <typename T>
  T* device(TPort* port, int tag = 0, std::initializer_list<int> picked = {1}) {
    // Accepts the null that a failed port() returns, so builders can chain the two calls without a
    // check between them.
    if (!port) return fail<T>();
    // Must be set before the click, because the address picker reads it while the handler runs.
    picks_.assign(picked.begin(), picked.end());
    frame_.SelectNode(port->Node);
    const int before = port->Node->count();
    frame_.AddRTUClick(tag);
    picks_.clear();
    if (port->Node->count() == before) return fail<T>();
    // Only the last child is returned, even when several addresses were picked.
    auto* d = dynamic_cast<T*>(port->Node->lastChild()->data());
    return d ? d : fail<T>();
  }

  // Rows of `source` put into `list` through the storage panel's add button.
  void pick(TParams* list, TParams* source, std::initializer_list<int> rows) {
    if (!list || !source) {
      ok_ = false;
      return;
    }
    // Brings the storage up to date with items added since the last rebuild, before its rows are
    // selected.
    ctx_.Storage->Rebuild();
    // The selected node is the list that receives the rows, so it has to be chosen before the add
    // button is clicked.
    frame_.SelectNode(list->Node);
    // List kinds count from 1 and pages from 0: kind 1 is on page 0.
    ctx_.Storage->ActivePage = list->ListKind - 1;
    for (int r : rows)
      if (TParam* p = source->Row(r)) p->Selected = true;
    ctx_.Storage->AddSelectClick();
    // Clears the marks again, otherwise the next pick from the same source would add these rows
    // too.
    for (int r : rows)
      if (TParam* p = source->Row(r)) p->Selected = false;
  }

  // A missing list or row is ignored and leaves ok() unchanged, so callers rename after the
  // rebuild that produces the rows.
  static void rename(TParams* list, int row, const QString& name) {
    if (list && list->Row(row)) list->Row(row)->Name = name;
  }

  bool ok() const { return ok_; }

private:
  template <typename T>
  T* fail() {
    // Nothing sets the flag back to true, so one failure decides the result of the whole build.
    ok_ = false;
    return nullptr;
  }

  AppContext& app_;
  TFrame1& frame_;
  ModelContext& ctx_;
  std::vector<int> picks_;
  bool ok_ = true;
};

// The boards, the IP port with two workstations and the access port: every variant has them.
void common(Filler& f, bool accessPort) {
  TParams* di = f.boardList(ifDI);
  Filler::rename(di, 0, QStringLiteral("Узел сигнализации.Дверь"));
  Filler::rename(di, 3, QStringLiteral("Узел сигнализации.Ворота"));
  if (di && di->Row(3)) di->Row(3)->Inversion = 4;
  if (TParams* dout = f.boardList(ifDO)) {
    Filler::rename(dout, 1, QStringLiteral("Узел управления.Свет"));
    if (TParam* u = dout->Row(1); u && di && di->Row(0)) {
      u->BlockOn = di->Row(0);
      // The blocking signal is now referred to from another row, so its reference count is raised
      // along with the assignment.
      u->BlockOn->AddRef();
    }
  }
  if (TPortIP* ip = f.ip()) {
    for (int i = 0; i < 2; ++i) {
      auto* pc = f.device<TPC>(ip);
      if (!pc) continue;
      // One workstation has a place name and the other an empty one, so both cases occur.
      pc->Place = i == 0 ? QStringLiteral("Диспетчерская") : QString();
      pc->PcAddress = 0x0A000001 + uint32_t(i);
      f.pick(pc->ListTS, di, {0, 3, 5});
      if (TParams* dout = f.boardList(ifDO)) f.pick(pc->ListTU, dout, {1});
    }
    ip->RebuildLinkList();
  }
  if (accessPort) {
    if (TPortAlarm* a = f.alarm()) {
      a->KeyCount = 2;
      a->Keys[0] = 1;
      // Larger than a 32-bit integer can hold, so the key exercises the wide range of the field.
      a->Keys[1] = 9999999999LL;
      f.pick(a->InputList, di, {1, 2});
      Filler::rename(a->ListTS, 0, QStringLiteral("Порт доступа.Сирена"));
    }
  }
}

// How a station's ТИ row carries its settings: a group of the processor's
// table, values of its own (firmware 1.x), or none.
enum class TiSettings { Group, PerRow, None };

// Adds two devices numbered 1 and 2, of which only the second has a place name. Counts are set
// before Rebuild, and the ТИ row is looked up after it.
void kpPort(Filler& f, uint8_t number, TiSettings ti) {
  auto* port = f.port<TPollingPort>(models::TagPortKP, number);
  for (int i = 0; i < 2; ++i) {
    auto* kp = f.device<TKP>(port);
    if (!kp) return;
    kp->Number = uint8_t(i + 1);
    if (i == 1) kp->Place = QStringLiteral("Подстанция 3");
    kp->SignalCounts = {3, 2, 2, 1, 1, 1};
    kp->UpdateCaption();
    kp->Rebuild();
    Filler::rename(kp->ListTS, 1, QStringLiteral("КП.Выключатель"));
    TParam* row = kp->ListTI ? kp->ListTI->Row(0) : nullptr;
    if (!row || ti == TiSettings::None) continue;
    row->Gain = 2.5f;
    row->Offset = -1;
    if (ti == TiSettings::PerRow) {
      row->AlarmHigh = 100;
      row->AlarmLow = -5;
      row->SporadicPercent = 3;
    } else if (f.processor() && f.processor()->TiGroups.Count()) {
      row->TIGroupName = f.processor()->TiGroups.At(0).Name;
    }
  }
}

void modbusPort(Filler& f, uint8_t number) {
  auto* port = f.port<TPollingPort>(models::TagPortMODBUS, number);
  auto* d = f.device<TRTU>(port, 0, {1, 7});
  if (!d) return;
  // device() returned just the last device, so the port's children from index 1 are walked to give
  // each TRTU among them the same tables.
  for (int i = 1; i < port->Node->count(); ++i) {
    auto* rtu = dynamic_cast<TRTU*>(port->Node->child(i)->data());
    if (!rtu) continue;
    rtu->TS[0] = {2, 0x10, 4};
    rtu->TU[0] = {5, 0x20, 2};
    rtu->TR[0] = {6, 0x30, 1};
    rtu->TI[0] = {0, 3, 0x100, 2};
    rtu->SystemLog.StartAddress = 0x200;
    rtu->SystemLog.RecordCount = 4;
    rtu->SystemLog.EventCount = 2;
    rtu->SystemLog.Codes[0] = 11;
    rtu->SystemLog.Codes[1] = 12;
    // Set before Rebuild, after all the tables have been filled in.
    rtu->RebuildAll = true;
    rtu->Rebuild();
    Filler::rename(rtu->ListTI, 0, QStringLiteral("Счётчик.Ток"));
  }
}

void iec103Port(Filler& f, uint8_t number) {
  auto* port = f.port<TPollingPort>(models::TagPort103, number);
  auto* d = f.device<TRTU103>(port, 0, {3});
  if (!d) return;
  d->Place = QStringLiteral("Ячейка 5");
  d->Tables.TS = {{1, 2}, {1, 3}};
  // The two entries differ only in their last value.
  d->Tables.TI = {{3, 4, 1}, {3, 4, 2}};
  d->Tables.TU = {{5, 6}};
  d->Rebuild();
  Filler::rename(d->TSList, 0, QStringLiteral("Защита.Пуск"));
}

void orbaPort(Filler& f, uint8_t number) {
  auto* port = f.port<TPollingPort>(models::TagPortOrba, number);
  auto* tav = f.device<TTAV24>(port, models::TagTAV24);
  if (tav) {
    tav->TSMode = TTAV24::DoublePoint;
    tav->Rebuild();
    Filler::rename(tav->TSList, 2, QStringLiteral("Модуль.Вход 3"));
  }
  if (auto* lur = f.device<TSwitchingModule>(port, models::TagLUR12)) {
    lur->ModuleMode = TSwitchingModule::OutputMode;
    lur->Rebuild();
    // Uses signals of the module added above, which must already be rebuilt in its double-point
    // mode; without that module the output list is left empty.
    if (tav) f.pick(lur->OutputsList, tav->TSList, {0, 5});
  }
  if (auto* nek = f.device<TSwitchingModule>(port, models::TagNEK24)) {
    nek->ModuleMode = 1;
    nek->Rebuild();
  }
}

void meterPort(Filler& f, int tag, uint8_t number) {
  auto* port = f.port<TPollingPort>(tag, number);
  auto* m = f.device<TMeter>(port);
  if (!m) return;
  // Bits 3 and 4 are not ticked here, so the selection has a gap. The ticks come before the
  // rebuild.
  for (int bit : {0, 1, 2, 5}) m->SetTicked(bit, true);
  m->Place = QStringLiteral("Ввод 1");
  m->Rebuild();
}

void pairPort(Filler& f, int tag, uint8_t number, TParams* source) {
  auto* p = f.port<TPortPairs>(tag, number);
  if (!p || !source) return;
  p->PairCount = 2;
  p->Rebuild();
  // Bounded by the records that exist after the rebuild as well as by the pair count. For the same
  // side, pair 1 takes the source row two further on than pair 0.
  for (int r = 0; r < 2 && r < int(p->Records.size()); ++r) {
    p->Records[size_t(r)]->Name = QStringLiteral("Пара %1").arg(r + 1);
    for (int side : {SideOff, SideOn})
      if (TParam* s = source->Row(2 * r + side)) {
        s->AddRef();
        p->Records[size_t(r)]->SetSignal(side, s);
      }
  }
  // Rebuilds again now that the records have names and signals; the rename below has to follow it.
  p->Rebuild();
  // An edited signal name: its part behind the port's prefix is the user's.
  Filler::rename(p->SignalList, 1, QStringLiteral("%1_Порт.Положение").arg(number));
}

void autoPort(Filler& f, uint8_t number) {
  auto* p = f.port<TPortAuto>(models::TagPortAuto, number);
  if (!p) return;
  p->AutoEnabled = 1;
  AutomationOutputs out;
  out.TS = {QStringLiteral("Авария"), QStringLiteral("Норма")};
  out.TU = {QStringLiteral("Пуск")};
  // The flags accompany the two lists filled above and are set before the import.
  out.HasTS = out.HasTU = true;
  p->ImportOutputs(out);
}

void tiGroups(Filler& f) {
  TProc* p = f.processor();
  if (!p) return;
  TiGroup g;
  g.Name = QStringLiteral("Напряжение");
  g.AbsAperture = 0.5f;
  g.RelAperture = 2;
  g.UpperThreshold = 250;
  g.LowerThreshold = 180;
  p->TiGroups.Append(g);
  // The same object is reused, so the second group keeps the apertures 0.5 and 2 and changes only
  // its name and thresholds.
  g.Name = QStringLiteral("Ток");
  g.UpperThreshold = 600;
  g.LowerThreshold = 0;
  p->TiGroups.Append(g);
}

}  // namespace

// Built once on first use and kept until the program ends, so the pointers Find returns stay
// valid.
const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v{
      {"18", 18, 2, 5}, {"18_local", 18, 2, 5}, {"18_fw1", 18, 1, 0}, {"21_fw1", 21, 1, 3}, {"25", 25, 2, 5},
  };
  return v;
}

const Variant* Find(const QString& name) {
  for (const Variant& v : Variants())
    if (name == QLatin1String(v.Name)) return &v;
  return nullptr;
}

bool Build(AppContext& app, const Variant& v) {
  TController* c = app.tree.Controller();
  if (!c) return false;
  c->SetControllerType(uint8_t(v.Type));
  c->LoadModelIdentity();
  c->ApplyModel();
  // Type, model and version are applied before any item is added, since the items are built on the
  // boards and ports found in the tree.
  c->ApplyVersion(v.Major, v.Minor);
  Filler f(app);
  const QString name = QLatin1String(v.Name);
  const bool oldLayout = v.Major < 2;
  // Groups are added for firmware 2 and later only; the 1.x variants pass PerRow to kpPort
  // instead.
  if (!oldLayout) tiGroups(f);
  common(f, v.Type != 25);
  // The name decides, not the type: "18" and "18_local" share type 18 and firmware 2.5 but get
  // different ports. Port numbers start at 2 in each branch.
  if (name == QLatin1String("18")) {
    f.port(models::TagPortPU, 2);
    kpPort(f, 3, TiSettings::Group);
    modbusPort(f, 4);
    iec103Port(f, 5);
    orbaPort(f, 6);
    meterPort(f, models::TagPortCC301, 7);
    meterPort(f, models::TagPortCE303, 8);
  } else if (name == QLatin1String("18_local")) {
    autoPort(f, 2);
    f.port(models::TagPortGPS, 3);
    if (auto* tcp = f.port<TPollingPort>(models::TagPortRTUTCP, 4))
      if (auto* d = f.device<TRTU>(tcp)) {
        d->TS[0] = {1, 0, 3};
        d->RebuildAll = true;
        d->Rebuild();
      }
    pairPort(f, models::TagPortTS2, 5, f.boardList(ifDI));
    pairPort(f, models::TagPortTU2, 6, f.boardList(ifDO));
    meterPort(f, models::TagPortCE318, 7);
    kpPort(f, 8, TiSettings::Group);
  } else if (name == QLatin1String("18_fw1")) {
    f.port(models::TagPortMEK104, 2);
    f.port(models::TagPortPU, 3);
    // A file keeps no firmware version: Open reads these per-row ТИ values
    // at the type's current one, and the user's "Применить версию" of 1.x
    // brings them back.
    kpPort(f, 4, TiSettings::PerRow);
    modbusPort(f, 5);
    orbaPort(f, 6);
    iec103Port(f, 7);
  } else if (name == QLatin1String("21_fw1")) {
    kpPort(f, 2, TiSettings::PerRow);
    iec103Port(f, 3);
    orbaPort(f, 4);
    meterPort(f, models::TagPortCC301, 5);
  } else if (name == QLatin1String("25")) {
    f.port(models::TagPortPU, 2);
    pairPort(f, models::TagPortTS2, 3, f.boardList(ifDI));
    f.port(models::TagPortGPS, 4);
    meterPort(f, models::TagPortCE318, 5);
    kpPort(f, 6, TiSettings::Group);
    modbusPort(f, 7);
  }
  // Picks rebuild the storage only before they add rows, so this last rebuild takes in whatever
  // was added or renamed since.
  app.model.Storage->Rebuild();
  return f.ok();
}

}  // namespace every_item
