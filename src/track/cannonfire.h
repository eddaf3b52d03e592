// touch cannon: every press on the screen fires a ball from its muzzle point
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class cannonfire : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "cannonfire";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onFrame() override;

  // The ball is an object template: each press makes a copy of it. The push the original gives
  // its referenced body every physics step therefore has no body in the level to act on, so the
  // copies fly on what their template gives them (a starting velocity).
  TemplateRef ball;
  ObjectRef point;  // where copies appear
};

}  // namespace crowdrun
