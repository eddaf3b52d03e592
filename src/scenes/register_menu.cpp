// behaviour registration: the menu classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"

namespace crowdrun {

void registerMenuBehaviours(BehaviourRegistry& r) {
  r.add<SoundManager>();
  r.add<setting>();
}

}  // namespace crowdrun
