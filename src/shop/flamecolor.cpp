// flame in the level colour
#include "shop/flamecolor.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void flamecolor::onStart() {
  if (const materialcolor* look = materialcolor::instance.get())
    if (ParticleSystem* p = gameObject().get<ParticleSystem>()) p->startColour = look->color;
}

}  // namespace crowdrun
