// arena view: while the enemy team is out, the follow camera backs off to take in the whole
// fight, every crowd member and every enemy, looking down on it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class arenaview : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "arenaview";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onLateFrame() override;

  float margin = 1.5f;           // world units kept around the outermost fighter
  float nearest = 14.0f;         // the camera comes no closer to the fight's centre than this
  float catchUp = 4.0f;          // how quickly it moves to its new place, per second
  float pitch = 52.0f;           // degrees it looks down on the fight
  float screenAspect = 0.5625f;  // the screen's width over its height

 private:
  bool framing_ = false;                 // moved to the fight at least once
  Vec3 placed_{0.0f};                    // where it put the camera last frame
  Quat turned_{1.0f, 0.0f, 0.0f, 0.0f};  // and how it turned it
};

}  // namespace crowdrun
