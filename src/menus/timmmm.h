// timed remover: its object is destroyed 2 seconds after it starts
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class timmmm : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "timmmm";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
