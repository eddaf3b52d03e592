// shield pick-up: raises the crowd's shield for a while when an unshielded member runs into it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class shieldscript : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "shieldscript";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;

 private:
  bool taken_ = false;  // one shield per pick-up, however many members enter at once
};

}  // namespace crowdrun
