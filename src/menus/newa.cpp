// upgrade-bought notice
#include "menus/newa.h"

namespace crowdrun {

SharedInstance<newa> newa::instance;

void newa::bindOperations(OperationTable& ops) {
  ops.add("asd", [this] { asd(); });
}

// ---- at creation ----------------------------------------------------------------------------
void newa::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void newa::onStart() { asd(); }

// ---- routines -------------------------------------------------------------------------------
Routine newa::hide() {
  co_await waitSeconds(2.0);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void newa::asd() { startRoutine("hide", hide()); }

}  // namespace crowdrun
