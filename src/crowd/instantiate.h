// cannon-level spawner: sends ten runners down the lane, then ends the level as won
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class instantiate : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "instantiate";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;

  TemplateRef enemyy;  // the runner

 private:
  Routine spawn();

  float posx = 0.0f;
  int asd = 10;
};

}  // namespace crowdrun
