// shield upgrade
#include "shop/sheildspawncode.h"

#include "core/keys.h"
#include "platform/store.h"
#include "shop/StoreManager.h"

namespace crowdrun {

// Hands the shield's keys, price step and level button to the upgrade logic in UpgradeLevels, and
// adds one operation of its own to those the base binds.
SharedInstance<sheildspawncode> sheildspawncode::instance;

namespace {
// A video raises the shield's price by 100, as coins do.
const UpgradeLevels::Kind kShield{"shield",           keys::Sheild, keys::ShieldCash,
                                  keys::PlayerShield, 100,          &StoreManager::shieldlevelbtn};
}  // namespace

sheildspawncode::sheildspawncode() : UpgradeLevels(kShield) {}

void sheildspawncode::bindOperations(OperationTable& ops) {
  // This override replaces the base's version, so without this call only addweapon would be bound.
  UpgradeLevels::bindOperations(ops);
  ops.add("addweapon", [this] { addweapon(); });
}

// ---- at creation ----------------------------------------------------------------------------
void sheildspawncode::onCreate() { instance.claim(this); }

// ---- operations -----------------------------------------------------------------------------
void sheildspawncode::addweapon() {
  // At the top level a press ends here, before the level is raised or assignthing() runs.
  if (atTop()) return;
  raiseLevel();
  assignthing(weapon);
}

}  // namespace crowdrun
