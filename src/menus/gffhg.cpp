// not-enough-coins notice
#include "menus/gffhg.h"

namespace crowdrun {

SharedInstance<gffhg> gffhg::instance;

// ---- at creation ----------------------------------------------------------------------------
void gffhg::onCreate() { instance.claim(this); }

}  // namespace crowdrun
