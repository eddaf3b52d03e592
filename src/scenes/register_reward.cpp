// behaviour registration: the reward classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "rewards/Testing.h"

namespace crowdrun {

void registerRewardBehaviours(BehaviourRegistry& r) { r.add<Testing>(); }

}  // namespace crowdrun
