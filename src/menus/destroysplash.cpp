// splash remover
#include "menus/destroysplash.h"

namespace crowdrun {

// ---- each frame -----------------------------------------------------------------------------
// Asks again every frame; the first request is the one that comes due.
void destroysplash::onFrame() { scene().destroy(gameObject(), 2.0); }

}  // namespace crowdrun
