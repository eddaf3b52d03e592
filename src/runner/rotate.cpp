// drag spinner about the object's own vertical: 0.31 degrees per pixel, with the drag, first touch
#include "runner/rotate.h"

namespace crowdrun {

// ---- each frame -----------------------------------------------------------------------------
void rotate::onFrame() {
  const Input& in = input();
  if (in.touchCount() < 1) return;
  const Touch& t = in.touch(0);
  switch (t.phase) {
    case TouchPhase::Began: startX = t.position.x; break;
    case TouchPhase::Moved:
      lastMove = t.deltaPosition;
      gameObject().rotate(Vec3{0.0f, lastMove.x * kDegreesPerPixel, 0.0f}, Space::Self);
      break;
    case TouchPhase::Ended: log("Touch Phase Ended."); break;
    default: break;
  }
}

}  // namespace crowdrun
