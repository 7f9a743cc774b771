#pragma once
// What the local ports (ТС-2, ТУ-2, automation, time synchronisation) share.

#include <QPointer>
#include <QString>

class TFrame1;
class TPort;

// A new local port: its frame class, name and node image, the lowest port
// number of the model, the delete menu, and the processor board as its board
// (set directly: the processor is no partner that links back, so the port's
// destructor must drop it before the base class unlinks).
void SetUpLocalPort(TPort& port, const QString& frameClass, const QString& name, int image);

// A port type that exists at most once per configuration keeps its entry of
// the port menu off while its port exists. When the port goes, the entry is
// on again if the controller model allows the type and no other port of it
// is left (a crafted image may bring two).

class SingletonEntry {
public:
  SingletonEntry(TFrame1& frame, int tag);
  ~SingletonEntry();
  SingletonEntry(const SingletonEntry&) = delete;
  SingletonEntry& operator=(const SingletonEntry&) = delete;

private:
  void set(bool enabled);

  // The tree frame may be gone before the last items are freed.
  QPointer<TFrame1> frame_;
  int tag_;
};
