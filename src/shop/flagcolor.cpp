// flag in the level colour
#include "shop/flagcolor.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void flagcolor::onStart() {
  if (const materialcolor* look = materialcolor::instance.get())
    if (Renderer* r = gameObject().get<Renderer>()) r->tint = look->color;
}

}  // namespace crowdrun
