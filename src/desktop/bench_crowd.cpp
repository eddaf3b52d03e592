// a crowd for measuring the window: the level starts with many members, in rows across the track
#include "desktop/bench_crowd.h"

#include "core/tags.h"
#include "platform/scene.h"

namespace crowdrun {

bool BenchCrowd::fill(Scene& scene, int members, std::string& error) {
  if (members < 1 || members > kMost) {
    error = "--crowd must be between 1 and " + std::to_string(kMost) + ", got " + std::to_string(members);
    return false;
  }
  GameObject* crowd = scene.findWithTag(tags::Player);
  if (!crowd || crowd->childCount() == 0) {
    error = "--crowd needs a level: the scene has no crowd";
    return false;
  }
  const Vec3 first = crowd->child(0)->position();
  const TemplateRef member{"companion"};
  int slot = 0;
  for (auto have = static_cast<int>(crowd->childCount()); have < members; ++slot) {
    const int row = slot / kPerRow, column = slot % kPerRow;
    if (row == kRowsBehind && column == kPerRow / 2) continue;  // the first member's place
    const Vec3 at =
        first + Vec3{static_cast<float>(column - kPerRow / 2), 0.0f, static_cast<float>(row - kRowsBehind)} * kSpacing;
    scene.instantiate(member, at, kIdentity, crowd);
    ++have;
  }
  return true;
}

}  // namespace crowdrun
