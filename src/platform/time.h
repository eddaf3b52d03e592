// time: frame time, game time (scaled, frozen at time scale 0), real time, time scale
#pragma once

#include <cstdint>

namespace crowdrun {

struct Time {
  static constexpr float kPhysicsStep = 0.02f;

  float deltaTime = 0.0f;          // game seconds of this frame (kPhysicsStep inside a physics step)
  float unscaledDeltaTime = 0.0f;  // real seconds of this frame
  double time = 0.0;               // game seconds since the engine started
  double realTime = 0.0;           // real seconds since the engine started
  float timeScale = 1.0f;          // survives scene loads, as the level code expects
  std::uint64_t frameCount = 0;    // frames run so far, counting the one in progress
};

}  // namespace crowdrun
