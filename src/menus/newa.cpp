// upgrade-bought notice
#include "menus/newa.h"

namespace crowdrun {

SharedInstance<newa> newa::instance;

// ---- at creation ----------------------------------------------------------------------------
void newa::onCreate() { instance.claim(this); }

}  // namespace crowdrun
