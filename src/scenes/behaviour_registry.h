// behaviour registry: the game's behaviour classes by the names scene data uses for them
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class BehaviourRegistry {
 public:
  // Makes one in storage from the pools given (a scene's), or on the heap without them.
  using Factory = std::function<std::shared_ptr<Behaviour>(const std::shared_ptr<BlockPools>& pools)>;
  template <class T>
  void add() {
    factories_[std::string(T::kClassName)] = [](const std::shared_ptr<BlockPools>& pools) {
      return makeBehaviourIn<T>(pools);
    };
  }
  std::shared_ptr<Behaviour> make(std::string_view name, const std::shared_ptr<BlockPools>& pools = nullptr) const;
  // The maker of a class, kept by callers that make many of it (null for an unknown name).
  const Factory* factory(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
  }
  bool has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
  std::vector<std::string> names() const;

  // Every behaviour class of the game.
  static const BehaviourRegistry& game();

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace crowdrun
