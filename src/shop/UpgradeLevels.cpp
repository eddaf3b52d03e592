// upgrade levels
#include "shop/UpgradeLevels.h"

#include <string>

#include "core/keys.h"
#include "menus/newa.h"
#include "platform/object_calls.h"
#include "platform/store.h"
#include "shop/StoreManager.h"

namespace crowdrun {

// Keeps one upgrade's level, price and power in the store, under the keys its Kind names, and
// shows the level as one active child. Both upgrade paths stop at the top level, raise the level,
// then the price, switch the child and record the result. `weapon` is a copy of the stored level
// and must be fresh before assignthing, which picks the child from it. The Kind is held by
// reference and must outlive the object.
void UpgradeLevels::bindOperations(OperationTable& ops) {
  ops.add("addshield", [this] { addshield(); });
  ops.add("addshield2", [this] { addshield2(); });
  ops.add("assignthing", [this](std::string_view) { assignthing(0); });
}

// ---- before the first frame -----------------------------------------------------------------
void UpgradeLevels::onStart() {
  for (GameObject* c : gameObject().children()) c->setActive(false);
  weapon = store().getInt(kind_.levelKey);
  assignthing(weapon);
}

// ---- each frame -----------------------------------------------------------------------------
void UpgradeLevels::onFrame() { weapon = store().getInt(kind_.levelKey); }

// ---- operations -----------------------------------------------------------------------------
bool UpgradeLevels::atTop() const {
  // With four children the levels are 0 to 3. The cast to int comes before the subtraction, so no
  // children gives -1, not a huge unsigned number.
  return store().getInt(kind_.levelKey) >= static_cast<int>(gameObject().childCount()) - 1;
}

void UpgradeLevels::raiseLevel() {
  store().setInt(kind_.levelKey, store().getInt(kind_.levelKey) + 1);
  weapon = store().getInt(kind_.levelKey);
}

// Charges without comparing price and balance, so the caller has to check first.
void UpgradeLevels::addshield() {
  if (atTop()) return;
  StoreManager* shop = StoreManager::instance.get();
  if (shop) show(shop->*kind_.levelButton, false);
  raiseLevel();
  store().setFloat(kind_.powerKey, store().getFloat(kind_.powerKey) + 0.02f);
  if (shop) show(shop->assetpurq11, true);
  if (newa* notice = newa::instance.get()) notice->asd();
  // Read before the price rises: at 300, 300 is paid and the next upgrade costs 400.
  const int paid = store().getInt(kind_.priceKey);
  store().setInt(keys::Cash, store().getInt(keys::Cash) - paid);
  if (shop) show(shop->*kind_.levelButton, true);
  store().setInt(kind_.priceKey, store().getInt(kind_.priceKey) + 100);
  assignthing(weapon);
  record("coin", paid);
}

void UpgradeLevels::addshield2() {
  if (atTop()) return;
  raiseLevel();
  store().setInt(kind_.priceKey, store().getInt(kind_.priceKey) + kind_.videoPriceStep);
  assignthing(weapon);
  record("video", 0);
}

void UpgradeLevels::assignthing(int /*i*/) {
  for (GameObject* c : gameObject().children()) c->setActive(false);
  // A negative level leaves every child hidden.
  if (weapon >= 0) show(gameObject().child(static_cast<std::size_t>(weapon)), true);
}

// Called last, so level, price and cash are the values after the upgrade, while `paid` is the old
// price.
void UpgradeLevels::record(std::string_view path, int paid) {
  ctx().events().record("upgrade", {{"kind", std::string(kind_.name)},
                                    {"path", std::string(path)},
                                    {"level", weapon},
                                    {"paid", paid},
                                    {"price", store().getInt(kind_.priceKey)},
                                    {"power", store().getFloat(kind_.powerKey)},
                                    {"cash", store().getInt(keys::Cash)}});
}

}  // namespace crowdrun
