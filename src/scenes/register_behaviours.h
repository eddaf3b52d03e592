// behaviour registration, one function per game folder (each in its own register_*.cpp)
#pragma once

namespace crowdrun {

class BehaviourRegistry;

void registerLevelBehaviours(BehaviourRegistry& r);
void registerRunnerBehaviours(BehaviourRegistry& r);
void registerCrowdBehaviours(BehaviourRegistry& r);
void registerMenuBehaviours(BehaviourRegistry& r);
void registerRewardBehaviours(BehaviourRegistry& r);
void registerHazardBehaviours(BehaviourRegistry& r);
void registerCannonBehaviours(BehaviourRegistry& r);
void registerPickupBehaviours(BehaviourRegistry& r);
void registerShopBehaviours(BehaviourRegistry& r);

}  // namespace crowdrun
