// behaviour registration: the crowd classes
#include "crowd/addtocom.h"
#include "crowd/asdzxc.h"
#include "crowd/asdzzzzzz.h"
#include "crowd/asissstans.h"
#include "crowd/comaaaa.h"
#include "crowd/compa.h"
#include "crowd/enemy.h"
#include "crowd/follow.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

// Adds the eight crowd behaviour types to the caller's registry, one call per type; a further
// crowd class needs both its header included above and a line here.
void registerCrowdBehaviours(BehaviourRegistry& r) {
  r.add<asissstans>();
  r.add<asdzxc>();
  r.add<addtocom>();
  r.add<asdzzzzzz>();
  r.add<enemy>();
  r.add<follow>();
  r.add<comaaaa>();
  r.add<compa>();
}

}  // namespace crowdrun
