// autopilot: a built-in player that plays through the same input a person gives
#pragma once

#include <string>
#include <vector>

namespace crowdrun {

class Scene;
struct Context;
class TouchTracker;

class Autopilot {
 public:
  // Looks at the scene as a player looks at the screen, and decides this frame's input:
  // touches go into `touches`, button presses into `presses`.
  void decide(Scene& scene, Context& ctx, TouchTracker& touches, std::vector<std::string>& presses);

 private:
  bool holding_ = false;
  float fingerX_ = 360.0f;
  int pressCooldown_ = 0;
};

}  // namespace crowdrun
