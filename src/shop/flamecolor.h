// flame in the level colour: sets its particles' start colour once, before its first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class flamecolor : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "flamecolor";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
