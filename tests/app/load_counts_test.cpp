// A load that says nothing keeps everything, for every stored count: a
// configuration holding every counted structure of every item kind (records,
// devices, workstations, keys, ТИ groups, table rows, log codes, list rows) is
// saved through the program's own tree; each count is then changed by one
// down, one up and to its largest value, opened as F3 opens it and saved as
// F2 saves it. Each case is either reported (the next Save asks for a name)
// or saves the same records: the file's own, or those of the configuration
// the count belongs to (a count restated from what the record holds).
#include "app/app_items.h"
#include "devices/address_choice.h"
#include "devices/device_services.h"
#include "devices/io_modules.h"
#include "devices/kp.h"
#include "devices/polling_port.h"
#include "devices/rtu.h"
#include "devices/rtu103.h"
#include "model/image.h"
#include "model/params.h"
#include "model/tree.h"
#include "platform/le_bytes.h"
#include "ports/port_alarm.h"
#include "ports/port_auto.h"
#include "ports/port_ip.h"
#include "ports/port_pairs.h"
#include "shell/app_context.h"
#include "shell/controller.h"
#include "shell/proc.h"
#include "support/image_patch.h"
#include "support/recording_boxes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A stored count: the group it stands in, its field and its width.
struct CountField {
  uint16_t group;
  uint16_t field;
  int width;  // 1, 2 or 4 bytes
  const char* what;
};

const CountField kCounts[] = {
    {0, 20, 1, "processor: ТИ groups"},
    {100, 20, 1, "IP port: workstations"},
    {123, 20, 1, "access port: keys"},
    {132, 13, 2, "ТС-2: records"},
    {133, 15, 2, "ТУ-2: records"},
    {117, 13, 4, "automation: output ТС"},
    {117, 15, 4, "automation: output ТУ"},
    {112, 20, 1, "remote-station port: stations"},
    {115, 20, 1, "IEC-103 port: devices"},
    {125, 20, 1, "I/O-module port: modules"},
    {129, 20, 1, "Modbus TCP port: devices"},
    {206, 20, 1, "station: counts"},
    {208, 13, 1, "IEC-103 device: ТС rows"},
    {208, 14, 1, "IEC-103 device: ТИ rows"},
    {208, 15, 1, "IEC-103 device: ТУ rows"},
    {202, 20, 1, "Modbus device: table rows"},
    {202, 86, 2, "Modbus device: system log codes"},
    {202, 93, 2, "Modbus device: alarm log codes"},
    {211, 13, 2, "ТС list"},
    {212, 15, 2, "ТУ list"},
    {213, 14, 2, "ТИ list"},
    {214, 75, 2, "ТИИ list"},
    {215, 74, 2, "ТР list"},
    {219, 99, 2, "МТС list"},
};

uint32_t readCount(const uint8_t* p, int width) {
  return width == 1 ? p[0] : width == 2 ? GetU16(p) : GetU32(p);
}
void writeCount(uint8_t* p, int width, uint32_t v) {
  if (width == 1)
    p[0] = uint8_t(v);
  else if (width == 2)
    PutU16(p, uint16_t(v));
  else
    PutU32(p, v);
}

class LoadCounts : public ::testing::Test {
protected:
  LoadCounts() {
    InitApp(app);
    DeviceServices::Of(app.tree).PickAddresses = [](DeviceAddressChoice& choice) {
      choice.Click(7);
      return true;
    };
  }
  void setType(uint8_t type) {
    TController* c = app.tree.Controller();
    c->SetControllerType(type);
    c->LoadModelIdentity();
    c->ApplyModel();
  }

  TFrame1& tree() { return app.tree; }
  ModelContext& ctx() { return app.model; }
  TreeNode* proc() { return ctx().tree.root()->firstChild(); }
  template <typename T>
  T* addPort(int tag, uint8_t number) {
    tree().AddPortClick(tag);
    auto* p = dynamic_cast<T*>(proc()->lastChild()->data());
    if (p) {
      p->Number = number;
      p->UpdateCaption();
    }
    return p;
  }

