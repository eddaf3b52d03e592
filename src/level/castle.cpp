// finish castle
#include "level/castle.h"

#include <string>

#include "core/tags.h"

namespace crowdrun {

// ---- each frame -----------------------------------------------------------------------------
// The count is logged when it changes (and on the first frame), not every frame.
void castle::onFrame() {
  if (count == logged) return;
  logged = count;
  log("castle " + std::to_string(count));
}

// ---- contacts -------------------------------------------------------------------------------
void castle::onTriggerEnter(GameObject& other) {
  if (other.compareTag(tags::Run)) ++count;
}

}  // namespace crowdrun
