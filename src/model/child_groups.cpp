#include "model/child_groups.h"

#include "model/config.h"

#include <QString>

namespace {

// End of the group whose header is at start; the cursor stays where it was.
int groupEnd(TConfig& cfg, int start) {
  const int pos = cfg.Pos;
  const int mark = cfg.GroupStart;
  cfg.GroupStart = start;
  cfg.SkipGroup();
  const int end = cfg.Pos;
  cfg.Pos = pos;
  cfg.GroupStart = mark;
  return end;
}

}  // namespace

ChildGroups::ChildGroups(TConfig& cfg) : cfg_(cfg), outer_(cfg.GroupStart), end_(groupEnd(cfg, cfg.GroupStart)) {}

ChildGroups::~ChildGroups() { cfg_.GroupStart = outer_; }

int ChildGroups::Next() {
  const bool afterChild = child_ >= 0;
  if (afterChild) {
    cfg_.Pos = childEnd_;
    child_ = -1;
  }
  if (cfg_.Pos >= end_) return -1;
  const int from = cfg_.Pos;
  // Behind a child the next child follows at once; the first one follows the fields.
  const int tag = afterChild ? cfg_.NextSibling() : cfg_.NextGroup();
  const int header = cfg_.Pos - TConfig::HeaderSize;
  // A group behind the outer group's end is not a child. The outer group's
  // length that ends inside a record (one nested group or field running past
  // it) is damage: what lies past it is not read.
  const int childEnd = tag < 0 || header >= end_ ? end_ + 1 : groupEnd(cfg_, header);
  if (childEnd > end_) {
    if (tag >= 0 && header != end_) cfg_.NoteDamage();
    cfg_.Pos = from;
    return -1;
  }
  child_ = header;
  childEnd_ = childEnd;
  cfg_.Pos = cfg_.GroupStart = header;
  return tag;
}

void ChildGroups::Enter() {
  if (child_ >= 0) cfg_.Pos = child_ + TConfig::HeaderSize;
}

void ReportListsNotLoaded(TConfig& cfg, const QString& item, int count) {
  if (count > 0) cfg.ReportSkipped(QStringLiteral("%1: списки сигналов из файла не загружены (%2).").arg(item).arg(count));
}

void ReportGroupsNotLoaded(TConfig& cfg, const QString& item, int count) {
  if (count > 0) cfg.ReportSkipped(QStringLiteral("%1: записи из файла не загружены (%2).").arg(item).arg(count));
}

void ReportGroupsLeft(TConfig& cfg, const QString& item) {
  const int pos = cfg.Pos;
  int left = 0;
  {
    ChildGroups rest(cfg);
    for (int tag = rest.Next(); tag >= 0; tag = rest.Next()) ++left;
  }
  cfg.Pos = pos;
  ReportGroupsNotLoaded(cfg, item, left);
}
