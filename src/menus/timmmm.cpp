// timed remover
#include "menus/timmmm.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void timmmm::onStart() { scene().destroy(gameObject(), 2.0); }

}  // namespace crowdrun
