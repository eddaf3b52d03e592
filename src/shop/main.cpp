// colour button
#include "shop/main.h"

#include "shop/materialcolor.h"

namespace crowdrun {

// Binds the button's operation to a call that recolours the shared level-colour object; with no
// shared instance, a press does nothing.
void main::bindOperations(OperationTable& ops) {
  ops.add("colorbtn", [this] { colorbtn(); });
}

// ---- operations -----------------------------------------------------------------------------
void main::colorbtn() {
  if (materialcolor* look = materialcolor::instance.get()) look->colorchange();
}

}  // namespace crowdrun
