// a crowd for measuring the window: the level starts with many members, in rows across the track
#pragma once

#include <string>

namespace crowdrun {

class Scene;

class BenchCrowd {
 public:
  static constexpr int kMost = 20000;
  static constexpr int kPerRow = 11;
  static constexpr float kSpacing = 0.8f;  // between members, a little more than a collider across
  static constexpr int kRowsBehind = 8;    // rows behind the first member; the rest are ahead of it

  // Adds members to the game scene's crowd until it has `members`: rows of kPerRow across the
  // track, centred on the first member, from kRowsBehind rows behind it forwards, leaving its own
  // place free. False with a reason when the scene has no crowd or the number is out of range.
  static bool fill(Scene& scene, int members, std::string& error);
};

}  // namespace crowdrun
