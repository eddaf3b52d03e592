// jump ramp: the pad's own script; the member's steering does the launch on the "jump" tag
#include "track/jumperr.h"

#include "core/tags.h"

namespace crowdrun {

// ---- contacts ---------------------------------------------------------------------------------
// A member on the pad is launched by its own SwipeDetector (the pad is tagged "jump"); the pad
// looks at who came and adds nothing.
void jumperr::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
}

}  // namespace crowdrun
