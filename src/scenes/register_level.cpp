// behaviour registration: the level classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "level/GameManager.h"
#include "level/platorm.h"

namespace crowdrun {

void registerLevelBehaviours(BehaviourRegistry& r) {
  r.add<GameManager>();
  r.add<platorm>();
}

}  // namespace crowdrun
