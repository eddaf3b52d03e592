// power-up pick-up: stays on the track; each member entering starts another half-second run
#include "track/collectables.h"

#include <string>

#include "core/tags.h"
#include "platform/object_calls.h"
#include "runner/SwipeDetector.h"

namespace crowdrun {

namespace {
void setInvincible(GameObject& member, bool on) {
  if (SwipeDetector* steering = member.behaviour<SwipeDetector>()) steering->invincible = on;
}
}  // namespace

void collectables::bindFields(FieldBinder& f) { f.field("player", player); }

// ---- contacts -------------------------------------------------------------------------------
void collectables::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
  startRoutine("powerup", powerup());
}

// ---- timed routines -------------------------------------------------------------------------
Routine collectables::powerup() {
  ctx().events().record("power-up", {{"members", player->childCount()}});
  for (GameObject* member : player->children()) setInvincible(*member, true);
  co_await waitSeconds(kLasts);
  // The members of that moment: recruits that joined meanwhile are cleared too.
  for (GameObject* member : player->children()) {
    setInvincible(*member, false);
    animatorOf(member).setFloat(anim::MoveSpeed, 0.0f);
  }
}

}  // namespace crowdrun
