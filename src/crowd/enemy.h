// arena enemy: runs at a random crowd member and, on contact, freezes the crowd for the fight
#pragma once

#include <cstdint>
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
  // Something undid part of the crowd's fight freeze (a member stopped at its spot): the next
  // contact freezes the whole crowd again, even within the same frame.
  void freezeUndone() { frozenCrowd_.reset(); }

  static SharedInstance<enemy> instance;
  // Where it runs to: this far beyond its target along +z (in front of a member running at it).
  static constexpr float kStopAhead = 4.0f;

  ObjectRef Moon, Sun;
  bool playerr = false;
  bool attacked = false;

 private:
  void freezeCrowd(GameObject& crowd);

  int w = 0;
  ObjectRef wayPoint;
  Vec3 wayPointPos{0.0f};
  float speed = 30.0f;
  Animator::Handle moveSpeedParam_;  // looked up at the first frame
  bool paramsLooked_ = false;

  // On the shared instance, for the whole team: the crowd's last freeze, so that the many
  // contacts of one frame walk the crowd once.
  ObjectRef frozenCrowd_;
  std::uint64_t frozenFrame_ = 0;
  std::size_t frozenMembers_ = 0;
};

}  // namespace crowdrun
