// crowd member's stop
#include "crowd/follow.h"

#include "core/tags.h"
#include "crowd/enemy.h"
#include "platform/object_calls.h"

namespace crowdrun {

void follow::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Hue)) return;
  if (RigidBody* body = gameObject().rigidBody()) body->setKinematic(true);
  animatorOf(gameObject()).setFloat(anim::MoveSpeed, 0.0f);
  setEnabled(false);
  // The next enemy contact switches it on again.
  if (enemy* e = enemy::instance.get()) e->freezeUndone();
}

}  // namespace crowdrun
