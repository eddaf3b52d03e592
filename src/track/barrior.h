// barrier: knocks out an unshielded crowd member that runs into it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

// Reacts to "Companion" only, so shielded members ("asd") pass. Works on whatever object
// carries it: a wall on the track, a cannonball, a sphere's blast. The run's record names the
// cause from the carrying object's tag: "sphare" (a cannonball) is a projectile, "blast" (a
// sphere's explosion) a blast, anything else a barrier. It never checks for an empty crowd.
class barrior : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "barrior";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;

 private:
  std::string_view cause() const;
};

}  // namespace crowdrun
