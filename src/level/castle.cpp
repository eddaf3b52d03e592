// finish castle
#include "level/castle.h"

#include <string>

#include "core/tags.h"

namespace crowdrun {

// ---- each frame -----------------------------------------------------------------------------
void castle::onFrame() { log("castle " + std::to_string(count)); }

// ---- contacts -------------------------------------------------------------------------------
void castle::onTriggerEnter(GameObject& other) {
  if (other.compareTag(tags::Run)) ++count;
}

}  // namespace crowdrun
