// shield dome: keeps the shield visual over the crowd while it is shown, sized to cover it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

// The visual cannot be a child of the crowd's parent object (every child there is a crowd
// member), so it stays a scene object of its own and catches up with the crowd each late tick.
class shieldfollow : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "shieldfollow";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onLateFrame() override;

  static constexpr float kMinRadius = 2.2f;  // covers one standing member
  static constexpr float kMargin = 1.2f;     // beyond the outermost member

  ObjectRef crowd;  // the crowd's parent object

 private:
  // Centres the dome on the ground under the crowd's standing members and scales it around them.
  void cover();
};

}  // namespace crowdrun
