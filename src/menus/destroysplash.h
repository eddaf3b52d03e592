// splash remover: its object is destroyed 2 seconds after its first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class destroysplash : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "destroysplash";
  std::string_view className() const override { return kClassName; }

  void onFrame() override;
};

}  // namespace crowdrun
