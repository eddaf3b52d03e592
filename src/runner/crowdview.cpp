// crowd view: helps the follow camera keep the crowd on the screen: on the track it stays with
// the crowd's front when the member it follows falls behind (stopped or left aside), and while
// the enemy team is out it backs off to take in the whole fight, looking down on it
#include "runner/crowdview.h"

#include <algorithm>
#include <cmath>

#include "core/tags.h"
#include "level/platorm.h"
#include "runner/camfolloww.h"
#include "runner/crowdmember.h"

namespace crowdrun {

void crowdview::bindFields(FieldBinder& f) {
  f.field("lag", lag);
  f.field("margin", margin);
  f.field("nearest", nearest);
  f.field("catchUp", catchUp);
  f.field("pitch", pitch);
  f.field("screenAspect", screenAspect);
}

// ---- before the first frame ---------------------------------------------------------------------
void crowdview::onStart() {
  // The same offset the follow camera takes, from the same places.
  if (const camfolloww* follow = gameObject().behaviour<camfolloww>())
    if (const GameObject* followed = follow->player.get()) offset_ = gameObject().position() - followed->position();
}

// ---- late in the frame (after the follow camera) ----------------------------------------------
void crowdview::onLateFrame() {
  scene().findAllWithTag(tags::Enemy, enemies_);
  if (enemies_.empty())
    keepUp();
  else
    frameFight(enemies_);
}

// ---- the two ways it helps, late in the frame --------------------------------------------------
void crowdview::keepUp() {
  const camfolloww* follow = gameObject().behaviour<camfolloww>();
  const platorm* arena = platorm::instance.get();
  if (!follow || !follow->enabled() || !arena || !arena->playerrrr) return;
  const GameObject* followed = follow->player.get();
  if (!followed) return;
  // The members' objects lie far apart in memory: each is asked for a few members ahead of its
  // turn.
  constexpr std::size_t kFetchAhead = 8;
  const std::vector<GameObject*>& members = arena->playerrrr->children();
  float front = -1e9f;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + kFetchAhead < members.size()) crowdmember::fetchState(*members[i + kFetchAhead]);
    const GameObject* m = members[i];
    if (m->activeInHierarchy() && (m->compareTag(tags::Companion) || m->compareTag(tags::Shielded)))
      front = std::max(front, m->position().z);
  }
  // The follow camera has just put itself behind the followed member; no further back than `lag`
  // behind the front.
  const float z = std::max(followed->position().z, front - lag);
  if (z > followed->position().z) {
    const Vec3 p = gameObject().position();
    gameObject().setPosition({p.x, p.y, z + offset_.z});
  }
}

void crowdview::frameFight(const std::vector<GameObject*>& enemies) {
  const platorm* arena = platorm::instance.get();
  if (!arena) return;
  const Camera* camera = gameObject().get<Camera>();
  if (!camera) return;

  // Only who stands on the arena: members left behind on the track or fallen off it are no part
  // of the fight.
  const Vec3 middle = arena->gameObject().position();
  const Vec3 half = arena->gameObject().lossyScale() * 0.5f + Vec3{2.0f};
  Vec3 lo{1e9f}, hi{-1e9f};
  int fighters = 0;
  auto take = [&](const GameObject& o) {
    const Vec3 p = o.position();
    if (std::fabs(p.x - middle.x) > half.x || std::fabs(p.z - middle.z) > half.z) return;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    ++fighters;
  };
  for (const GameObject* e : enemies) take(*e);
  if (const GameObject* crowd = arena->playerrrr.get())
    for (const GameObject* m : crowd->children())
      if (m->activeInHierarchy() && (m->compareTag(tags::Companion) || m->compareTag(tags::Shielded))) take(*m);

  if (fighters == 0) return;
  const Vec3 centre = (lo + hi) * 0.5f;
  const float halfWidth = (hi.x - lo.x) * 0.5f + margin;
  const float halfDepth = (hi.z - lo.z) * 0.5f + margin;
  const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
  // Far enough back that the widest row fits across and the deepest fits up the screen.
  const float distance = std::max(
      {nearest, halfWidth / std::max(tanHalf * screenAspect, 0.05f), 2.2f * halfDepth / std::max(tanHalf, 0.05f)});
  // From where it was last frame: the follow camera has put it back on the track since.
  if (!framing_) {
    placed_ = gameObject().position();
    turned_ = gameObject().rotation();
  }
  framing_ = true;
  const float blend = 1.0f - std::exp(-catchUp * time().deltaTime);
  // Looking down more steeply than along the track, so the front rank hides less of the fight.
  const Quat steep = quatFromEuler(Vec3{pitch, gameObject().eulerAngles().y, 0.0f});
  turned_ = glm::slerp(turned_, steep, blend);
  gameObject().setRotation(turned_);
  const Vec3 target = centre - gameObject().forward() * distance;
  placed_ = glm::mix(placed_, target, blend);
  gameObject().setPosition(placed_);
}

}  // namespace crowdrun
