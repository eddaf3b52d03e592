// barrier: knocks out an unshielded crowd member that runs into it
#include "track/barrior.h"

#include <cstdint>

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

// A row of members running into barriers loses many in one step, and each loss reports who is
// left. The first loss of a frame counts the crowd; each later one in that frame takes one off
// the count, for as long as the crowd's children stay as they were. Nothing else removes a member
// at once (every other removal waits), so the count stays what a fresh count would give.
struct Headcount {
  ObjectRef crowd;
  std::uint64_t frame = 0;
  std::uint64_t childrenChanges = 0;
  int left = 0;
};
Headcount headcount;

// Called after a member of `crowd`, not on its way out before, was knocked out.
int leftAfterLoss(GameObject& crowd, std::uint64_t frame) {
  if (headcount.crowd == &crowd && headcount.frame == frame && headcount.childrenChanges == crowd.childrenChanges())
    return --headcount.left;
  headcount = {ObjectRef(&crowd), frame, crowd.childrenChanges(), membersLeft(&crowd)};
  return headcount.left;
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
  if (inCrowd)
    ctx().events().record("member lost", {{"cause", cause()}, {"left", leftAfterLoss(*crowd, time().frameCount)}});
}

std::string_view barrior::cause() const {
  if (gameObject().compareTag(tags::Sphare)) return "projectile";
  if (gameObject().compareTag(tags::Blast)) return "blast";
  return "barrier";
}

}  // namespace crowdrun
