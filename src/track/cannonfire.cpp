// touch cannon: a ball for every new press
#include "track/cannonfire.h"

#include "menus/SoundManager.h"

namespace crowdrun {

void cannonfire::bindFields(FieldBinder& f) {
  f.field("ball", ball);
  f.field("point", point);
}

// ---- each frame -----------------------------------------------------------------------------
// The primary pointer (the first touch drives it too): every new press fires, swipes included.
void cannonfire::onFrame() {
  if (!input().pointerPressed) return;
  SoundManager& sounds = *SoundManager::Instance.operator->();
  sounds.soundplay(sounds.explosion);
  scene().instantiate(ball, point->position(), kIdentity);
  ctx().events().record("cannon shot", {{"cannon", gameObject().name()}, {"by", "touch"}});
}

}  // namespace crowdrun
