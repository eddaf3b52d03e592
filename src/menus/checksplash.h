// splash check: placed in the splash scene, does nothing
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class checksplash : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "checksplash";
  std::string_view className() const override { return kClassName; }
};

}  // namespace crowdrun
