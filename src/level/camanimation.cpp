// opening camera move and finish marker
#include "level/camanimation.h"

#include "core/keys.h"
#include "core/tags.h"
#include "menus/checktoactivepanal.h"
#include "platform/object_calls.h"
#include "platform/store.h"
#include "runner/camfolloww.h"

namespace crowdrun {

// Runs the opening camera move on a timer and reacts when the finish is touched. The start
// operation sets the animator going and notes an end time; the frame step waits for that time,
// then enables the follow behaviour and clears the shared `check`. A flag in the store keeps the
// hint to the first completed move.
void camanimation::bindFields(FieldBinder& f) {
  f.field("keypanal", keypanal);
  f.field("bt22", bt22);
  f.field("btn", btn);
}

void camanimation::bindOperations(OperationTable& ops) {
  ops.add("sattart", [this] { sattart(); });
}

// ---- each frame -----------------------------------------------------------------------------
void camanimation::onFrame() {
  if (!loadingGun || !(time().time > atGun)) return;
  log("playyyyyy");
  loadingGun = false;
  if (Behaviour* follow = gameObject().behaviourNamed(camfolloww::kClassName)) follow->setEnabled(true);
  checktoactivepanal::instance->check = false;
  if (store().getInt(keys::Hello) == 0) {
    bt22->setActive(true);
    store().setInt(keys::Hello, 1);
  }
}

// ---- contacts -------------------------------------------------------------------------------
void camanimation::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Finish)) return;
  btn->setActive(true);
  log("finish reached");
}

// ---- operations -----------------------------------------------------------------------------
void camanimation::sattart() {
  animatorOf(gameObject()).setBool(anim::CamToMove, true);
  // Started at game time 10, the move ends on the first frame after 12.
  atGun = time().time + atGunTime;
  loadingGun = true;
  keypanal->setActive(true);
}

}  // namespace crowdrun
