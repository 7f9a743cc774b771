#pragma once
// Configurations that hold every item kind the program builds, saved as the
// program saves them: every board, port, device, module, meter and
// workstation, and lists of every kind (own and reference rows), for each
// controller type and for the older firmware (its list frames and layout).
// The program folder holds the sample device libraries.

#include "app/app_items.h"
#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "devices/io_modules.h"
#include "devices/kp.h"
#include "devices/meters.h"
#include "devices/polling_port.h"
#include "devices/rtu.h"
#include "devices/rtu103.h"
#include "model/image.h"
#include "model/params.h"
#include "model/storage.h"
#include "ports/port_auto.h"
#include "ports/port_pairs.h"
#include "shell/proc.h"
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/models.h"
#include "support/recording_boxes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <vector>

namespace everyitem {

struct Variant {
  const char* name;
  uint8_t type;
  int major = 0;  // 0: the type's own identity; else the version set after opening
  int minor = 0;
};

// Type 18 at its newest firmware; type 18 at 1.26, the only one with the
// IEC-104 serial port; type 21 (firmware 1.3, older lists and layout); type
// 25, and type 25 at firmware 1.x (older list frames, current layout).
inline const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {"18", models::Type18}, {"18_fw1.26", models::Type18, 1, 26}, {"21", models::Type21},
      {"25", models::Type25}, {"25_fw1.5", models::Type25, 1, 5},
  };
  return v;
}

// The test's name in gtest's output.
inline void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

inline QDateTime FixedClock() { return QDateTime(QDate(2025, 3, 14), QTime(15, 9, 26)); }

