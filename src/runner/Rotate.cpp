// constant spinner about the world vertical, keeping the tilt it was placed with
#include "runner/Rotate.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void Rotate::onStart() { angle = gameObject().eulerAngles(); }

// ---- each frame -----------------------------------------------------------------------------
void Rotate::onFrame() {
  angle.y += kDegreesPerSecond * time().deltaTime;
  gameObject().setEulerAngles(angle);
}

}  // namespace crowdrun