  // Every counted structure of the current firmware of type 18, each with something in it.
  void fill18() {
    setType(18);
    fillProcessorAndUpstream();
    auto* ts2 = addPort<TPortPairs>(132, 2);
    ts2->PairCount = 3;
    ts2->Rebuild();
    auto* tu2 = addPort<TPortPairs>(133, 3);
    tu2->PairCount = 2;
    tu2->Rebuild();
    addPort<TPortAuto>(117, 4)->ImportOutputs({{"A", "B"}, {"C"}, true, true});
    fillStations(addPort<TPollingPort>(112, 5));
    fillIec103(addPort<TPollingPort>(115, 6));
    fillModules(addPort<TPollingPort>(125, 7));
    auto* tcp = addPort<TPollingPort>(129, 8);
    tcp->AddDevice(0);
    auto* rtu = dynamic_cast<TRTU*>(tcp->Device(1));
    rtu->TS[0] = {1, 0x10, 3};
    rtu->TI[0] = {3, 4, 0x20, 2};
    rtu->SystemLog.EventCount = 2;
    rtu->SystemLog.Codes[0] = 5;
    rtu->SystemLog.Codes[1] = 6;
    rtu->AlarmLog.EventCount = 1;
    rtu->AlarmLog.Codes[0] = 9;
    rtu->Rebuild();
    tree().RebuildStorage();
  }
  // Type 21 runs firmware 1.x: its lists are read and written in the older layout.
  void fill21() {
    setType(21);
    fillProcessorAndUpstream();
    fillStations(addPort<TPollingPort>(112, 2));
    fillIec103(addPort<TPollingPort>(115, 3));
    fillModules(addPort<TPollingPort>(125, 4));
    tree().RebuildStorage();
  }
  void fillProcessorAndUpstream() {
    auto& processor = *static_cast<TProc*>(proc()->data());
    for (const char* g : {"Токи", "Напряжения", "Мощности"}) processor.TiGroups.Append({1, 2, 100, -10, QString::fromUtf8(g)});
    auto* ip = dynamic_cast<TPortIP*>(proc()->child(0)->data());
    ip->AddDevice(0);
    ip->AddDevice(0);
    auto* alarm = dynamic_cast<TPortAlarm*>(proc()->child(1)->data());
    alarm->KeyCount = 3;
    alarm->Keys = {11, 22, 33};
  }
  void fillStations(TPollingPort* kp) {
    for (int i = 0; i < 2; ++i) {
      kp->AddDevice(0);
      auto* s = dynamic_cast<TKP*>(kp->Device(i + 1));
      s->Number = uint8_t(i + 1);
      s->SignalCounts = {2, 1, 2, 1, 1, 1};
      s->Rebuild();
      // Per-row ТИ settings, which the older layout stores.
      s->ListTI->Row(0)->Gain = 2;
      s->ListTI->Row(1)->AlarmHigh = 50;
      s->ListTI->Row(1)->SporadicPercent = 5;
    }
  }
  void fillIec103(TPollingPort* p103) {
    p103->AddDevice(0);
    auto* d103 = dynamic_cast<TRTU103*>(p103->Device(1));
    d103->Tables.TS = {{1, 1}, {1, 2}};
    d103->Tables.TI = {{4, 1, 1}};
    d103->Tables.TU = {{20, 1}};
    d103->Rebuild();
  }
  void fillModules(TPollingPort* orba) {
    orba->AddDevice(TTAV24::GroupTag);
    orba->AddDevice(TLUR12::GroupTag);
    auto* lur = dynamic_cast<TSwitchingModule*>(orba->Device(2));
    lur->ModuleMode = TSwitchingModule::OutputMode;
    lur->Rebuild();
  }
  // Changes every count of kCounts the saved configuration holds; returns the
  // cases tried. `groups` are the group tags it must hold.
  int sweep(const std::vector<uint16_t>& groups);

