// autopilot: press what the screen offers, hold the finger down, steer
#include "sim/autopilot.h"

#include "platform/input.h"
#include "platform/scene.h"

namespace crowdrun {

void Autopilot::decide(Scene& scene, Context&, TouchTracker& touches, std::vector<std::string>&) {
  (void)scene;
  if (!holding_) {
    touches.down(0, {fingerX_, 400.0f});
    holding_ = true;
  }
}

}  // namespace crowdrun
