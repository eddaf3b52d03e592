// crowd member's stop: halts the member at the arena spot tagged "hue"
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class follow : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "follow";
  std::string_view className() const override { return kClassName; }

  // Runs whether this behaviour is switched on or not.
  void onTriggerEnter(GameObject& other) override;
};

}  // namespace crowdrun
