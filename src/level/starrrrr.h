// splash scene: moves on to the game scene after 2 seconds
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class starrrrr : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "starrrrr";
  std::string_view className() const override { return kClassName; }

  void onStart() override;

 private:
  Routine load();
};

}  // namespace crowdrun
