// cannon-level runner: runs straight ahead, pays 20 coins when a ball hits it, vanishes at the cannon
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class run : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "run";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

  TemplateRef sprite;  // the effect shown where it was shot
  ObjectRef point;     // where `sprite` appears, normally a point on the runner
  int count22 = 0;
};

}  // namespace crowdrun
