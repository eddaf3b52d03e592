// keyboard and gamepad play: Space or a pad's button held runs, the arrow keys or the stick steer,
// turned into the very touches a finger would make
#pragma once

#include "desktop/pointer_router.h"
#include "platform/math.h"

namespace crowdrun {

// One more finger for the pointer router: down while the run key is held (or while steering),
// slid sideways while an arrow key or the stick is held, lifted when all are let go. Recordings
// and replays see nothing but touches.
class KeySteering {
 public:
  static constexpr float kStartX = 360.0f;  // where the finger goes down, game pixels
  static constexpr float kStartY = 320.0f;
  static constexpr float kPixelsPerFrame = 8.0f;  // an arrow key held, or the stick all the way over
  static constexpr float kStickDeadZone = 0.25f;

  void setRun(bool held) { run_ = held; }
  void setLeft(bool held) { left_ = held; }
  void setRight(bool held) { right_ = held; }
  // The stick's sideways position, -1 (left) to 1 (right).
  void setStick(float x);
  // Every key and the stick let go (the window lost the keyboard).
  void releaseAll();

  // Once per frame, before the router's events are taken: puts the finger down, slides it, or
  // lifts it.
  void update(PointerRouter& router);
  bool down() const { return down_; }

 private:
  float steer() const;

  bool run_ = false, left_ = false, right_ = false;
  float stick_ = 0.0f;
  bool down_ = false;
  Vec2 at_{kStartX, kStartY};
};

}  // namespace crowdrun
