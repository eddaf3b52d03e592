// behaviour registration: the menu classes
#include "menus/NewBehaviourScript.h"
#include "menus/SoundManager.h"
#include "menus/btnoff.h"
#include "menus/cccc.h"
#include "menus/checksplash.h"
#include "menus/checktoactivepanal.h"
#include "menus/closepanal.h"
#include "menus/destroysplash.h"
#include "menus/gffhg.h"
#include "menus/ne.h"
#include "menus/newa.h"
#include "menus/setting.h"
#include "menus/timmmm.h"
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"

namespace crowdrun {

// Adds the menu classes to the caller's registry, each named as a template argument and not as a
// string, so a class that is renamed or removed without changing its line here stops the build
// instead of surfacing later at run time.
void registerMenuBehaviours(BehaviourRegistry& r) {
  r.add<SoundManager>();
  r.add<setting>();
  r.add<checktoactivepanal>();
  r.add<closepanal>();
  r.add<NewBehaviourScript>();
  r.add<gffhg>();
  r.add<ne>();
  r.add<newa>();
  r.add<btnoff>();
  r.add<cccc>();
  r.add<destroysplash>();
  r.add<timmmm>();
  r.add<checksplash>();
}

}  // namespace crowdrun
