#pragma once
// Configurations that together hold every item kind the program builds, each
// filled the way an engineer would (ports on boards, devices with signal
// lists, reference lists taken from the storage, names edited), in the
// program's own tree (InitApp). The fuzz seeds fuzz/corpus/config/every_item_*.cfg
// are these configurations as the program saves them
// (velto_newcfg --every-item <name> OUT.cfg).

#include <QString>
#include <vector>

struct AppContext;

namespace every_item {

struct Variant {
  const char* Name;  // the seed file is every_item_<Name>.cfg
  int Type;          // controller type
  int Major, Minor;  // firmware
};

const std::vector<Variant>& Variants();
const Variant* Find(const QString& name);

// Sets the controller's type and firmware and fills the tree of app (a new
// configuration of InitApp) with the variant's items. Returns false when an
// item could not be added.
bool Build(AppContext& app, const Variant& v);

}  // namespace every_item
