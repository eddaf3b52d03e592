// crowd marker
#include "crowd/addtocom.h"

#include "core/tags.h"

namespace crowdrun {

// The first Companion to enter clears the flag; later entries change nothing.
void addtocom::onTriggerEnter(GameObject& other) {
  if (trigger1 && other.compareTag(tags::Companion)) trigger1 = false;
}

}  // namespace crowdrun
