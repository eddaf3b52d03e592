// drag spinner: the first finger dragged sideways turns the object about its own vertical
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class rotate : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "rotate";
  std::string_view className() const override { return kClassName; }

  void onFrame() override;

  static constexpr float kDegreesPerPixel = 0.31f;

 private:
  // Scratch values of the last touch; nothing reads them.
  Vec2 lastMove{0.0f};
  float startX = 0.0f;
};

}  // namespace crowdrun
