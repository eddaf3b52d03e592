// shield pick-up: vibration, the arena controller's shield switch, gone
#include "track/shieldscript.h"

#include "core/tags.h"
#include "level/platorm.h"
#include "menus/setting.h"

namespace crowdrun {

// ---- contacts -------------------------------------------------------------------------------
// A shielded member carries "asd" and passes through: no second shield while one is up.
void shieldscript::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion)) return;
  if (taken_) return;
  taken_ = true;

  setting::instance->buzz("shield");
  platorm::instance->shieldon();
  scene().destroy(gameObject());
}

}  // namespace crowdrun
