// self-hiding object
#include "menus/btnoff.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
// Runs once in the object's life: shown again later, it stays.
void btnoff::onStart() { startRoutine("hide", hide()); }

// ---- routines -------------------------------------------------------------------------------
Routine btnoff::hide() {
  co_await waitSeconds(2.0);
  gameObject().setActive(false);
}

}  // namespace crowdrun
