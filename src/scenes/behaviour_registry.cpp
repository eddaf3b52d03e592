// behaviour registry: the game's classes
#include "scenes/behaviour_registry.h"

#include "scenes/register_behaviours.h"

namespace crowdrun {

// Turns a class name from scene data into a new behaviour, and builds the one table of classes the
// game shares. The register functions fill that table on the first call of game(), and callers
// then get it as const. An unknown name makes a null pointer, not an error.
std::shared_ptr<Behaviour> BehaviourRegistry::make(std::string_view name,
                                                   const std::shared_ptr<BlockPools>& pools) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second(pools);
}

std::vector<std::string> BehaviourRegistry::names() const {
  std::vector<std::string> out;
  // The map is ordered by key, so the names come out sorted, not in the order they were
  // registered.
  for (const auto& [n, f] : factories_) out.push_back(n);
  return out;
}

const BehaviourRegistry& BehaviourRegistry::game() {
  static const BehaviourRegistry registry = [] {
    BehaviourRegistry r;
    registerLevelBehaviours(r);
    registerRunnerBehaviours(r);
    registerCrowdBehaviours(r);
    registerMenuBehaviours(r);
    registerRewardBehaviours(r);
    registerHazardBehaviours(r);
    registerCannonBehaviours(r);
    registerPickupBehaviours(r);
    registerShopBehaviours(r);
    return r;
  }();
  return registry;
}

}  // namespace crowdrun
