// not-enough-coins notice
#include "menus/gffhg.h"

namespace crowdrun {

SharedInstance<gffhg> gffhg::instance;

void gffhg::bindOperations(OperationTable& ops) {
  ops.add("asd", [this] { asd(); });
}

// ---- at creation ----------------------------------------------------------------------------
void gffhg::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void gffhg::onStart() { asd(); }

// ---- routines -------------------------------------------------------------------------------
Routine gffhg::hide() {
  co_await waitSeconds(2.0);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void gffhg::asd() { startRoutine("hide", hide()); }

}  // namespace crowdrun
