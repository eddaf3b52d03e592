// constant spinner about the object's own axes, one switch per axis and direction
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class Autorotatescript : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "Autorotatescript";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onFrame() override;

  float speed = 0.0f;  // degrees per second
  bool ForwardX = false, ForwardY = false, ForwardZ = false;
  bool ReverseX = false, ReverseY = false, ReverseZ = false;
};

}  // namespace crowdrun
