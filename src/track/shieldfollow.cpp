// shield dome: the centre of the crowd's standing members, on the ground, one radius around them
#include "track/shieldfollow.h"

#include <algorithm>

namespace crowdrun {

namespace {
constexpr float kMemberHalfHeight = 1.0f;  // a member's position is its middle
}

void shieldfollow::bindFields(FieldBinder& f) { f.field("crowd", crowd); }

// ---- before the first frame -----------------------------------------------------------------
void shieldfollow::onStart() { cover(); }

// ---- late frame: after the steering has moved the crowd --------------------------------------
void shieldfollow::onLateFrame() { cover(); }

void shieldfollow::cover() {
  GameObject* parent = crowd.get();
  if (!parent) return;
  Vec3 sum{0.0f};
  int standing = 0;
  for (const GameObject* member : parent->children())
    if (member->activeSelf()) {
      sum += member->position();
      ++standing;
    }
  if (standing == 0) return;  // nothing to cover: the dome stays where it was
  const Vec3 centre = sum / static_cast<float>(standing);
  float reach = 0.0f;
  for (const GameObject* member : parent->children())
    if (member->activeSelf()) {
      const Vec3 d = member->position() - centre;
      reach = std::max(reach, glm::length(Vec3{d.x, 0.0f, d.z}));
    }
  const float radius = std::max(kMinRadius, reach + kMargin);
  GameObject& dome = gameObject();
  dome.setPosition(Vec3{centre.x, centre.y - kMemberHalfHeight, centre.z});
  dome.setLocalScale(Vec3{2.0f * radius});  // the sphere mesh has a diameter of 1
}

}  // namespace crowdrun
