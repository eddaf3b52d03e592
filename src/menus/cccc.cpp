// self-hiding notice with a restart control
#include "menus/cccc.h"

namespace crowdrun {

void cccc::bindOperations(OperationTable& ops) {
  ops.add("ccc", [this] { ccc(); });
}

// ---- before the first frame -----------------------------------------------------------------
void cccc::onStart() { ccc(); }

// ---- routines -------------------------------------------------------------------------------
Routine cccc::hide() {
  co_await waitSeconds(3.5);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void cccc::ccc() { startRoutine("hide", hide()); }

}  // namespace crowdrun
