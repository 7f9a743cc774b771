#pragma once
// A port type that exists at most once per configuration keeps its entry of
// the port menu off while its port exists. When the port goes, the entry is
// on again if the controller model allows the type and no other port of it
// is left (a crafted image may bring two).

#include <QPointer>

class TFrame1;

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
