// power-up pick-up: every crowd member invincible for half a second, once per member touching it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class collectables : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "collectables";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onTriggerEnter(GameObject& other) override;

  static constexpr double kLasts = 0.5;  // game seconds

  ObjectRef player;  // the crowd's parent object

 private:
  // Runs overlap and act on their own: the first to end clears the flag for every member.
  Routine powerup();
};

}  // namespace crowdrun
