// key pick-up: vibration, the reward sound, +1 "keys", "noofkey" = 1, gone
#include "track/collectablekey.h"

#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "menus/SoundManager.h"
#include "menus/setting.h"
#include "platform/store.h"

namespace crowdrun {

// ---- contacts -------------------------------------------------------------------------------
void collectablekey::onTriggerEnter(GameObject& other) {
  if (!other.compareTag(tags::Companion) && !other.compareTag(tags::Shielded)) return;
  if (taken_) return;
  taken_ = true;

  setting::instance->buzz("key");
  SoundManager& sounds = *SoundManager::Instance.operator->();
  if (AudioSource* source = sounds.Sounds->get<AudioSource>()) source->playOnce(sounds.rewardcollected);

  // No upper limit: the key icons show three at most, the count goes on.
  const int held = store().getInt(keys::Keys) + 1;
  store().setInt(keys::Keys, held);
  store().setInt(keys::NoOfKey, 1);
  log("key collected, keys " + std::to_string(held));
  ctx().events().record("key taken", {{"keys", held}});
  scene().destroy(gameObject());
}

}  // namespace crowdrun
