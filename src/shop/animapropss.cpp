// chosen prop
#include "shop/animapropss.h"

#include "core/keys.h"
#include "platform/object_calls.h"
#include "platform/store.h"

namespace crowdrun {

void animapropss::bindFields(FieldBinder& f) { f.field("propsss", propsss); }

// ---- before the first frame -----------------------------------------------------------------
// No prop chosen yet (0) leaves them as the scene placed them.
void animapropss::onStart() {
  b = store().getInt(keys::Propss);
  if (b < 1 || b > 7) return;
  for (std::size_t i = 0; i < propsss.size() && i < 7; ++i) show(propsss[i], false);
  if (static_cast<std::size_t>(b - 1) < propsss.size()) show(propsss[static_cast<std::size_t>(b - 1)], true);
}

}  // namespace crowdrun
