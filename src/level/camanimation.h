// opening camera move from the start control, its hand-over to the follow camera, the finish marker
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class camanimation : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "camanimation";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

  // The start control: begins the opening camera move (a second call restarts its timing).
  void sattart();

  ObjectRef keypanal;  // shown when the move starts
  ObjectRef bt22;      // one-time hint, shown at the end of the first move ever
  ObjectRef btn;       // shown when the camera reaches the finish marker

 private:
  bool loadingGun = false;
  int atGunTime = 2;   // seconds
  double atGun = 0.0;  // game time at which the move ends
};

}  // namespace crowdrun
