// constant spinner: turns its object about the world vertical at 100 degrees a second
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class Rotate : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "Rotate";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
  void onFrame() override;

  static constexpr float kDegreesPerSecond = 100.0f;

 private:
  Vec3 angle{0.0f};  // Euler angles; only y changes, so the x and z tilt stay as placed
};

}  // namespace crowdrun
