// behaviour registration: the shop classes
#include "scenes/behaviour_registry.h"
#include "scenes/register_behaviours.h"
#include "shop/StoreManager.h"
#include "shop/materialcolor.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"

namespace crowdrun {

void registerShopBehaviours(BehaviourRegistry& r) {
  r.add<StoreManager>();
  r.add<weaponspawncode>();
  r.add<sheildspawncode>();
  r.add<materialcolor>();
}

}  // namespace crowdrun
