// self-hiding notice
#include "menus/SelfHidingNotice.h"

namespace crowdrun {

// Hides its own object after a delay, through one routine that both onStart() and the bound "asd"
// operation start.
void SelfHidingNotice::bindOperations(OperationTable& ops) {
  ops.add("asd", [this] { asd(); });
}

// ---- before the first frame -----------------------------------------------------------------
void SelfHidingNotice::onStart() { asd(); }

// ---- routines -------------------------------------------------------------------------------
Routine SelfHidingNotice::hide() {
  // Game time: with timeScale at 0 the notice stays up until time runs again.
  co_await waitSeconds(seconds_);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void SelfHidingNotice::asd() { startRoutine("hide", hide()); }

}  // namespace crowdrun
