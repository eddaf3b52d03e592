// level-start hold
#include "crowd/asdzzzzzz.h"

#include "core/tags.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

// Disables steering on whichever Companion the tag search returns; without a Companion or its
// SwipeDetector, nothing changes.
void asdzzzzzz::onStart() {
  GameObject* first = scene().findWithTag(tags::Companion);
  if (!first) return;
  if (SwipeDetector* steering = first->behaviour<SwipeDetector>()) steering->setEnabled(false);
}

}  // namespace crowdrun
