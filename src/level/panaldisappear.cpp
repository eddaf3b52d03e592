// track panels
#include "level/panaldisappear.h"

#include "core/tags.h"

namespace crowdrun {

// A companion entering the trigger sets one animator flag on both panels, skipping a panel that
// has no Animator.
void panaldisappear::bindFields(FieldBinder& f) {
  f.field("panal", panal);
  f.field("panal2", panal2);
}

// ---- contacts -------------------------------------------------------------------------------
void panaldisappear::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
  // Later companions just set it true again.
  for (const ObjectRef* p : {&panal2, &panal})
    if (Animator* a = (*p)->get<Animator>()) a->setBool(anim::Panal, true);
}

}  // namespace crowdrun
