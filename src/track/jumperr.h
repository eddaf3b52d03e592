// jump ramp: the pad's own script; the member's steering does the launch on the "jump" tag
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class jumperr : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "jumperr";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;
};

}  // namespace crowdrun
