// run trace: every N frames, where the camera and each crowd member stand, for chasing a crowd fault
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace crowdrun {

class Scene;

// Samples the scene after every `every`-th frame (frames counted from 1): the main camera's
// position and, for each member of the crowd (the children of the object tagged "Player"), its
// name, whether it is active, its x and z, its height (y), its tag and each of its behaviours
// with whether it is on. The report lists the samples as its "trace".
class RunTrace {
 public:
  explicit RunTrace(std::int64_t every);  // every >= 1

  // After a frame has run; samples when `frame` is a multiple of the interval.
  void afterFrame(const Scene& scene, std::uint64_t frame, double gameTime);

  const nlohmann::ordered_json& samples() const { return samples_; }  // an array

 private:
  std::int64_t every_;
  nlohmann::ordered_json samples_ = nlohmann::ordered_json::array();
};

}  // namespace crowdrun
