// behaviour registration: the runner classes
#include "runner/SwipeDetector.h"
#include "runner/SwipeDrawer.h"
#include "runner/SwipeLogger.h"
#include "runner/camfolloww.h"
#include "runner/player.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

void registerRunnerBehaviours(BehaviourRegistry& r) {
  r.add<SwipeDetector>();
  r.add<SwipeDrawer>();
  r.add<SwipeLogger>();
  r.add<player>();
  r.add<camfolloww>();
}

}  // namespace crowdrun
