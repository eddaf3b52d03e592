// constant spinner about the object's own axes: a Forward and a Reverse switch on one axis cancel
#include "runner/Autorotatescript.h"

namespace crowdrun {

void Autorotatescript::bindFields(FieldBinder& f) {
  f.field("speed", speed);
  f.field("ForwardX", ForwardX);
  f.field("ForwardY", ForwardY);
  f.field("ForwardZ", ForwardZ);
  f.field("ReverseX", ReverseX);
  f.field("ReverseY", ReverseY);
  f.field("ReverseZ", ReverseZ);
}

// ---- each frame -----------------------------------------------------------------------------
void Autorotatescript::onFrame() {
  const float step = speed * time().deltaTime;
  GameObject& o = gameObject();
  if (ForwardX) o.rotate(Vec3{step, 0.0f, 0.0f}, Space::Self);
  if (ForwardY) o.rotate(Vec3{0.0f, step, 0.0f}, Space::Self);
  if (ForwardZ) o.rotate(Vec3{0.0f, 0.0f, step}, Space::Self);
  if (ReverseX) o.rotate(Vec3{-step, 0.0f, 0.0f}, Space::Self);
  if (ReverseY) o.rotate(Vec3{0.0f, -step, 0.0f}, Space::Self);
  if (ReverseZ) o.rotate(Vec3{0.0f, 0.0f, -step}, Space::Self);
}

}  // namespace crowdrun
