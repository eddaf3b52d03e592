// coin pick-up: 20 coins into the stored total when a crowd member runs into it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class collectablecoin : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "collectablecoin";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;

  static constexpr int kWorth = 20;  // coins per pick-up

 private:
  // Members running in side by side all enter in the same step, before the destroy takes effect:
  // the coin pays the first of them only.
  bool taken_ = false;
};

}  // namespace crowdrun
