/*
 * Saves and loads a small tree of groups through ctx_.config, and logs the load steps in calls so
 * that a test can check their order. SaveConfig and LoadConfig must agree on the order of groups
 * and on the field tags, so a change to one needs the same change in the other. The port count
 * sits in the processor group, a port's type is the tag of its own group, and the configuration's
 * type comes in through ResetForType, not LoadConfig.
 */
#pragma once
// A small configuration root for image tests, the fuzzer and the benchmark:
// a processor group and a counted list of ports with a nested signal-name
// group, written and read through TConfig the way the controller item does
// (mark, enter, version rule, fields, skip to the group's end).

#include "model/context.h"
#include "model/image.h"

#include <set>
#include <string>
#include <vector>

class SampleRoot : public IConfigurationRoot {
public:
  static constexpr uint16_t ProcessorTag = 0;
  static constexpr uint16_t ListTag = 211;

  struct Port {
    uint8_t type = 101;
    uint8_t number = 2;
    uint8_t version = 1;  // written as field 48
    QString name;
    std::vector<uint8_t> data;
    std::vector<QString> signalNames;
    bool operator==(const Port&) const = default;
  };

  explicit SampleRoot(ModelContext& ctx) : ctx_(ctx) {}

  // The configuration.
  uint8_t type = 18;
  uint16_t processorValue = 0;
  std::vector<uint8_t> processorData;
  std::vector<Port> ports;

  std::set<uint8_t> supported{18, 21, 25};
  bool abortSave = false;
  std::vector<std::string> calls;  // the load steps, in the order they ran
  int recordsEnd = 0;              // where the last save stopped

  // Compares the configuration alone; supported, abortSave, calls and recordsEnd may differ
  // between a saved root and its loaded copy.
  bool sameConfiguration(const SampleRoot& o) const {
    return type == o.type && processorValue == o.processorValue && processorData == o.processorData &&
           ports == o.ports;
  }

  uint8_t ConfigurationType() const override { return type; }
  bool SupportsType(uint8_t t) const override { return supported.count(t) != 0; }

  void SaveConfig() override {
    TConfig& c = ctx_.config;
    const int proc = c.BeginItem(ProcessorTag, 1);
    c.Write<uint16_t>(2, uint16_t(ports.size()));
    c.Write<uint16_t>(3, processorValue);
    if (!processorData.empty()) c.WriteField(4, uint32_t(processorData.size()), processorData.data());
    c.EndGroup(proc);
    for (const Port& p : ports) {
      const int g = c.BeginItem(p.type, p.version);
      c.Write<uint8_t>(TConfig::NumberTag, p.number);
      c.WriteString(10, p.name);
      if (!p.data.empty()) c.WriteField(5, uint32_t(p.data.size()), p.data.data());
      if (!p.signalNames.empty()) {
        const int list = c.BeginItem(ListTag, 1);
        c.Write<uint16_t>(2, uint16_t(p.signalNames.size()));
        c.WriteStrings(40, p.signalNames);
        c.EndGroup(list);
      }
      c.EndGroup(g);
    }
    recordsEnd = c.Pos;
    // The flag is raised after the records are written, so the abort comes with a full set of
    // records.
    if (abortSave) ctx_.SaveAborted = true;
  }

  void ResetTree() override {
    calls.push_back("ResetTree");
    ports.clear();
    processorValue = 0;
    processorData.clear();
  }
  void SetDefaults() override { calls.push_back("SetDefaults"); }
  void ResetForType(uint8_t t) override {
    calls.push_back("ResetForType");
    type = t;
  }

  void LoadConfig() override {
    calls.push_back("LoadConfig");
    TConfig& c = ctx_.config;
    c.MarkGroup();
    uint16_t count = 0;
    // If the tag or the version does not pass, count stays 0 and no port is read.
    if (c.NextGroup() == ProcessorTag && c.CheckVersion(QStringLiteral("Процессор"))) {
      c.Find<uint16_t>(2, count);
      c.Find<uint16_t>(3, processorValue);
      readData(4, processorData);
    }
    c.SkipGroup();
    for (int i = 0; i < count; ++i) {
      c.MarkGroup();
      const int tag = c.NextGroup();
      if (tag < 0) break;
      Port p;
      p.type = uint8_t(tag);
      // A port whose version is refused is left out, while SkipGroup still moves on to the next
      // one.
      if (c.CheckVersion(QStringLiteral("Порт %1").arg(i + 1))) {
        c.Find<uint8_t>(TConfig::NumberTag, p.number);
        c.FindString(10, p.name);
        readData(5, p.data);
        // The list is optional, so its tag is peeked at before the group is entered.
        if (c.PeekGroup() == ListTag) {
          c.NextGroup();
          uint16_t names = 0;
          // A stored name takes 65 bytes, so a 130-byte field holds 2; a count of 5 is then cut to
          // 2 before reading.
          const int stored = c.FieldSize(40) / 65;
          if (c.CheckVersion(QStringLiteral("Список")) && c.Find<uint16_t>(2, names) && stored > 0) {
            p.signalNames.resize(std::min<size_t>(names, size_t(stored)));
            p.signalNames.resize(size_t(c.FindStrings(40, p.signalNames)));
          }
        }
        ports.push_back(std::move(p));
      }
      c.SkipGroup();
    }
  }

private:
  void readData(uint16_t tag, std::vector<uint8_t>& data) {
    // An absent or empty field leaves data as it was, which for a fresh Port is empty.
    const int n = ctx_.config.FieldSize(tag);
    if (n <= 0) return;
    data.resize(size_t(n));
    ctx_.config.FindField(tag, uint32_t(n), data.data());
  }

  ModelContext& ctx_;
};
