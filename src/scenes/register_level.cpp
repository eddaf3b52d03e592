// behaviour registration: the level classes
#include "level/GameManager.h"
#include "level/camanimation.h"
#include "level/castle.h"
#include "level/fireworks.h"
#include "level/panaldisappear.h"
#include "level/platorm.h"
#include "level/starrrrr.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

// Adds the level classes to the registry the caller passes in.
void registerLevelBehaviours(BehaviourRegistry& r) {
  r.add<GameManager>();
  // checkBuilds refuses a scene that holds a platorm but no GameManager, so scene data using this
  // class depends on the one above.
  r.add<platorm>();
  r.add<starrrrr>();
  r.add<camanimation>();
  r.add<panaldisappear>();
  r.add<castle>();
  r.add<fireworks>();
}

}  // namespace crowdrun
