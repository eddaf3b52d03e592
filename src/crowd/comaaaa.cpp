// crowd member's reactions
#include "crowd/comaaaa.h"

#include "core/tags.h"
#include "platform/object_calls.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

// ---- before the first frame ------------------------------------------------------------------
// A member that joins while the first member runs starts running too; otherwise it waits for
// the next touch like the others.
void comaaaa::onStart() {
  playerr = scene().findWithTag(tags::Player);
  GameObject* crowd = playerr.get();
  GameObject* first = crowd ? crowd->child(0) : nullptr;
  const SwipeDetector* leading = first ? first->behaviour<SwipeDetector>() : nullptr;
  if (!leading || !leading->move) return;
  if (SwipeDetector* own = gameObject().behaviour<SwipeDetector>()) own->move = true;
}

// ---- contacts -----------------------------------------------------------------------------------
void comaaaa::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Enemy)) return;
  animatorOf(gameObject()).setFloat(anim::MoveSpeed, 1.0f).setBool(anim::Fight, true);
  if (AudioSource* running = componentOf<AudioSource>(scene().mainCamera())) running->stop();
}

}  // namespace crowdrun
