// cannon: fires a heavy ball from its muzzle every 4 seconds, for as long as it is active
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class Cannon : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "Cannon";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;

  ObjectRef ballPos;  // the muzzle: balls appear here and leave against its forward direction
  TemplateRef Ball;   // the projectile, with a rigid body

 private:
  Routine shoot();

  LegacyAnimation* anim = nullptr;
  float forceAmount = 250050.0f;
};

}  // namespace crowdrun
