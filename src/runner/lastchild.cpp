// interface order: last place among the siblings, every frame
#include "runner/lastchild.h"

namespace crowdrun {

// ---- each frame -----------------------------------------------------------------------------
void lastchild::onFrame() {
  GameObject& self = gameObject();
  GameObject* parent = self.parent();
  if (!parent || parent->children().back() == &self) return;  // a scene root has no siblings to pass
  self.setParent(parent, false);  // re-joining the same parent puts it at the end, where it stands
}

}  // namespace crowdrun
