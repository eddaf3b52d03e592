// key chest screen
#include "rewards/rewardeddscript.h"

#include <string>

#include "core/keys.h"
#include "platform/store.h"
#include "shop/StoreManager.h"

namespace crowdrun {

// Each press spends a stored key and adds the drawn prize to the stored cash. The frame tick
// copies that cash to the shop's total and, at zero keys, starts the timed routines that reveal
// two buttons in turn. The draw and the refusal flag outlive the press because the chest button
// reads them, so the draw must run first.
SharedInstance<rewardeddscript> rewardeddscript::instance;

void rewardeddscript::bindFields(FieldBinder& f) {
  f.field("oparto", oparto);
  f.field("btnn", btnn);
  f.field("closure", closure);
  f.field("img", img);
}

void rewardeddscript::bindOperations(OperationTable& ops) {
  ops.add("btnforreward", [this] { btnforreward(); });
  ops.add("waittt", [this] { waittt(); });
}

void rewardeddscript::onCreate() { instance.claim(this); }

void rewardeddscript::onFrame() {
  // The counts are re-read only when the store's revision moves.
  if (const std::uint64_t now = store().revision(); now != storeReadAt) {
    storedCash = store().getInt(keys::Cash);
    storedKeys = store().getInt(keys::Keys);
    storeReadAt = now;
  }
  StoreManager::instance->totalcash = storedCash;
  // A new run every frame while no key is left; each one finishes on its own.
  if (storedKeys <= 0) startRoutine("wiiii", wiiii());
}

Routine rewardeddscript::wiiii() {
  co_await waitRealSeconds(3.5);
  StoreManager::instance->btnfoerkey->setActive(true);
  // Chained after the first wait, so the last button follows the key button.
  startRoutine("closepanals", closepanals());
}

Routine rewardeddscript::closepanals() {
  co_await waitSeconds(4.0);
  btnn->setActive(true);
}

void rewardeddscript::btnforreward() {
  PreferenceStore& s = store();
  const int keysHeld = s.getInt(keys::Keys);
  // Written on every press, so a successful one clears an earlier refusal.
  refused = keysHeld <= 0;
  if (refused) {
    // No key, no chest: nothing is drawn or paid, and the count stays where it is.
    ctx().events().record("chest refused", {{"keys", keysHeld}});
    return;
  }
  // Draw 6 with 1 key and 200 coins pays 2000: cash 2200, keys 0, closing panel shown.
  a = random().range(0, 13);
  s.setInt(keys::Keys, s.getInt(keys::Keys) - 1);
  const int prize = kPrizes[static_cast<std::size_t>(a)];
  s.setInt(keys::Cash, s.getInt(keys::Cash) + prize);
  const int left = s.getInt(keys::Keys);
  ctx().events().record("chest opened",
                        {{"draw", a}, {"prize", prize}, {"keys", left}, {"cash", s.getInt(keys::Cash)}});
  if (left == 0) closure->setActive(true);
}

void rewardeddscript::waittt() { gameObject().setActive(false); }

}  // namespace crowdrun
