// exploding sphere: a blast at start, a second one 4 seconds later, then it is gone
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class spherescript : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "spherescript";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;

  TemplateRef blast;  // the explosion effect; any harm comes from what the template carries

 private:
  Routine des();
};

}  // namespace crowdrun
