// autopilot: a built-in player that plays through the same input a person gives
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

class Scene;
class GameObject;
struct Context;
class TouchTracker;
class Shopper;

// It looks at the scene the way a player looks at the screen (where the crowd is, where the
// idle characters, hazards and pick-ups are, which buttons are showing) and answers with touches
// and button presses only: it never calls into the game or changes the scene. Running, it weighs
// every place the crowd could slide to: members kept first (barriers, chasers, bombs, a cannon's
// line, the track's edges), then idle characters to recruit, then coins, keys, shields and
// power-ups. On a cannon level it taps the screen whenever a runner comes down the lane in line
// with a gun.
class Autopilot {
 public:
  void decide(Scene& scene, const Context& ctx, TouchTracker& touches, std::vector<std::string>& presses);
  // With a shopper, each start menu begins with a visit to the shop.
  void setShopper(Shopper* shopper) { shopper_ = shopper; }

 private:
  enum class Phase { Menu, Opening, Running };
  bool newScene(const Scene& scene);
  float steerTarget(Scene& scene, const std::vector<Vec3>& members, std::uint64_t frame) const;
  bool runnerInLine(const Scene& scene) const;
  void release(TouchTracker& touches);

  Phase phase_ = Phase::Menu;
  // The scene the phase belongs to. A reloaded scene may sit where the old one sat, so its first
  // object (gone with the old scene) tells them apart.
  const Scene* scene_ = nullptr;
  std::weak_ptr<const GameObject> sceneMark_;
  std::uint64_t nextShot_ = 0;
  std::uint64_t waitUntil_ = 0;
  bool holding_ = false;
  bool shieldUp_ = false;
  std::uint64_t shieldSince_ = 0;
  Vec2 finger_{360.0f, 420.0f};
  Shopper* shopper_ = nullptr;
};

}  // namespace crowdrun
