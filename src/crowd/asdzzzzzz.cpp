// level-start hold
#include "crowd/asdzzzzzz.h"

#include "core/tags.h"

namespace crowdrun {

void asdzzzzzz::onStart() {
  GameObject* first = scene().findWithTag(tags::Companion);
  if (!first) return;
  if (Behaviour* steering = first->behaviourNamed("SwipeDetector")) steering->setEnabled(false);
}

}  // namespace crowdrun
