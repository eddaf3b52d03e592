// follow camera: keeps its track offset to the first crowd member; an emptied crowd loses the run
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class camfolloww : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "camfolloww";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

  ObjectRef player;  // the followed crowd member; replaced by the first member once it is gone

 private:
  Vec3 offset{0.0f};  // camera position minus the followed member's, taken before the first frame
};

}  // namespace crowdrun
