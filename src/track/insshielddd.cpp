// shield visual switch: follows the arena controller's shield flag every frame
#include "track/insshielddd.h"

#include "level/platorm.h"

namespace crowdrun {

void insshielddd::bindFields(FieldBinder& f) { f.field("shierld", shierld); }

// ---- each frame -----------------------------------------------------------------------------
void insshielddd::onFrame() { shierld->setActive(platorm::instance->shield); }

}  // namespace crowdrun
