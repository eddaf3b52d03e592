// drag spinner: every finger dragged sideways turns the object about the world vertical
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class hkj : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "hkj";
  std::string_view className() const override { return kClassName; }

  void onFrame() override;

 private:
  float rotationRate = 3.0f;  // degrees per pixel; a drag to the right turns it the negative way
};

}  // namespace crowdrun
