// keyboard and gamepad play: the run key and the steering as one finger's touches
#include "desktop/key_steering.h"

#include <algorithm>
#include <cmath>

namespace crowdrun {

void KeySteering::setStick(float x) {
  x = std::clamp(x, -1.0f, 1.0f);
  // Outside the dead zone the stick's travel is mapped onto the whole range of speeds.
  stick_ = std::fabs(x) < kStickDeadZone ? 0.0f
                                         : std::copysign((std::fabs(x) - kStickDeadZone) / (1.0f - kStickDeadZone), x);
}

void KeySteering::releaseAll() {
  run_ = left_ = right_ = false;
  stick_ = 0.0f;
}

float KeySteering::steer() const {
  float s = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
  if (s == 0.0f) s = stick_;
  return s;
}

void KeySteering::update(PointerRouter& router) {
  const PointerSource me = PointerSource::keys();
  const bool want = run_ || steer() != 0.0f;
  if (want && !down_) {
    at_ = Vec2{kStartX, kStartY};
    router.press(me, at_);
    down_ = true;
    return;  // the finger goes down this frame and moves from the next
  }
  if (!want && down_) {
    router.release(me, at_);
    down_ = false;
    return;
  }
  if (down_ && steer() != 0.0f) {
    at_.x = std::clamp(at_.x + steer() * kPixelsPerFrame, 0.0f, 720.0f);
    router.drag(me, at_);
  }
}

}  // namespace crowdrun
