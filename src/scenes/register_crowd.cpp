// behaviour registration: the crowd classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

void registerCrowdBehaviours(BehaviourRegistry&) {}

}  // namespace crowdrun
