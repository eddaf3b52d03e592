// autopilot: a built-in player that plays through the same input a person gives
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

class Scene;
struct Context;
class TouchTracker;
class Shopper;

// It looks at the scene the way a player looks at the screen (where the crowd is, where the
// idle characters and hazards are, which buttons are showing) and answers with touches and
// button presses only: it never calls into the game or changes the scene.
class Autopilot {
 public:
  void decide(Scene& scene, const Context& ctx, TouchTracker& touches, std::vector<std::string>& presses);
  // With a shopper, each start menu begins with a visit to the shop.
  void setShopper(Shopper* shopper) { shopper_ = shopper; }

 private:
  enum class Phase { Menu, Opening, Running };
  float steerTarget(Scene& scene, Vec3 crowd) const;
  void release(TouchTracker& touches);

  Phase phase_ = Phase::Menu;
  const Scene* scene_ = nullptr;  // the scene the phase belongs to
  std::uint64_t waitUntil_ = 0;
  bool holding_ = false;
  Vec2 finger_{360.0f, 420.0f};
  Shopper* shopper_ = nullptr;
};

}  // namespace crowdrun
