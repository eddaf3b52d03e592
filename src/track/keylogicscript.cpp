// key icons: read "keys" every frame, so keys gained or spent anywhere show at once
#include "track/keylogicscript.h"

#include "core/keys.h"
#include "platform/store.h"

namespace crowdrun {

void keylogicscript::bindFields(FieldBinder& f) { f.field("keys", keys); }

// ---- each frame -----------------------------------------------------------------------------
void keylogicscript::onFrame() {
  const int held = store().getInt(crowdrun::keys::Keys);
  // Icon n is lit from n + 1 keys on: none at 0 or below, all three from 3 on.
  for (std::size_t n = 0; n < keys.size(); ++n) keys[n]->setActive(held > static_cast<int>(n));
}

}  // namespace crowdrun
