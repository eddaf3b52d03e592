// behaviour registration: the track's hazards
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "track/barrior.h"
#include "track/jumperr.h"
#include "track/spherescript.h"
#include "track/toplayyerr.h"

namespace crowdrun {

// Adds the four hazard classes to the registry passed in by reference, which stays the caller's
// and is not kept here.
void registerHazardBehaviours(BehaviourRegistry& r) {
  r.add<barrior>();
  r.add<jumperr>();
  r.add<spherescript>();
  r.add<toplayyerr>();
}

}  // namespace crowdrun
