// interface text in the level colour
#include "shop/colormacthtext.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void colormacthtext::onStart() {
  if (const materialcolor* look = materialcolor::instance.get())
    if (Text* text = gameObject().get<Text>()) text->colour = look->color;
}

}  // namespace crowdrun
