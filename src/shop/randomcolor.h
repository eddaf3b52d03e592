// colour of its own: tints its renderer once with a bright colour drawn for it alone
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class randomcolor : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "randomcolor";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
