// self-hiding notice
#include "menus/ne.h"

namespace crowdrun {

SharedInstance<ne> ne::instance;

// ---- at creation ----------------------------------------------------------------------------
void ne::onCreate() { instance.claim(this); }

}  // namespace crowdrun
