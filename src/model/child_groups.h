#pragma once
// A walk over the groups nested directly in the group being loaded. An item
// whose group holds further items (a port and its devices, a device and its
// lists) loads them one by one through this walk: each step passes over
// whatever the previous child left unread, so a child that stops early (a
// newer version) or is of an unknown kind never shifts the walk, and a group
// behind the end of the outer group (the next port's) is never taken. A child
// that runs past the outer group's end, and anything but a group right behind
// a child, mark the load damaged (TConfig::Damaged): the lengths disagree.

#include <QString>

class TConfig;

class ChildGroups {
public:
  // The outer group's header is at cfg.GroupStart and the cursor inside it
  // (behind its header or its fields), as an item's LoadConfig finds them.
  explicit ChildGroups(TConfig& cfg);
  // Leaves cfg.GroupStart at the outer header again.
  ~ChildGroups();
  ChildGroups(const ChildGroups&) = delete;
  ChildGroups& operator=(const ChildGroups&) = delete;

  // Tag of the next child group, with the cursor on its header (a list's
  // LoadConfig enters it itself) and cfg.GroupStart there; -1 when the outer
  // group holds no further group.
  int Next();
  // Moves the cursor behind the current child's header, where an item's
  // LoadConfig starts.
  void Enter();

private:
  TConfig& cfg_;
  int outer_;
  int end_;
  int child_ = -1;
  int childEnd_ = 0;
};

// Reports, once for the item, the groups directly inside its group that its
// load did not take (signal lists of a kind it does not have, or a second
// list of one kind): saved again, the item would hold less than the file.
void ReportListsNotLoaded(TConfig& cfg, const QString& item, int count);

// Reports, once for the item, count groups inside its group that its load did
// not take (none: nothing said).
void ReportGroupsNotLoaded(TConfig& cfg, const QString& item, int count);

// Reports, once for the item, the groups directly inside its group (header at
// cfg.GroupStart) from cfg.Pos on: groups its load did not take, for an item
// that reads its lists one after the other.
void ReportGroupsLeft(TConfig& cfg, const QString& item);
