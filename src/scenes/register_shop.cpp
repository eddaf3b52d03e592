// behaviour registration: the shop classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "shop/StoreManager.h"
#include "shop/animapropss.h"
#include "shop/colormacth.h"
#include "shop/colormacthtext.h"
#include "shop/colormix.h"
#include "shop/flagcolor.h"
#include "shop/flamecolor.h"
#include "shop/main.h"
#include "shop/materialcolor.h"
#include "shop/randomcolor.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"

namespace crowdrun {

// Adds the shop classes to the caller's registry, which is the only thing this function touches,
// so it can run before any scene is built.
void registerShopBehaviours(BehaviourRegistry& r) {
  r.add<StoreManager>();
  r.add<weaponspawncode>();
  r.add<sheildspawncode>();
  r.add<materialcolor>();
  r.add<colormix>();
  r.add<animapropss>();
  r.add<colormacth>();
  r.add<colormacthtext>();
  r.add<flagcolor>();
  r.add<flamecolor>();
  r.add<randomcolor>();
  // Here main is a class from the shop headers, not the program's entry function.
  r.add<main>();
}

}  // namespace crowdrun
