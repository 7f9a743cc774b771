#pragma once
// The two-position ТС port ("ТС-2") and the two-channel ТУ port ("ТУ-2").
// Each record pairs two signals of the storage, an off side and an on side,
// and yields one new signal of the port's own list, named after the record:
// a ТС built from two state ТС (each optionally inverted, with a transition
// time), or a ТУ that issues a command on each of two ТУ. Both ports are one
// design; PairPortTraits and the record's own fields hold the differences.
//
// A record holds one storage reference per linked side, from the drop or
// from ResolveParams, until that side is replaced or the record is freed.

#include "model/item.h"
#include "ports/local_port.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TConfig;
class TFrame1;
class TParam;
class TParams;

enum PairSide : int { SideOff = 0, SideOn = 1 };

class TPairRecord {
public:
  TPairRecord() = default;
  virtual ~TPairRecord();
  TPairRecord(const TPairRecord&) = delete;
  TPairRecord& operator=(const TPairRecord&) = delete;

  uint8_t Version = 1;
  QString Name;
  TParam* OffSignal = nullptr;
  TParam* OnSignal = nullptr;
  // Storage positions as last written or read; -1 for none.
  int16_t OffIndex = -1;
  int16_t OnIndex = -1;

  TParam* Signal(int side) const { return side == SideOn ? OnSignal : OffSignal; }
  // Takes over the caller's reference to p and releases the side's old signal.
  void SetSignal(int side, TParam* p);
};

class TTS2 : public TPairRecord {
public:
  uint8_t OffInverse = 0;
  uint8_t OnInverse = 0;
  uint16_t TransitionTime = 500;  // ms
};

class TTU2 : public TPairRecord {
public:
  // The command issued on each side's ТУ: 0 "Отключить", 1 "Включить".
  uint8_t OffCommand = 1;
  uint8_t OnCommand = 1;
};

struct PairPortTraits {
  int Tag;                 // port group and type tag
  uint8_t Kind;            // kind of the linked and of the new signals
  const char* Name;        // UTF-8
  int Image;
  uint16_t CountTag;
  uint16_t RecordTag;
  const char* RecordName;  // in the newer-version message
  const char* FrameClass;
};

class TPortPairs : public TPort {
public:
  // The own list holds one signal per record.
  static constexpr int MaxPairs = 8192;

  ~TPortPairs() override;

  uint16_t PairCount = 0;
  TParams* SignalList = nullptr;  // exists exactly while there are records
  std::vector<std::unique_ptr<TPairRecord>> Records;
  // The record the editor frame shows; a record freed meanwhile is never shown.
  TPairRecord* ShownRecord = nullptr;

  const PairPortTraits& Traits() const { return traits_; }

  void ShowFrame() override;
  void LoadConfig() override;
  void SaveConfig() override;
  void CollectParams(ParamLists& lists) override;
  void ResolveParams() override;
  void Rebuild() override;

  int IndexOf(const TPairRecord* record) const;
  // "Удалить сигнал": frees the record, then rebuilds to `newCount` records.
  void DeleteRecord(TPairRecord* record, int newCount);
  // The drop on a side of the shown record: the storage's last selected
  // signal of the port's kind replaces that side. False when nothing changed.
  bool LinkShown(int side);

  // Field 43: the off side's byte low, the on side's high.
  virtual uint16_t SideBytes(const TPairRecord& r) const = 0;
  virtual void SetSideBytes(TPairRecord& r, uint16_t bytes) const = 0;

protected:
  TPortPairs(TFrame1& frame, TreeNode* node, const PairPortTraits& traits);
  virtual std::unique_ptr<TPairRecord> NewRecord() const = 0;
  // Fields behind the two positions (the ТС record's transition time).
  virtual void SaveRecordTail(TConfig&, const TPairRecord&) const {}
  virtual void LoadRecordTail(TConfig&, TPairRecord&) const {}

private:
  // Each record takes the short name of its signal.
  void namesFromList();
  // The list, row by row, after the records' names.
  void renameList();
  void saveRecord(TPairRecord& r);
  void loadRecord(TPairRecord& r);

  TFrame1& frame_;
  const PairPortTraits& traits_;
  SingletonEntry entry_;
};

class TPortTS2 : public TPortPairs {
public:
  static const PairPortTraits Info;
  TPortTS2(TFrame1& frame, TreeNode* node);

  uint16_t SideBytes(const TPairRecord& r) const override;
  void SetSideBytes(TPairRecord& r, uint16_t bytes) const override;

protected:
  std::unique_ptr<TPairRecord> NewRecord() const override;
  void SaveRecordTail(TConfig& c, const TPairRecord& r) const override;
  void LoadRecordTail(TConfig& c, TPairRecord& r) const override;
};

class TPortTU2 : public TPortPairs {
public:
  static const PairPortTraits Info;
  TPortTU2(TFrame1& frame, TreeNode* node);

  uint16_t SideBytes(const TPairRecord& r) const override;
  void SetSideBytes(TPairRecord& r, uint16_t bytes) const override;

protected:
  std::unique_ptr<TPairRecord> NewRecord() const override;
};
