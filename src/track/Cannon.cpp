// cannon: the 4-second firing beat
#include "track/Cannon.h"

#include "core/tags.h"

namespace crowdrun {

namespace {
// Every ball leaves with this heading in the world, whatever the cannon's own.
const Vec3 kBallHeading{0.0f, 180.0f, 0.0f};
}  // namespace

void Cannon::bindFields(FieldBinder& f) {
  f.field("ballPos", ballPos);
  f.field("Ball", Ball);
}

// ---- before the first frame -----------------------------------------------------------------
void Cannon::onStart() {
  anim = gameObject().get<LegacyAnimation>();
  startRoutine("shoot", shoot());
}

// ---- timed routines -------------------------------------------------------------------------
Routine Cannon::shoot() {
  co_await waitSeconds(4.0);
  if (anim) anim->crossFade(anim::CannonClip);
  GameObject& ball = scene().instantiate(Ball, ballPos->position(), quatFromEuler(kBallHeading));
  // A push over one physics step, against the muzzle's forward direction.
  if (RigidBody* body = ball.rigidBody()) body->addForce(-ballPos->forward() * forceAmount, ForceMode::Force);
  ctx().events().record("cannon shot", {{"cannon", gameObject().name()}, {"by", "beat"}});
  startRoutine("shoot", shoot());
}

}  // namespace crowdrun
