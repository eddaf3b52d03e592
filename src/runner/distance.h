// placeholder behaviour: keeps two object slots and a distance that nothing uses
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class distance : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "distance";
  std::string_view className() const override { return kClassName; }

 private:
  ObjectRef otherEntity;
  float distance1 = 0.1f;
  ObjectRef thisEntity;
};

}  // namespace crowdrun
