// behaviour registration: the runner classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

void registerRunnerBehaviours(BehaviourRegistry&) {}

}  // namespace crowdrun
