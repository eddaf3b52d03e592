// placeholder behaviour: its steps are empty
#include "runner/folllo.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void folllo::onStart() {}

// ---- each frame -----------------------------------------------------------------------------
void folllo::onFrame() {}

}  // namespace crowdrun
