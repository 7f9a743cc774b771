// Reads arbitrary bytes as an automation exchange file, imports its outputs
// into the automation port of a real configuration tree, then saves the
// port, loads that group back and binds it. Must never crash, hang or touch
// memory outside the lists and the image.
#include "auto_port_tree.h"
#include "model/storage.h"
#include "platform/inifile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AutoPortTree t;
  if (!t.port || size > (1 << 20)) return 0;
  IniFile file;
  file.loadData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const AutomationOutputs outputs = ReadAutomationOutputs(file);
  t.port->ImportOutputs(outputs);

  TConfig& c = t.ctx.config;
  c.StartWrite(0, 1 << 20);
  t.port->SaveConfig();
  const int end = c.Pos;
  if (c.Overflow()) return 0;
  c.StartRead(TConfig::HeaderSize, end);
  c.MarkGroup();
  t.port->LoadConfig();
  t.frame.RebuildStorage();
  t.port->ResolveParams();
  t.frame.RebuildStorage();
  return 0;
}