  bool build() { return BuildImage(ctx(), app.configRoot, QStringLiteral("case.cfg")); }
  Bytes image() const { return Bytes(app.model.image.data(), app.model.image.data() + app.model.ConfigImageSize); }
  // Opens the bytes as F3 does: the type's own identity, then the model pass.
  bool open(const Bytes& b) {
    std::copy(b.begin(), b.end(), ctx().image.data());
    app.configRoot.UseModelIdentity = true;
    if (!ParseImage(ctx(), app.configRoot, int(b.size()), QStringLiteral("case.cfg"))) return false;
    app.tree.Controller()->LoadModelIdentity();
    app.tree.Controller()->ApplyModel();
    return true;
  }
  // The records of an image (without header, padding and checksum).
  static Bytes records(const Bytes& b) {
    return b.size() < size_t(image::RecordsStart + image::TailSize)
               ? Bytes()
               : Bytes(b.begin() + image::RecordsStart, b.end() - 2);
  }

  RecordingBoxes boxes;
  QTemporaryDir dir;
  AppContext app{&boxes, dir.path() + QLatin1Char('/')};
};

}  // namespace

int LoadCounts::sweep(const std::vector<uint16_t>& held) {
  EXPECT_TRUE(build()) << boxes.errors().join('|').toStdString();
  const Bytes original = image();
  // The configuration opened and saved again is the same records.
  EXPECT_TRUE(open(original));
  EXPECT_FALSE(ctx().config.Skipped()) << boxes.errors().join('|').toStdString();
  EXPECT_TRUE(build());
  EXPECT_EQ(records(image()), records(original));
  if (::testing::Test::HasFailure()) return 0;

  int cases = 0;
  for (const CountField& k : kCounts) {
    ImagePatch probe{ctx(), int(original.size())};
    std::copy(original.begin(), original.end(), ctx().image.data());
    const std::vector<int> groups = probe.groups(k.group);
    int seen = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      std::copy(original.begin(), original.end(), ctx().image.data());
      const int at = probe.field(groups[g], k.field);
      if (at < 0) continue;
      ++seen;
      const size_t offset = size_t(at);
      const uint32_t value = readCount(original.data() + offset, k.width);
      const uint32_t largest = k.width == 1 ? 0xFF : k.width == 2 ? 0xFFFF : 0x7FFFFFFF;
      for (const uint32_t changed : {value - 1, value + 1, largest}) {
        if (changed == value || (value == 0 && changed == value - 1)) continue;
        SCOPED_TRACE(testing::Message() << k.what << " #" << g << ": " << value << " -> " << changed);
        ++cases;
        Bytes input = original;
        writeCount(input.data() + offset, k.width, changed);
        CalcCheckSum(input.data(), int(input.size()), 1);
        boxes.reset();
        if (!open(input)) continue;  // refused: the file is left as it is
        if (ctx().config.Skipped()) continue;
        EXPECT_TRUE(build()) << boxes.errors().join('|').toStdString();
        const Bytes saved = records(image());
        EXPECT_TRUE(saved == records(input) || saved == records(original))
            << "opened without a report, saved with other records";
      }
    }
    if (std::find(held.begin(), held.end(), k.group) != held.end()) {
      EXPECT_GT(seen, 0) << k.what << ": none held";
    }
  }
  return cases;
}

TEST_F(LoadCounts, EveryCountChangedIsReportedOrSavesTheSameRecords) {
  fill18();
  EXPECT_GT(sweep({0, 100, 123, 132, 133, 117, 112, 115, 125, 129, 206, 208, 202, 211, 212, 213, 214, 215, 219}), 100);
}

TEST_F(LoadCounts, TheSameInTheOlderListLayout) {
  fill21();
  EXPECT_GT(sweep({0, 100, 123, 112, 115, 125, 206, 208, 211, 212, 213, 214, 215, 219}), 60);
}
