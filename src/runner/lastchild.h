// interface order: keeps its object last among its siblings, so it is drawn above them
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class lastchild : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "lastchild";
  std::string_view className() const override { return kClassName; }

  void onFrame() override;
};

}  // namespace crowdrun
