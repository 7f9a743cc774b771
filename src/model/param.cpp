/*
 * Counts references to signals and frees them, shortens their names and creates the class for a
 * kind code.
 */
#include "model/param.h"

TParam::~TParam() {
  TParam* on = BlockOn;
  TParam* off = BlockOff;
  // The links are cleared before the releases, which may free the signals they point to.
  BlockOn = BlockOff = nullptr;
  Release(on);
  Release(off);
}

QString TParam::ShortName() const {
  if (Group.isEmpty()) return Name;
  // Group "A.B" turns "A.B.C" into "C", while "A.BC" stays whole because no dot follows the group.
  if (Name.size() > Group.size() && Name.startsWith(Group) && Name.at(Group.size()) == QLatin1Char('.'))
    return Name.mid(Group.size() + 1);
  return Name;
}

bool TParam::Release(TParam* p) {
  if (!p) return false;
  if (p->RefCount > 1) {
    --p->RefCount;
    return false;
  }
  delete p;
  return true;
}

TParam* NewParamOfKind(int kind) {
  switch (kind) {
    case pkTS: return new TTS;
    case pkTU: return new TTU;
    case pkTI: return new TTI;
    case pkTII: return new TTII;
    case pkTR: return new TTR;
    case pkMTS: return new TMTS;
    default: return nullptr;
  }
}
