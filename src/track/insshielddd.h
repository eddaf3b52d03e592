// shield visual switch: shows the shield around the crowd exactly while the shield is up
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class insshielddd : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "insshielddd";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onFrame() override;

  ObjectRef shierld;  // the shield visual
};

}  // namespace crowdrun
