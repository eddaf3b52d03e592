// weapon and shield upgrades: prices, power values and levels on the coin and video paths, the
// coin test before them, the highest level, and the child shown for the level
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "shop/UpgradeLevels.h"
#include "shop_scene.h"

namespace crowdrun {
namespace {

using shoptest::ShopScene;

// Runs one set of upgrade checks on both the weapon and the shield, with all that differs between
// them held in a table row. A test seeds the store, loads the scene, upgrades through the coin
// button or straight through the upgrade object for the video path, and then compares the store,
// the shown child, the notices and the logged events. Two plain tests at the end cover what the
// table cannot: that the two kinds stay apart, and a raise that only the shield is tested for.
struct Kind {
  const char* name;
  const char* button;  // the shop's coin upgrade control
  std::string_view level, price, power;
  // What a video adds to the price.
  int videoStep;
  // A function rather than a pointer, because the table is built before any scene exists; the
  // object is looked up when a test asks for it.
  UpgradeLevels* (*instance)();
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Kind. Without it a
// failure would print the parameter as raw bytes.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {"weapon", "StoreManager.btnforweapon", keys::Weapon, keys::WeaponCash, keys::PlayerWeapon, 10,
     [] { return static_cast<UpgradeLevels*>(weaponspawncode::instance.get()); }},
    {"shield", "StoreManager.btnforshield", keys::Sheild, keys::ShieldCash, keys::PlayerShield, 100,
     [] { return static_cast<UpgradeLevels*>(sheildspawncode::instance.get()); }},
};

class Upgrades : public ::testing::TestWithParam<Kind> {
 protected:
  // Coins go into the store before the scene loads, so the shop starts with them. Other keys a
  // test needs must likewise be set before this call.
  void load(int cash = 0) {
    shop.store->setInt(keys::Cash, cash);
    shop.load();
    shop.frames();
  }
  void upgrade() { shop.call(GetParam().button); }
  int level() const { return shop.store->getInt(GetParam().level); }
  int price() const { return shop.store->getInt(GetParam().price); }
  float power() const { return shop.store->getFloat(GetParam().power); }
  // The child of `obj` that is shown, or -1 when none or several are.
  int childShown() const {
    int shown = -1;
    const GameObject& o = shop.object(GetParam().name);
    for (std::size_t i = 0; i < o.childCount(); ++i)
      if (o.child(i)->activeSelf()) {
        // A second shown child gives -2, which matches no level a test expects.
        if (shown >= 0) return -2;
        shown = static_cast<int>(i);
      }
    return shown;
  }
  ShopScene shop;
};

TEST_P(Upgrades, FirstUpgradeOnAFreshStoreCostsNothing) {
  load(0);
  EXPECT_EQ(childShown(), 0);
  upgrade();
  EXPECT_EQ(level(), 1);
  EXPECT_EQ(price(), 100);
  EXPECT_EQ(power(), 0.02f);
  EXPECT_EQ(shop.cash(), 0);
  EXPECT_EQ(childShown(), 1);
  EXPECT_TRUE(shop.shown("assetpurq11"));
  EXPECT_TRUE(shop.shown(std::string(GetParam().name) + "levelbtn"));
  // Seven frames of 0.25 s make 1.75 s, so the notice is still up; the eighth reaches 2 s.
  shop.frames(7);
  EXPECT_TRUE(shop.shown("assetpurq11"));
  shop.frames();
  EXPECT_FALSE(shop.shown("assetpurq11")) << "the upgrade notice hides 2 s later";
  const auto events = shop.engine->context().events().ofKind("upgrade");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].field("kind"), GetParam().name);
  EXPECT_EQ(events[0].field("path"), "coin");
  EXPECT_EQ(events[0].value("level"), 1);
  // The event reports both prices: `paid` is what this upgrade cost, `price` what the next one
  // will.
  EXPECT_EQ(events[0].value("paid"), 0);
  EXPECT_EQ(events[0].value("price"), 100);
  EXPECT_EQ(events[0].value("power"), 0.02);
}

TEST_P(Upgrades, OneCoinShortIsRefusedAndTheExactPriceLeavesNothing) {
  shop.store->setInt(GetParam().level, 1);
  shop.store->setInt(GetParam().price, 100);
  shop.store->setFloat(GetParam().power, 0.02f);
  load(99);
  upgrade();
  EXPECT_TRUE(shop.shown("lowcash"));
  EXPECT_FALSE(shop.shown("assetpurq11"));
  EXPECT_EQ(level(), 1);
  EXPECT_EQ(price(), 100);
  EXPECT_EQ(shop.cash(), 99);
  shop.frames(8);
  EXPECT_FALSE(shop.shown("lowcash"));

  // The coins are changed in the store directly, so a frame runs before the button is pressed
  // again.
  shop.store->setInt(keys::Cash, 100);
  shop.frames();
  upgrade();
  EXPECT_EQ(shop.cash(), 0);
  EXPECT_EQ(level(), 2);
  EXPECT_EQ(price(), 200);
  EXPECT_EQ(power(), 0.02f + 0.02f);
  // Checked without a frame in between, so the new balance can only come from the press itself.
  EXPECT_EQ(shop.shop().totalcash, 0) << "the button refreshes the balance at once";
}

