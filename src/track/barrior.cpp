// barrier: knocks out an unshielded crowd member that runs into it
#include "track/barrior.h"

#include <string>

#include "core/tags.h"
#include "level/platorm.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"

namespace crowdrun {

namespace {
// Members of the crowd not already on their way out.
int membersLeft(const GameObject* crowd) {
  if (!crowd) return 0;
  int left = 0;
  for (const GameObject* m : crowd->children())
    if (!m->destroyRequested()) ++left;
  return left;
}
}  // namespace

// ---- contacts ---------------------------------------------------------------------------------
void barrior::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
  // Already knocked out this frame (its removal takes effect at the end of the frame): a second
  // barrier in the same step finds nothing left to knock out.
  if (other.destroyRequested()) return;
  setting::instance->buzz(cause());
  platorm& arena = *platorm::instance.operator->();
  GameObject* crowd = arena.playerrrr.get();
  const bool inCrowd = crowd && other.parent() == crowd;  // not one a chaser has already taken
  scene().instantiate(arena.splash2, other.position(), kIdentity);
  SoundManager::Instance->soundplay(SoundManager::Instance->enemydeath);
  scene().destroy(other);
  if (inCrowd) ctx().events().record("member lost", {{"cause", std::string(cause())}, {"left", membersLeft(crowd)}});
}

std::string_view barrior::cause() const {
  if (gameObject().compareTag(tags::Sphare)) return "projectile";
  if (gameObject().compareTag(tags::Blast)) return "blast";
  return "barrier";
}

}  // namespace crowdrun
