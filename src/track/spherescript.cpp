// exploding sphere: a blast at start, a second one 4 seconds later, then it is gone
#include "track/spherescript.h"

#include "menus/SoundManager.h"

namespace crowdrun {

void spherescript::bindFields(FieldBinder& f) { f.field("blast", blast); }

// ---- before the first frame -----------------------------------------------------------------
void spherescript::onStart() {
  scene().instantiate(blast, gameObject().position(), kIdentity);
  ctx().events().record("bomb blast", {{"bomb", gameObject().name()}});
  startRoutine("des", des());
}

// ---- routines ---------------------------------------------------------------------------------
Routine spherescript::des() {
  co_await waitSeconds(4.0);
  scene().instantiate(blast, gameObject().position(), kIdentity);
  ctx().events().record("bomb blast", {{"bomb", gameObject().name()}});
  SoundManager::Instance->soundplay(SoundManager::Instance->explosion);
  scene().destroy(gameObject(), 0.1);
}

}  // namespace crowdrun
