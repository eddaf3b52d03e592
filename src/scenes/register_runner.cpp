// behaviour registration: the runner classes
#include "runner/Autorotatescript.h"
#include "runner/Rotate.h"
#include "runner/SwipeDetector.h"
#include "runner/SwipeDrawer.h"
#include "runner/SwipeLogger.h"
#include "runner/crowdview.h"
#include "runner/camfolloww.h"
#include "runner/distance.h"
#include "runner/folllo.h"
#include "runner/hkj.h"
#include "runner/lastchild.h"
#include "runner/player.h"
#include "runner/rotate.h"
#include "runner/whichanim.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

// Adds the runner classes to the registry the caller passes in, one call per type.
void registerRunnerBehaviours(BehaviourRegistry& r) {
  r.add<SwipeDetector>();
  r.add<SwipeDrawer>();
  r.add<SwipeLogger>();
  r.add<player>();
  // Like SwipeDetector, this class needs a platorm in the same scene, or checkBuilds fails.
  r.add<camfolloww>();
  r.add<crowdview>();
  r.add<Rotate>();
  r.add<Autorotatescript>();
  r.add<hkj>();
  // A different class from Rotate above: the names differ only in case, so neither line replaces
  // the other.
  r.add<rotate>();
  r.add<lastchild>();
  r.add<whichanim>();
  r.add<folllo>();
  r.add<distance>();
}

}  // namespace crowdrun
