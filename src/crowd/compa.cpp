// hitch-hiker
#include "crowd/compa.h"

#include "core/tags.h"
#include "level/platorm.h"
#include "platform/object_calls.h"

namespace crowdrun {

namespace {
constexpr float kFastMember = 10.0f;  // a carrier faster than this makes the rider run flat out
constexpr float kRiderRun = 30.0f;

bool isSelfOrBelow(const GameObject* candidate, const GameObject& self) {
  for (const GameObject* o = candidate; o; o = o->parent())
    if (o == &self) return true;
  return false;
}
}  // namespace

// ---- before the first frame ------------------------------------------------------------------
void compa::onStart() { animatorOf(gameObject()).setBool(anim::Grounded, true); }

// ---- each frame -----------------------------------------------------------------------------------
void compa::onFrame() {
  if (!platorm::instance->readytofight) return;
  if (Animator* a = gameObject().get<Animator>()) {
    if (!paramsLooked_) {
      moveSpeedParam_ = a->handle(anim::MoveSpeed);
      fightParam_ = a->handle(anim::Fight);
      paramsLooked_ = true;
    }
    a->setFloat(moveSpeedParam_, 1.0f);
    a->setBool(fightParam_, true);
  }
}

// ---- contacts ---------------------------------------------------------------------------------------
void compa::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
  GameObject* carrier = scene().findWithTag(tags::Companion);
  // Riding on itself, or on something it carries, would make the hierarchy a loop.
  if (!carrier || isSelfOrBelow(carrier, gameObject())) return;
  asd = carrier;
  gameObject().setParent(carrier, true);
  Animator* mine = gameObject().get<Animator>();
  const Animator* theirs = carrier->get<Animator>();
  const float speed = theirs ? theirs->getFloat(anim::MoveSpeed) : 0.0f;
  if (mine) {
    if (speed > kFastMember) {
      mine->setFloat(anim::MoveSpeed, kRiderRun);
    } else {
      mine->setFloat(anim::MoveSpeed, 0.0f);
      mine->setBool(anim::Grounded, true);
    }
  }
  log("hitted");
}

}  // namespace crowdrun
