// close control
#include "menus/closepanal.h"

namespace crowdrun {

// Gives buttons a close operation that deactivates the object without destroying it.
void closepanal::bindOperations(OperationTable& ops) {
  ops.add("close", [this] { close(); });
}

void closepanal::close() { gameObject().setActive(false); }

}  // namespace crowdrun
