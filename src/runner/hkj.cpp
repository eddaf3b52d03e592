// drag spinner about the world vertical: 3 degrees per pixel, against the drag, every touch
#include "runner/hkj.h"

#include <string>

namespace crowdrun {

namespace {
std::string at(Vec2 p) { return std::to_string(p.x) + ", " + std::to_string(p.y); }
}  // namespace

// ---- each frame -----------------------------------------------------------------------------
void hkj::onFrame() {
  const Input& in = input();
  for (int n = 0; n < in.touchCount(); ++n) {
    const Touch& t = in.touch(n);
    switch (t.phase) {
      case TouchPhase::Began:
        log("Touch began");
        log("at " + at(t.position));
        break;
      case TouchPhase::Moved:
        gameObject().rotate(Vec3{0.0f, -t.deltaPosition.x * rotationRate, 0.0f}, Space::World);
        log("Touch moved by " + std::to_string(t.deltaPosition.x));
        break;
      case TouchPhase::Ended: log("Touch ended"); break;
      default: break;
    }
  }
}

}  // namespace crowdrun
