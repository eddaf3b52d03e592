// item-bought notice
#include "menus/NewBehaviourScript.h"

namespace crowdrun {

SharedInstance<NewBehaviourScript> NewBehaviourScript::instance;

// ---- at creation ----------------------------------------------------------------------------
void NewBehaviourScript::onCreate() { instance.claim(this); }

}  // namespace crowdrun
