// crowd counter
#include "crowd/asdzxc.h"

#include "core/tags.h"

namespace crowdrun {

// Shares one counter that adds one per Companion exit, so a member leaving twice counts twice.
SharedInstance<asdzxc> asdzxc::instance;

void asdzxc::onCreate() { instance.claim(this); }

void asdzxc::onTriggerExit(GameObject& other) {
  if (other.compareTag(tags::Companion)) ++a;
}

}  // namespace crowdrun
