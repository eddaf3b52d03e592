// behaviour registration: the cannon levels (the cannons and the runner wave)
#include "crowd/instantiate.h"
#include "crowd/run.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "track/Cannon.h"
#include "track/cannonfire.h"

namespace crowdrun {

void registerCannonBehaviours(BehaviourRegistry& r) {
  r.add<Cannon>();
  r.add<cannonfire>();
  r.add<instantiate>();
  r.add<run>();
}

}  // namespace crowdrun
