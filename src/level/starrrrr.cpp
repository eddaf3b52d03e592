// splash scene hand-over
#include "level/starrrrr.h"

namespace crowdrun {

namespace {
constexpr int kGameSceneIndex = 1;  // the splash scene is 0
}  // namespace

// ---- before the first frame -----------------------------------------------------------------
void starrrrr::onStart() { startRoutine("load", load()); }

// ---- routines -------------------------------------------------------------------------------
Routine starrrrr::load() {
  co_await waitSeconds(2.0);
  ctx().scenes->loadScene(kGameSceneIndex);
}

}  // namespace crowdrun
