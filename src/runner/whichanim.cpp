// dancer: draws 0..9 and sets "whichdance" to it, unless it is 0
#include "runner/whichanim.h"

#include "core/tags.h"
#include "platform/object_calls.h"

namespace crowdrun {

// ---- before the first frame -----------------------------------------------------------------
void whichanim::onStart() {
  i = random().range(0, 10);
  if (i < 1) return;
  animatorOf(gameObject()).setInteger(anim::WhichDance, i);
}

}  // namespace crowdrun
