// leader runner: shared leader, its rigid body, the half-second marker
#include "runner/player.h"

#include "core/tags.h"

namespace crowdrun {

SharedInstance<player> player::instance;

void player::bindFields(FieldBinder& f) { f.field("wayPoint", wayPoint); }

// ---- at creation ------------------------------------------------------------------------------
void player::onCreate() { instance.claim(this); }

// ---- before the first frame -------------------------------------------------------------------
void player::onStart() {
  GameObject* found = scene().findWithTag(tags::Companion);
  if (!found) found = scene().findWithTag(tags::Shielded);
  playerr = found;
  setRigidbody(found);
}

// ---- each frame -------------------------------------------------------------------------------
void player::onFrame() {
  if (timer > 0.0f) timer -= time().deltaTime;
  if (timer <= 0.0f) {
    UpdatePosition();
    timer = kMarkerInterval;  // the overshoot is dropped
  }
}

// ---- contacts ---------------------------------------------------------------------------------
void player::onTriggerEnter(GameObject& other) {
  if (other.compareTag(tags::Companion)) log("hitted");
}

// ---- the marker and the leader's body ---------------------------------------------------------
void player::UpdatePosition() {
  // A member without a marker has nothing to drop; no behaviour reads the marker.
  if (GameObject* marker = wayPoint.get()) marker->setPosition(gameObject().position());
}

RigidBody* player::rigidbody() const {
  GameObject* o = m_Rigidbody.get();
  return o ? o->rigidBody() : nullptr;
}

void player::setRigidbody(GameObject* object) {
  m_Rigidbody = object && object->rigidBody() ? ObjectRef(object) : ObjectRef{};
}

}  // namespace crowdrun
