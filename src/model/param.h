#pragma once
// One signal of the configuration: a ТС, ТУ, ТИ, ТИИ, ТР or МТС point.
//
// Ownership: the own (mode-0) list that creates a signal holds its first
// reference. Every reference row (mode 1) that shows it and every ТУ blocking
// link to it hold one more each. The storage collections list signals without
// counting: they only see signals whose own list still holds them. The holder
// that drops the last reference frees the signal.

#include <QString>
#include <bit>
#include <cstdint>

class TParams;

// Signal kind codes, as the records, the lists and the storage use them.
enum ParamKindCode : uint8_t { pkNone = 0, pkTS = 1, pkTU = 2, pkTI = 3, pkTII = 4, pkTR = 5, pkMTS = 6 };

class TParam {
public:
  explicit TParam(uint8_t kind = pkNone) : kind_(kind) {}
  // Drops the ТУ blocking links the signal holds.
  virtual ~TParam();
  TParam(const TParam&) = delete;
  TParam& operator=(const TParam&) = delete;

  // 0 for a plain (empty) row signal, else the kind of its class.
  uint8_t Kind() const { return kind_; }

  // The fields a storage rebuild reads come first, so that they share the
  // object's first cache line.
  int16_t Index = 0;
  bool Locked = false;
  bool Selected = false;
  bool NotInStorage = false;
  // Wide on purpose: hundreds of lists and links may hold one signal.
  uint32_t RefCount = 1;
  // The list that created the signal, while that list's row holds it. Lets
  // the storage find a signal's position without a search.
  TParams* OwnerList = nullptr;
  uint8_t Position = 0;   // ТС: 0 single, 1 first of a pair, 2 second of a pair
  uint8_t Inversion = 0;  // ТС: 4 when inverted
  uint8_t SporadicPercent = 0;  // ТИ, firmware 1.x
  float Gain = 0;         // ТИ
  float Offset = 0;       // ТИ
  float AlarmHigh = 0;    // ТИ, firmware 1.x
  float AlarmLow = 0;     // ТИ, firmware 1.x
  uint32_t Value = 0;     // live value: integer (ТС, МТС) or float bits (ТИ, ТИИ)
  QString DefName;  // the storage key
  QString Name;
  QString Group;    // prefix of Name
  QString TIGroupName;
  TParam* BlockOn = nullptr;   // ТУ: counted reference to a storage ТС
  TParam* BlockOff = nullptr;  // ТУ: counted reference to a storage ТС

  float FloatValue() const { return std::bit_cast<float>(Value); }
  int32_t IntValue() const { return int32_t(Value); }

  // Name behind Group and its dot; the whole Name without a group.
  QString ShortName() const;

  void AddRef() { ++RefCount; }
  // Drops one reference; frees the signal when it was the last one and
  // returns true then. A null signal is ignored.
  static bool Release(TParam* p);

private:
  uint8_t kind_;
};

class TTS : public TParam {
public:
  TTS() : TParam(pkTS) {}
};
class TTU : public TParam {
public:
  TTU() : TParam(pkTU) {}
};
class TTI : public TParam {
public:
  TTI() : TParam(pkTI) {}
};
class TTII : public TParam {
public:
  TTII() : TParam(pkTII) {}
};
class TTR : public TParam {
public:
  TTR() : TParam(pkTR) {}
};
class TMTS : public TParam {
public:
  TMTS() : TParam(pkMTS) {}
};

// A new signal of the kind (1 to 6) with one reference; nullptr for another kind.
TParam* NewParamOfKind(int kind);
