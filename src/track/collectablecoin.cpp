// coin pick-up: vibration, the coin sound, +20 "cash", gone
#include "track/collectablecoin.h"

#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"
#include "platform/store.h"

namespace crowdrun {

// ---- contacts -------------------------------------------------------------------------------
void collectablecoin::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion) && !other.compareTag(tags::Shielded)) return;
  if (taken_) return;
  taken_ = true;

  setting::instance->buzz("coin");
  // Straight on the sound manager's source: a one-shot that leaves its loop flag alone.
  SoundManager& sounds = *SoundManager::Instance.operator->();
  if (AudioSource* source = sounds.Sounds->get<AudioSource>()) source->playOnce(sounds.coinscollected);

  const int cash = store().getInt(keys::Cash) + kWorth;
  store().setInt(keys::Cash, cash);
  log("coin collected, cash " + std::to_string(cash));
  ctx().events().record("coin taken", {{"cash", cash}});
  scene().destroy(gameObject());
}

}  // namespace crowdrun
