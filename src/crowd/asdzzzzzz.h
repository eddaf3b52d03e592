// level-start hold: switches off the steering of the first crowd member
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class asdzzzzzz : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "asdzzzzzz";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
