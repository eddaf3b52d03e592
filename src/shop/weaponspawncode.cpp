// weapon upgrade
#include "shop/weaponspawncode.h"

#include "core/keys.h"
#include "shop/StoreManager.h"

namespace crowdrun {

SharedInstance<weaponspawncode> weaponspawncode::instance;

namespace {
// A video raises the weapon's price by 10, not 100.
const UpgradeLevels::Kind kWeapon{"weapon",           keys::Weapon, keys::WeaponCash,
                                  keys::PlayerWeapon, 10,           &StoreManager::weaponlevelbtn};
}  // namespace

weaponspawncode::weaponspawncode() : UpgradeLevels(kWeapon) {}

// ---- at creation ----------------------------------------------------------------------------
void weaponspawncode::onCreate() { instance.claim(this); }

}  // namespace crowdrun