// A program folder with copies of the sample device libraries.
struct Libraries {
  Libraries() {
    for (const char* name : {"MODBUS", "IEC_103"}) {
      QDir(dir.path()).mkpath(QString::fromLatin1(name));
      const QDir source(QStringLiteral(VELTO_TEST_DATA "/") + QString::fromLatin1(name));
      for (const QString& f : source.entryList({QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(source.filePath(f), folder() + QString::fromLatin1(name) + QLatin1Char('/') + f);
    }
  }
  QString folder() const { return dir.path() + QLatin1Char('/'); }
  QTemporaryDir dir;
};

// Picks these addresses with these library types in the device address picker.
inline void PickWith(TFrame1& tree, std::vector<std::pair<int, QString>> picks) {
  DeviceServices::Of(tree).PickAddresses = [picks](DeviceAddressChoice& choice) {
    for (const auto& [address, type] : picks) {
      choice.ChosenType = type;
      choice.Click(address);
    }
    return true;
  };
}

// Opens an image the way Open does; a version given is set first, as the
// controller's identification sets it, and the lists are read in its layout.
inline bool Load(AppContext& app, const QByteArray& bytes, const Variant& v) {
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(app.model.image.data()));
  TController* c = app.tree.Controller();
  app.configRoot.UseModelIdentity = v.major == 0;
  if (v.major) {
    c->SetControllerType(v.type);
    c->ApplyVersion(v.major, v.minor);
  }
  if (!ParseImage(app.model, app.configRoot, int(bytes.size()), QStringLiteral("every.cfg"))) return false;
  if (!v.major) c->LoadModelIdentity();
  c->ApplyModel();
  return true;
}

// The image as Save builds it, or an empty array when the build stopped.
inline QByteArray Save(AppContext& app) {
  if (!BuildImage(app.model, app.configRoot, QStringLiteral("every.cfg"), &FixedClock) || app.model.SaveAborted)
    return {};
  return QByteArray(reinterpret_cast<const char*>(app.model.image.data()), app.model.ConfigImageSize);
}

inline void Select(AppContext& app, TItem* item) { app.tree.SelectNode(item->Node); }

// Every port the variant allows, each with devices of every kind it polls
// and lists that hold rows; reference lists hold every storage signal.
inline void Fill(AppContext& app, const Variant& v) {
  TFrame1& tree = app.tree;
  TController* c = tree.Controller();
  c->SetControllerType(v.type);
  c->LoadModelIdentity();
  if (v.major) c->ApplyVersion(v.major, v.minor);
  c->ApplyModel();
  const PortTypeSet allowed = c->AllowedPorts;
  // Every port a number of its own, as the save requires.
  int number = 2;
  auto add = [&](int tag) -> TPort* {
    if (!allowed.test(size_t(tag))) return nullptr;
    tree.AddPortClick(tag);
    auto* port = dynamic_cast<TPort*>(app.model.CurrentItem);
    if (!port || port->TypeId != tag) return nullptr;
    if (auto* polling = dynamic_cast<TPollingPort*>(port))
      polling->SetPortNumber(uint8_t(number++));
    else {
      port->Number = uint8_t(number++);
      port->UpdateCaption();
    }
    // On the next free COM board that suits it, while there is one.
    TreeNode* root = tree.ctx().tree.root();
    for (int i = 1; (port->InterfaceMask & (ifRS232 | ifRS485)) && i < root->count(); ++i)
      if (auto* b = dynamic_cast<TBlock*>(root->child(i)->data());
          b && (b->InterfaceMask & port->InterfaceMask & (ifRS232 | ifRS485)) && !b->LinkedPort) {
        port->AttachFromCombo(1, b);
        break;
      }
    return port;
  };
  auto device = [&](TPort* port, int tag) {
    if (!port) return;
    Select(app, port);
    tree.AddRTUClick(tag);
  };

  // A sporadic ТИ group in the processor's table.
  auto* proc = dynamic_cast<TProc*>(tree.ctx().tree.root()->firstChild()->data());
  if (proc) proc->TiGroups.Append({0.5f, 2, 100, -100, QStringLiteral("Группа 1")});

  // Workstations: one with a place, one without.
  TItem* ip = tree.ctx().tree.root()->firstChild()->firstChild()->data();
  device(dynamic_cast<TPort*>(ip), 0);
  device(dynamic_cast<TPort*>(ip), 0);

  for (int tag : {101, 119}) add(tag);
  if (TPort* kp = add(models::TagPortKP)) {
    device(kp, 0);
    device(kp, 0);
    device(kp, 0);
    TreeNode* n = kp->Node;
    int s = 0;
    for (int i = 0; i < n->count(); ++i)
      if (auto* st = dynamic_cast<TKP*>(n->child(i)->data())) {
        st->Number = uint8_t(1 + s);
        // IEC 870-5-101 with every list; "Мирвен" and "Карлет" with group types.
        st->Protocol = uint8_t(s == 0 ? TKP::Iec101 : s == 1 ? TKP::Mirven : TKP::Karlet);
        for (auto& count : st->SignalCounts) count = 3;
        st->TIGroupTypeTable[1] = 1;
        st->TIGroupTypeTable[2] = 4;
        st->Rebuild();
        ++s;
      }
  }
  {
    PickWith(tree, {{1, QStringLiteral("ПЛК-М")}, {2, QString()}});
    TPort* modbus = add(models::TagPortMODBUS);
    device(modbus, 0);
    if (modbus)
      for (int i = 0; i < modbus->Node->count(); ++i)
        if (auto* d = dynamic_cast<TRTU*>(modbus->Node->child(i)->data())) {
          d->SystemLog.EventCount = 2;
          d->SystemLog.Codes[0] = 7;
          d->SystemLog.Codes[1] = 3;
          d->AlarmLog.EventCount = 1;
          d->AlarmLog.Codes[0] = 1;
          d->Rebuild();
        }
  }
  if (TPort* tcp = add(models::TagPortRTUTCP)) device(tcp, 0);
  {
    PickWith(tree, {{1, QStringLiteral("REL1")}, {5, QString()}});
    device(add(models::TagPort103), 0);
  }
  for (int tag : {models::TagPortCC301, models::TagPortCE303, models::TagPortCE318})
    if (TPort* port = add(tag)) {
      device(port, 0);
      for (int i = 0; i < port->Node->count(); ++i)
        if (auto* m = dynamic_cast<TMeter*>(port->Node->child(i)->data())) {
          m->ParamSet.fill(0xFF);
          m->Rebuild();
        }
    }
  if (TPort* orba = add(models::TagPortOrba)) {
    for (int tag : {models::TagTAV24, models::TagLUR12, models::TagNEK24}) device(orba, tag);
    for (int i = 0; i < orba->Node->count(); ++i)
      if (auto* m = dynamic_cast<TSwitchingModule*>(orba->Node->child(i)->data())) {
        // A ЛУР-12 with its outputs list (mode 3).
        if (m->TypeId == models::TagLUR12) {
          m->ModuleMode = TSwitchingModule::OutputMode;
          m->Rebuild();
        }
      }
  }
  for (int tag : {models::TagPortAuto, models::TagPortGPS, models::TagPortTS2, models::TagPortTU2})
    if (TPort* port = add(tag)) {
      if (auto* pairs = dynamic_cast<TPortPairs*>(port)) {
        pairs->PairCount = 3;
        pairs->Rebuild();
      }
      if (auto* automation = dynamic_cast<TPortAuto*>(port)) {
        automation->AutoEnabled = 1;
        automation->OutTSNames = {QStringLiteral("Авария"), QStringLiteral("Пуск")};
        automation->OutTUNames = {QStringLiteral("Стоп")};
        automation->Rebuild();
      }
    }

  // Names the engineer gave (a short name, a whole name of the older
  // frames), a ТУ blocked by a ТС, a scaled ТИ in the sporadic group, and
  // the pair ports' records on signals of the storage.
  tree.RebuildStorage();
  TParams* ts = app.model.Storage->Collection(pkTS);
  TParams* tu = app.model.Storage->Collection(pkTU);
  TParams* ti = app.model.Storage->Collection(pkTI);
  if (ts->Count > 3) {
    ts->Row(0)->Name = ts->Row(0)->Group + QStringLiteral(".Дверь");
    ts->Row(1)->Name = QStringLiteral("Ворота");
    ts->Row(1)->Group.clear();
  }
  if (tu->Count > 0 && ts->Count > 2) {
    tu->Row(0)->BlockOn = ts->Row(2);
    ts->Row(2)->AddRef();
  }
  if (ti->Count > 0) {
    ti->Row(0)->Gain = 2.5f;
    ti->Row(0)->Offset = -1;
    ti->Row(0)->TIGroupName = QStringLiteral("Группа 1");
  }
  for (TreeNode* n = tree.ctx().tree.root()->firstChild()->firstChild(); n; n = n->nextSibling())
    if (auto* pairs = dynamic_cast<TPortPairs*>(n->data())) {
      TParams* source = app.model.Storage->Collection(pairs->Traits().Kind);
      for (size_t r = 0; r < pairs->Records.size() && int(2 * r + 1) < source->Count; ++r)
        for (int side : {SideOff, SideOn}) {
          TParam* p = source->Row(int(2 * r) + side);
          p->AddRef();
          pairs->Records[r]->SetSignal(side, p);
        }
    }

  // Reference lists take every signal of the storage.
  tree.RebuildStorage();
  std::vector<TParams*> references;
  for (TreeNode* n = tree.ctx().tree.root(); n; n = n->getNext())
    if (auto* list = dynamic_cast<TParams*>(n->data()); list && list->ListMode == lmReference)
      references.push_back(list);
  for (TParams* list : references) {
    Select(app, list);
    app.model.Storage->ActivePage = list->ListKind - 1;
    app.model.Storage->AddAllClick();
  }
  Select(app, c);
}

}  // namespace everyitem
