// hitch-hiker: a character that rides along on the first crowd member and joins the fight pose
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class compa : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "compa";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

 private:
  ObjectRef asd;                                  // the crowd member it rides on
  Animator::Handle moveSpeedParam_, fightParam_;  // looked up at the first fighting frame
  bool paramsLooked_ = false;
};

}  // namespace crowdrun
