// track panels: the crowd reaching them starts their "panal" animation
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class panaldisappear : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "panaldisappear";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onTriggerEnter(GameObject& other) override;

  ObjectRef panal, panal2;  // each with an animation controller
};

}  // namespace crowdrun
