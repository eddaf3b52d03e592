// running track: level 1's track made endless around a crowd of a given size, and the crowd
// filled up in rows of nine, for measures of a whole crowd running
#include "support/running_track.h"

#include <vector>

#include "core/tags.h"
#include "crowd/asissstans.h"
#include "platform/scene.h"

namespace crowdrun {

void makeTrackEndless(Scene& scene, int members) {
  const float back = static_cast<float>(members / 9 + 1) * 0.9f + 10.0f;
  const float front = 200000.0f;
  GameObject* path = scene.findByName("Path");
  // 16 wide: the crowd's nine columns weave 3 units either way and stay over it.
  path->setLocalScale({16.0f, 0.5f, front + back});
  path->setPosition({0.0f, -0.25f, (front - back) / 2.0f});
  scene.collidersChanged(*path);
  for (const char* far : {"arena", "finish", "castle", "castle2", "side1", "side2"}) {
    GameObject* o = scene.findByName(far);
    o->setPosition(o->position() + Vec3{0.0f, 0.0f, 300000.0f});
    scene.collidersChanged(*o);
  }
  int i = 0;
  for (GameObject* root = scene.findByName("level01"); GameObject * idle : root->children())
    if (idle->behaviour<asissstans>()) {
      idle->setPosition({i % 2 ? 20.0f : -20.0f, 1.0f, 12.0f + 40.0f * static_cast<float>(i)});
      ++i;
    }
}

void fillCrowd(Scene& scene, int members) {
  GameObject* crowd = scene.findWithTag(tags::Player);
  const std::vector<GameObject*> own = crowd->children();
  for (int spot = 0; static_cast<int>(crowd->childCount()) < members; ++spot) {
    const Vec3 at{static_cast<float>(spot % 9) - 4.0f, 1.0f, 2.0f - static_cast<float>(spot / 9) * 0.9f};
    bool taken = false;
    for (GameObject* m : own) taken = taken || glm::distance(m->position(), at) < 0.5f;
    if (!taken) scene.instantiate(TemplateRef{"companion"}, at, kIdentity, crowd);
  }
}

}  // namespace crowdrun
