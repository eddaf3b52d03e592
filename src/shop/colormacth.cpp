// interface image in the level colour
#include "shop/colormacth.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void colormacth::onStart() {
  if (const materialcolor* look = materialcolor::instance.get())
    if (Image* image = gameObject().get<Image>()) image->colour = look->color;
}

}  // namespace crowdrun
