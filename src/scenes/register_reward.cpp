// behaviour registration: the reward classes
#include "rewards/Adss.h"
#include "rewards/ShareAndRate.h"
#include "rewards/Testing.h"
#include "rewards/btnscriptforrward.h"
#include "rewards/rewardeddscript.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

// Adds the five reward classes to the caller's registry, passing each as a type only, with no
// arguments and no result to check.
void registerRewardBehaviours(BehaviourRegistry& r) {
  r.add<Testing>();
  r.add<Adss>();
  r.add<rewardeddscript>();
  r.add<btnscriptforrward>();
  r.add<ShareAndRate>();
}

}  // namespace crowdrun
