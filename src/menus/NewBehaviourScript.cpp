// item-bought notice
#include "menus/NewBehaviourScript.h"

namespace crowdrun {

SharedInstance<NewBehaviourScript> NewBehaviourScript::instance;

void NewBehaviourScript::bindOperations(OperationTable& ops) {
  ops.add("asd", [this] { asd(); });
}

// ---- at creation ----------------------------------------------------------------------------
void NewBehaviourScript::onCreate() { instance.claim(this); }

// ---- before the first frame -----------------------------------------------------------------
void NewBehaviourScript::onStart() { asd(); }

// ---- routines -------------------------------------------------------------------------------
Routine NewBehaviourScript::hide() {
  co_await waitSeconds(2.0);
  gameObject().setActive(false);
}

// ---- operations -----------------------------------------------------------------------------
void NewBehaviourScript::asd() { startRoutine("hide", hide()); }

}  // namespace crowdrun
