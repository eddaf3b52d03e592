// crowd view: helps the follow camera keep the crowd on the screen: on the track it stays with
// the crowd's front when the member it follows falls behind (stopped or left aside), and while
// the enemy team is out it backs off to take in the whole fight, looking down on it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class crowdview : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "crowdview";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onLateFrame() override;

  float lag = 6.0f;              // how far behind the front the followed member may fall, in units
  float margin = 1.5f;           // world units kept around the outermost fighter
  float nearest = 14.0f;         // the camera comes no closer to the fight's centre than this
  float catchUp = 4.0f;          // how quickly it moves to its new place in the arena, per second
  float pitch = 52.0f;           // degrees it looks down on the fight
  float screenAspect = 0.5625f;  // the screen's width over its height

 private:
  void keepUp();
  void frameFight(const std::vector<GameObject*>& enemies);

  Vec3 offset_{0.0f};                    // camera minus followed member, as the follow camera took it
  bool framing_ = false;                 // moved to the fight at least once
  Vec3 placed_{0.0f};                    // where it put the camera last frame
  Quat turned_{1.0f, 0.0f, 0.0f, 0.0f};  // and how it turned it
  std::vector<GameObject*> enemies_;     // the enemies out this frame (the storage kept between frames)
};

}  // namespace crowdrun
