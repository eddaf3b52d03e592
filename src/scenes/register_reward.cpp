// behaviour registration: the reward classes
#include "rewards/Testing.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

void registerRewardBehaviours(BehaviourRegistry& r) { r.add<Testing>(); }

}  // namespace crowdrun
