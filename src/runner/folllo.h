// placeholder behaviour of a few display objects: does nothing
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class folllo : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "folllo";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
  void onFrame() override;
};

}  // namespace crowdrun
