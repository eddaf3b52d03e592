// self-hiding object: hides itself 2 seconds after its first start
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class btnoff : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "btnoff";
  std::string_view className() const override { return kClassName; }

  void onStart() override;

 private:
  Routine hide();
};

}  // namespace crowdrun
