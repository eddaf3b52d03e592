// arena enemy: runs at a random crowd member and, on contact, freezes the crowd for the fight
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class enemy : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "enemy";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

  // Picks a new crowd member to run at.
  void checkwaypoint();

  static SharedInstance<enemy> instance;

  ObjectRef Moon, Sun;
  bool playerr = false;
  bool attacked = false;

 private:
  int w = 0;
  ObjectRef wayPoint;
  Vec3 wayPointPos{0.0f};
  float speed = 30.0f;
};

}  // namespace crowdrun
