// behaviour registration: the pick-ups of the track and the shield visual
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "track/collectablecoin.h"
#include "track/collectablekey.h"
#include "track/collectables.h"
#include "track/insshielddd.h"
#include "track/keylogicscript.h"
#include "track/shieldfollow.h"
#include "track/shieldscript.h"

namespace crowdrun {

void registerPickupBehaviours(BehaviourRegistry& r) {
  r.add<collectablecoin>();
  r.add<collectablekey>();
  r.add<keylogicscript>();
  r.add<collectables>();
  r.add<shieldscript>();
  r.add<insshielddd>();
  r.add<shieldfollow>();
}

}  // namespace crowdrun
