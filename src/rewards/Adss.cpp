// reward ledger
#include "rewards/Adss.h"

#include <string>

#include "core/keys.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/store.h"
#include "rewards/Testing.h"
#include "shop/StoreManager.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"

namespace crowdrun {

// Pays players for rewarded videos in two stages. The reward entry points raise a flag on this
// object and ask Testing for a video; once it completes, Testing calls checkreward, which pays
// upgrades and coins on the spot, and turns the key, win-coin and weaker-enemy flags into store
// values of 1. The frame tick finds those values, pays them and sets them back to 0. Requests
// therefore live in memory, while granted but unpaid rewards live in the store.
SharedInstance<Adss> Adss::Instance;

void Adss::bindOperations(OperationTable& ops) {
  ops.add("rewarding", [this] { rewarding(); });
  ops.add("rewardingadmob", [this] { rewardingadmob(); });
  ops.add("rewardingadmobhealth", [this] { rewardingadmobhealth(); });
  ops.add("rewardwincoin", [this] { rewardwincoin(); });
  ops.add("rewardingweaponvidnet", [this] { rewardingweaponvidnet(); });
  ops.add("rewardingsheildvidnet", [this] { rewardingsheildvidnet(); });
  ops.add("rewardingcoinvidnet", [this] { rewardingcoinvidnet(); });
  ops.add("hidebanner", [this] { hidebanner(); });
}

void Adss::onCreate() { Instance.claim(this); }

void Adss::onFrame() {
  PreferenceStore& s = store();
  // Every grant arrives as a store write that moves the revision, so an unchanged revision lets
  // the frame skip the three lookups.
  if (s.revision() == quietAt) return;
  // Only 1 is a grant. Testing writes 2 when no video was available, and that pays nothing here.
  if (s.getInt(keys::AdmobReward) == 1) {
    log("key reward, keys " + std::to_string(s.getInt(keys::Keys)));
    const int keysNow = s.getInt(keys::Keys) + 1;
    s.setInt(keys::Keys, keysNow);
    // Without this reset the key would be paid again on the next frame.
    s.setInt(keys::AdmobReward, 0);
    ctx().events().record("reward granted", {{"kind", "key"}, {"amount", 1}, {"keys", keysNow}});
  }
  if (s.getInt(keys::CoinWin) == 1) {
    log("win coins once more");
    const int wincoin = GameManager::instance->wincoin;
    const int cash = s.getInt(keys::Cash) + wincoin;
    s.setInt(keys::Cash, cash);
    StoreManager::instance->totalcash = s.getInt(keys::Cash);
    asddxz = GameManager::instance->wincoin;
    // The label shows double the level's coins while one share is added above: wincoin 50 and cash
    // 300 give cash 350 and a label of 100.
    platorm::instance->wincoins->get<Text>()->text = std::to_string(asddxz * 2);
    s.setInt(keys::CoinWin, 0);
    ctx().events().record("reward granted", {{"kind", "win coins"}, {"amount", wincoin}, {"cash", cash}});
  }
  if (s.getInt(keys::AdmobRewardHealth) == 1) {
    log("weaker enemy, level again");
    s.setInt(keys::Check, 1);
    ctx().events().record("reward granted", {{"kind", "weaker enemy"}, {"amount", 1}});
    ctx().scenes->loadScene(ctx().scenes->activeSceneIndex());
    s.setInt(keys::AdmobRewardHealth, 0);  // the reload comes after this frame
  }
  quietAt = s.revision();
}

void Adss::checkreward(bool asd) {
  if (!asd) return;
  PreferenceStore& s = store();
  // The amount is the stored level now minus `before`, so `before` has to be read ahead of the
  // upgrade: going from 2 to 3 records amount 1, level 3.
  auto upgraded = [this, &s](const char* kind, std::string_view key, int before) {
    ctx().events().record("reward granted",
                          {{"kind", kind}, {"amount", s.getInt(key) - before}, {"level", s.getInt(key)}});
  };
  if (weapvidnet) {
    const int before = s.getInt(keys::Weapon);
    weaponspawncode::instance->addshield2();
    StoreManager::instance->totalcash = s.getInt(keys::Cash);
    log("weapon upgrade by video");
    weapvidnet = false;
    upgraded("weapon upgrade", keys::Weapon, before);
  }
  if (shieldvidnet) {
    const int before = s.getInt(keys::Sheild);
    sheildspawncode::instance->addshield2();
    StoreManager::instance->totalcash = s.getInt(keys::Cash);
    log("shield upgrade by video");
    shieldvidnet = false;
    upgraded("shield upgrade", keys::Sheild, before);
  }
  if (coinvidnet) {
    const int cash = s.getInt(keys::Cash) + 400;
    s.setInt(keys::Cash, cash);
    coinvidnet = false;
    ctx().events().record("reward granted", {{"kind", "coins"}, {"amount", 400}, {"cash", cash}});
  }
}

// The kind is only text for the event. Payment goes by the flags, so callers raise theirs before
// calling this.
void Adss::askForVideo(std::string_view reward) {
  ctx().events().record("reward asked", {{"kind", std::string(reward)}});
  Testing::instance->showrewarded();
}

void Adss::rewarding() {
  checkklll = true;
  askForVideo("any");
}

void Adss::rewardingadmob() {
  assd = true;
  askForVideo("key");
}

void Adss::rewardingadmobhealth() {
  assdhealth = true;
  askForVideo("weaker enemy");
}

void Adss::rewardwincoin() {
  coinswin = true;
  askForVideo("win coins");
}

void Adss::rewardingweaponvidnet() {
  weapvidnet = true;
  askForVideo("weapon upgrade");
}

void Adss::rewardingsheildvidnet() {
  shieldvidnet = true;
  askForVideo("shield upgrade");
}

void Adss::rewardingcoinvidnet() {
  coinvidnet = true;
  askForVideo("coins");
}

void Adss::hidebanner() { Testing::instance->hidebanner(); }

}  // namespace crowdrun
