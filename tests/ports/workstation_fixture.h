#pragma once
// A headless tree whose IP port makes real workstations.

#include "model/records_bytes.h"
#include "ports/workstation.h"
#include "ports_fixture.h"
#include "shell/proc.h"

class Workstation : public PortsTest {
protected:
  Workstation() : PortsTest(WorkstationItems()) {}

  TProc& processor() { return *dynamic_cast<TProc*>(proc()->data()); }
  TPC* add() {
    frame.SelectNode(ip().Node);
    ip().AddDevice(0);
    return dynamic_cast<TPC*>(ip().Node->lastChild()->data());
  }
  std::vector<TPC*> workstations() {
    std::vector<TPC*> out;
    for (TPort* p : ip().Workstations()) out.push_back(dynamic_cast<TPC*>(p));
    return out;
  }
  // Rows with these names that no storage lists (an empty name is a placeholder).
  static void setNames(TParams* list, const QStringList& names) {
    for (int i = 0; i < list->Count; ++i) {
      TParam* old = list->Items[size_t(i)];
      list->Items[size_t(i)] = nullptr;
      list->ReleaseParam(old);
    }
    for (int i = 0; i < int(names.size()); ++i) {
      list->CreateEmptyParam(i);
      list->Items[size_t(i)]->Name = names[i];
    }
    list->Count = int(names.size());
  }
  Bytes save(TPC& pc) {
    ctx.config.StartWrite(0, 1 << 20);
    pc.SaveConfig();
    return Bytes(ctx.image.data(), ctx.image.data() + ctx.config.Pos);
  }
  // Loads one workstation record into a fresh workstation under the IP port.
  TPC* loadRecord(const Bytes& record) {
    TPC* pc = add();
    std::copy(record.begin(), record.end(), ctx.image.data());
    ctx.config.StartRead(0, int(record.size()));
    ctx.config.NextGroup();
    pc->LoadConfig();
    return pc;
  }
};

