// cannon-level spawner: the wave of runners and the win at its end
#include "crowd/instantiate.h"

#include <string>

#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/object_calls.h"

namespace crowdrun {

namespace {
// The lane the runners come down, across x.
constexpr float kLaneLeft = 1075.0f;
constexpr float kLaneRight = 1105.0f;
}  // namespace

void instantiate::bindFields(FieldBinder& f) { f.field("enemyy", enemyy); }

// ---- before the first frame -----------------------------------------------------------------
void instantiate::onStart() { startRoutine("spawn", spawn()); }

// ---- timed routines -------------------------------------------------------------------------
// A runner every 3 seconds, ten in all, then 6 seconds more: the level is won 36 seconds after
// the start, whatever became of the runners.
Routine instantiate::spawn() {
  for (int i = 0; i < asd; ++i) {
    posx = random().range(kLaneLeft, kLaneRight);
    const Vec3 here = gameObject().position();
    scene().instantiate(enemyy, Vec3{posx, here.y, here.z}, kIdentity);
    ctx().events().record("runner spawned", {{"x", posx}});
    co_await waitSeconds(3.0);
  }
  co_await waitSeconds(6.0);

  GameManager& level = *GameManager::instance.operator->();
  level.complete = true;
  switchCamera(level.maincam, true);
  switchCamera(level.cam2, false);
  platorm& arena = *platorm::instance.operator->();
  arena.Win->setActive(true);
  ctx().events().record("level won", {{"level", level.levelNo}});
  arena.asssd();
}

}  // namespace crowdrun