// On the coin path alone the price runs 0, 100, 200, ... and the power adds 0.02 in float each time.
TEST_P(Upgrades, CoinPathPricesAndPowers) {
  // Eight children make level 7 the top, just enough for the seven upgrades; the default six would
  // stop at level 5.
  shop.weaponLevels = shop.shieldLevels = 8;
  load(100000);
  float expected = 0.0f;
  int cash = 100000;
  for (int k = 1; k <= 7; ++k) {
    // The k-th upgrade costs (k - 1) * 100: 0 for the first and 600 for the seventh, 2100 in all.
    cash -= (k - 1) * 100;
    upgrade();
    shop.frames();
    // Added up step by step as the game's value is, since 7 * 0.02f may round differently and the
    // comparison is exact.
    expected += 0.02f;
    EXPECT_EQ(level(), k);
    EXPECT_EQ(price(), k * 100) << "after " << k;
    EXPECT_EQ(power(), expected) << "after " << k;
    EXPECT_EQ(shop.cash(), cash) << "after " << k;
    EXPECT_EQ(shop.label(std::string(GetParam().name) + "price"), std::to_string(k * 100));
  }
}

// A video raises the level and the price (weapon +10, shield +100), takes no coins and leaves the power.
TEST_P(Upgrades, VideoPath) {
  shop.store->setInt(GetParam().level, 1);
  shop.store->setInt(GetParam().price, 100);
  shop.store->setFloat(GetParam().power, 0.02f);
  load(500);
  // Called on the object itself, as no shop button is used for this path; the same method serves
  // both kinds.
  GetParam().instance()->addshield2();
  EXPECT_EQ(level(), 2);
  EXPECT_EQ(price(), 100 + GetParam().videoStep);
  EXPECT_EQ(power(), 0.02f);
  EXPECT_EQ(shop.cash(), 500);
  EXPECT_FALSE(shop.shown("assetpurq11"));
  EXPECT_EQ(childShown(), 2);
  const auto events = shop.engine->context().events().ofKind("upgrade");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].field("path"), "video");
  // A coin upgrade after it pays the raised price.
  shop.frames();
  upgrade();
  // For the weapon 500 - 110 = 390 coins remain and the next price is 210; for the shield 500 -
  // 200 = 300, and the next price is 300.
  EXPECT_EQ(shop.cash(), 500 - 100 - GetParam().videoStep);
  EXPECT_EQ(price(), 200 + GetParam().videoStep);
}

// With four levels (children), level 3 is the top: neither path changes anything; too few coins
// are still refused with the notice.
TEST_P(Upgrades, AtTheTopLevelNothingChanges) {
  shop.weaponLevels = shop.shieldLevels = 4;
  shop.store->setInt(GetParam().level, 3);
  shop.store->setInt(GetParam().price, 300);
  shop.store->setFloat(GetParam().power, 0.06f);
  load(1000);
  EXPECT_EQ(childShown(), 3);
  // Forgets the writes made while seeding and loading, so the empty list below speaks only of the
  // two upgrade attempts.
  shop.store->clearWrites();
  upgrade();
  GetParam().instance()->addshield2();
  EXPECT_TRUE(shop.store->writes().empty());
  EXPECT_FALSE(shop.shown("assetpurq11"));
  EXPECT_FALSE(shop.shown("lowcash"));
  EXPECT_EQ(childShown(), 3);

  // One coin less than the stored price of 300, which is enough to bring up the notice even though
  // no higher level exists.
  shop.store->setInt(keys::Cash, 299);
  shop.frames();
  upgrade();
  EXPECT_TRUE(shop.shown("lowcash")) << "the coin test comes first";
}

TEST_P(Upgrades, TheLevelIsReReadEachFrameButTheShownChildOnlyChangesOnAnUpgrade) {
  load(0);
  shop.store->setInt(GetParam().level, 4);
  shop.frames();
  EXPECT_EQ(GetParam().instance()->level(), 4);
  EXPECT_EQ(childShown(), 0);
  // The raise starts from the level read from the store, 4, and not from the child on show, 0; it
  // ends on child 5, the last of six.
  GetParam().instance()->addshield2();
  EXPECT_EQ(childShown(), 5);
}

// The tests are registered as Kinds/Upgrades with the kind's name at the end, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Upgrades, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Upgrades, WeaponAndShieldKeepSeparateLevelsPricesAndPowers) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 1000);
  shop.load();
  shop.frames();
  shop.call("StoreManager.btnforweapon");
  shop.frames();
  shop.call("StoreManager.btnforweapon");
  shop.frames();
  shop.call("StoreManager.btnforshield");
  EXPECT_EQ(shop.store->getInt(keys::Weapon), 2);
  EXPECT_EQ(shop.store->getInt(keys::WeaponCash), 200);
  EXPECT_EQ(shop.store->getFloat(keys::PlayerWeapon), 0.04f);
  EXPECT_EQ(shop.store->getInt(keys::Sheild), 1);
  EXPECT_EQ(shop.store->getInt(keys::ShieldCash), 100);
  EXPECT_EQ(shop.store->getFloat(keys::PlayerShield), 0.02f);
  // The weapon cost 0 + 100 and the shield's first upgrade nothing, although the weapon's price
  // had already risen.
  EXPECT_EQ(shop.cash(), 900);
}

TEST(Upgrades, TheShieldsExtraRaiseChangesOnlyTheLevel) {
  ShopScene shop;
  shop.shieldLevels = 3;
  shop.load();
  // With three children the top is level 2, so the third call must have no effect.
  sheildspawncode::instance->addweapon();
  sheildspawncode::instance->addweapon();
  sheildspawncode::instance->addweapon();
  EXPECT_EQ(shop.store->getInt(keys::Sheild), 2) << "stops at the top";
  EXPECT_EQ(shop.store->getInt(keys::ShieldCash), 0);
  EXPECT_EQ(shop.store->getFloat(keys::PlayerShield), 0.0f);
}

}  // namespace
}  // namespace crowdrun
