// crowd counter: counts crowd members leaving its trigger volume
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class asdzxc : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "asdzxc";
  std::string_view className() const override { return kClassName; }

  void onCreate() override;
  void onTriggerExit(GameObject& other) override;

  static SharedInstance<asdzxc> instance;

  int a = 0;  // exits of unshielded crowd members so far
};

}  // namespace crowdrun
