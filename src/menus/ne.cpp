// self-hiding notice
#include "menus/ne.h"

namespace crowdrun {

SharedInstance<ne> ne::instance;

void ne::bindOperations(OperationTable& ops) {
  ops.add("asd", [this] { asd(); });
}

// ---- at creation ----------------------------------------------------------------------------
void ne::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void ne::onStart() { asd(); }

// ---- routines -------------------------------------------------------------------------------
Routine ne::hide() {
  co_await waitSeconds(2.0);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void ne::asd() { startRoutine("hide", hide()); }

}  // namespace crowdrun
