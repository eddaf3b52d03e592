// win fireworks: six bursts at the scene's firework points
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class fireworks : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "fireworks";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onCreate() override;

  // Launches the win fireworks: the three effects, in order, at the first launch point, then
  // the same three at the second.
  void fireee();

  static SharedInstance<fireworks> instance;

  std::vector<ObjectRef> pointss;  // launch points; the scene gives at least two
  TemplateRef fireworktemplate1, fireworktemplate2, fireworktemplate3;
};

}  // namespace crowdrun
