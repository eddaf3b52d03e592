// colour of its own
#include "shop/randomcolor.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void randomcolor::onStart() {
  if (Renderer* r = gameObject().get<Renderer>()) r->tint = materialcolor::draw(random());
}

}  // namespace crowdrun
