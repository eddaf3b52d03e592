// shop: the purchase table, the coin test at the exact balance, bought rows not sold twice, the
// marks, the video offers against the balance, and what the first start restores
#include "shop/StoreManager.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "shop_scene.h"

namespace crowdrun {
namespace {

using shoptest::ShopScene;

struct Purchase {
  const char* name;  // the operation
  const char* key;   // the key it writes
  int row;           // the row whose tick it shows
};

void PrintTo(const Purchase& p, std::ostream* os) { *os << p.name; }

const Purchase kPurchases[] = {
    {"buy00", "buy00", 0},  {"buy01", "buy01", 0},  {"buy02", "buy02", 1},  {"buy03", "buy03", 2},
    {"buy04", "buy04", 3},  {"buy05", "buy05", 4},  {"buy06", "buy06", 5},  {"buy07", "buy07", 6},
    {"buy08", "buy08", 7},  {"buy09", "buy09", 8},  {"buy10", "buy10", 9},  {"buy11", "buy11", 10},
    {"buy12", "buy12", 11}, {"buy13", "buy13", 12}, {"buy14", "buy14", 13}, {"buy15", "buy15", 14},
    {"buy16", "buy16", 15}, {"buy17", "buy16", 15},
};

class Purchases : public ::testing::TestWithParam<Purchase> {
 protected:
  void SetUp() override {
    shop.store->setInt(keys::Cash, 500);
    shop.load();
    shop.frames();
  }
  void buy(int price) { shop.call(std::string("StoreManager.") + GetParam().name, std::to_string(price)); }
  ShopScene shop;
};

TEST_P(Purchases, ChargesWritesItsKeyAndMarksItsRowFromTheNextFrame) {
  const Purchase& p = GetParam();
  buy(120);
  EXPECT_EQ(shop.cash(), 380);
  EXPECT_EQ(shop.store->getInt(p.key), 1);
  EXPECT_EQ(shop.store->getInt("buy17"), 0) << "there is no key buy17";
  EXPECT_TRUE(shop.shown("assetpur"));
  EXPECT_EQ(shop.shop().totalcash, 380);
  EXPECT_TRUE(shop.shown("price" + std::to_string(p.row)));
  shop.frames();
  for (int r = 0; r < shoptest::kRows; ++r) {
    EXPECT_EQ(shop.shown("tick" + std::to_string(r)), r == p.row) << "row " << r;
    EXPECT_EQ(shop.shown("price" + std::to_string(r)), r != p.row) << "row " << r;
  }
  EXPECT_EQ(shop.label("cashlabel"), "380");
  const auto events = shop.engine->context().events().ofKind("purchase");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].value("row"), p.row);
  EXPECT_EQ(events[0].value("price"), 120);
  EXPECT_EQ(events[0].value("cash"), 380);
}

// A row once bought is not charged again, whichever of its controls is pressed.
TEST_P(Purchases, ABoughtRowIsNotChargedAgain) {
  const Purchase& p = GetParam();
  buy(120);
  shop.frames(10);  // the item-bought notice has hidden itself
  ASSERT_FALSE(shop.shown("assetpur"));
  shop.store->clearWrites();
  for (const Purchase& other : kPurchases)
    if (other.row == p.row) shop.call(std::string("StoreManager.") + other.name, "120");
  EXPECT_EQ(shop.cash(), 380);
  EXPECT_TRUE(shop.store->writes().empty());
  EXPECT_FALSE(shop.shown("assetpur"));
  EXPECT_FALSE(shop.shown("lowcash"));
  EXPECT_EQ(shop.engine->context().events().ofKind("purchase").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, Purchases, ::testing::ValuesIn(kPurchases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StoreManager, ABalanceEqualToThePriceBuysAndLeavesNothing) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 250);
  shop.load();
  shop.frames();
  shop.call("StoreManager.buy05", "250");
  EXPECT_EQ(shop.cash(), 0);
  EXPECT_EQ(shop.store->getInt("buy05"), 1);
  EXPECT_FALSE(shop.shown("lowcash"));
}

TEST(StoreManager, OneCoinShortShowsTheLowCashNoticeForTwoSecondsAndChangesNothing) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 249);
  shop.load();
  shop.frames();
  shop.store->clearWrites();
  shop.call("StoreManager.buy05", "250");
  EXPECT_TRUE(shop.store->writes().empty());
  EXPECT_EQ(shop.store->getInt("buy05"), 0);
  EXPECT_TRUE(shop.shown("lowcash"));
  EXPECT_FALSE(shop.shown("assetpur"));
  shop.frames(7);  // 1.75 s
  EXPECT_TRUE(shop.shown("lowcash"));
  shop.frames();
  EXPECT_FALSE(shop.shown("lowcash"));
  shop.frames();
  EXPECT_TRUE(shop.shown("price4"));
  EXPECT_FALSE(shop.shown("tick4"));
}

// The coin test uses the balance as of the last frame; the charge uses the store at the moment.
TEST(StoreManager, TheTestUsesLastFramesBalanceAndTheChargeTheStoredOne) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 100);
  shop.load();
  shop.frames();
  shop.store->setInt(keys::Cash, 40);  // a coin total changed since the frame
  shop.call("StoreManager.buy03", "100");
  EXPECT_EQ(shop.cash(), -60);
  EXPECT_EQ(shop.store->getInt("buy03"), 1);
}

// Two purchases before the next frame: the second is tested against what the first left.
TEST(StoreManager, TheSameCoinsAreNotSpentTwiceInOneFrame) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 500);
  shop.load();
  shop.frames();
  shop.call("StoreManager.buy03", "300");
  shop.call("StoreManager.buy04", "300");
  EXPECT_EQ(shop.cash(), 200);
  EXPECT_EQ(shop.store->getInt("buy03"), 1);
  EXPECT_EQ(shop.store->getInt("buy04"), 0);
  EXPECT_TRUE(shop.shown("lowcash"));
  // Nor by an upgrade right after a purchase.
  shop.store->setInt(keys::WeaponCash, 300);
  shop.frames();
  shop.call("StoreManager.buy05", "100");
  shop.call("StoreManager.btnforweapon");
  EXPECT_EQ(shop.cash(), 100);
  EXPECT_EQ(shop.store->getInt(keys::Weapon), 0);
}

TEST(StoreManager, APriceThatIsNotAWholeNumberBuysNothing) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 100);
  shop.load();
  shop.frames();
  shop.call("StoreManager.buy03", "ten");
  shop.call("StoreManager.buy04", "");
  EXPECT_EQ(shop.cash(), 100);
  EXPECT_EQ(shop.store->getInt("buy03") + shop.store->getInt("buy04"), 0);
  EXPECT_TRUE(shop.engine->context().log().contains("StoreManager.buy03: the price 'ten' is not a whole number"));
}

TEST(StoreManager, FirstStartOnAFreshStore) {
  ShopScene shop;
  shop.load();
  shop.frames();
  EXPECT_EQ(shop.store->getInt(keys::Mat), 1) << "skin 1 is the default";
  for (int k = 1; k <= shoptest::kProps; ++k) EXPECT_TRUE(shop.shown("prop" + std::to_string(k)));
  EXPECT_EQ(shop.store->getInt(keys::Propss), 0);
  EXPECT_FALSE(shop.shown("reward"));
  EXPECT_EQ(shop.label("cashlabel"), "0");
  EXPECT_EQ(shop.label("weaponprice"), "0");
  EXPECT_EQ(shop.label("shieldprice"), "0");
  for (int r = 0; r < shoptest::kRows; ++r) EXPECT_FALSE(shop.shown("tick" + std::to_string(r)));
}

TEST(StoreManager, AStoredSkinIsKept) {
  ShopScene shop;
  shop.store->setInt(keys::Mat, 7);
  shop.load();
  shop.frames();
  EXPECT_EQ(shop.store->getInt(keys::Mat), 7);
}

TEST(StoreManager, TheStoredPropIsRestoredAtStart) {
  ShopScene shop;
  shop.store->setInt(keys::Propss, 3);
  shop.load();
  shop.frames();
  for (int k = 1; k <= shoptest::kProps; ++k) EXPECT_EQ(shop.shown("prop" + std::to_string(k)), k == 3) << k;
  EXPECT_TRUE(shop.engine->context().events().ofKind("prop chosen").empty()) << "restored, not chosen";
}

TEST(StoreManager, ThreeKeysShowTheRewardEntryBeforeTheFirstFrame) {
  for (int keysHeld : {2, 3, 4}) {
    ShopScene shop;
    shop.store->setInt(keys::Keys, keysHeld);
    shop.load();
    shop.frames();
    EXPECT_EQ(shop.shown("reward"), keysHeld >= 3) << keysHeld << " keys";
  }
}

// With a price of 100: the video offer keeps its state at a balance of 100, shows at 99, hides
// at 101; the comparison is with the price as it stood at the end of the previous frame.
TEST(StoreManager, TheVideoOffersFollowTheBalanceAgainstLastFramesPrice) {
  struct Case {
    int cash;
    bool shownBefore;
    bool shownAfter;
  };
  const Case cases[] = {{100, true, true}, {100, false, false}, {99, false, true}, {101, true, false}};
  for (const Case& c : cases) {
    ShopScene shop;
    shop.store->setInt(keys::WeaponCash, 100);
    shop.store->setInt(keys::ShieldCash, 100);
    shop.store->setInt(keys::Cash, 100);
    shop.load();
    shop.frames();  // the prices are copied
    shop.object("btnforweaponads").setActive(c.shownBefore);
    shop.object("btnforsheildads").setActive(c.shownBefore);
    shop.store->setInt(keys::Cash, c.cash);
    shop.frames();
    EXPECT_EQ(shop.shown("btnforweaponads"), c.shownAfter) << c.cash << " coins";
    EXPECT_EQ(shop.shown("btnforsheildads"), c.shownAfter) << c.cash << " coins";
  }
  // A price raised this frame counts from the next one.
  ShopScene shop;
  shop.store->setInt(keys::Cash, 150);
  shop.store->setInt(keys::WeaponCash, 100);
  shop.load();
  shop.frames();
  EXPECT_FALSE(shop.shown("btnforweaponads"));
  shop.store->setInt(keys::WeaponCash, 200);
  shop.frames();
  EXPECT_FALSE(shop.shown("btnforweaponads")) << "compared with last frame's 100";
  shop.frames();
  EXPECT_TRUE(shop.shown("btnforweaponads"));
}

// The shop reads the store again only when it changed, yet shows what it holds on every frame:
// a mark or label something else changed is put back, and a write after quiet frames shows in
// the next one.
TEST(StoreManager, QuietFramesStillShowTheStoredStateAndAWriteShowsNextFrame) {
  ShopScene shop;
  shop.store->setInt(keys::Cash, 70);
  shop.store->setInt(keys::Buy[3], 1);
  shop.load();
  shop.frames(3);
  EXPECT_TRUE(shop.shown("tick2"));
  shop.object("tick2").setActive(false);
  shop.object("price2").setActive(true);
  shop.object("cashlabel").get<Text>()->text = "?";
  shop.shop().totalcash = 9999;
  shop.frames();
  EXPECT_TRUE(shop.shown("tick2"));
  EXPECT_FALSE(shop.shown("price2"));
  EXPECT_EQ(shop.label("cashlabel"), "70");
  EXPECT_EQ(shop.shop().totalcash, 70);
  shop.frames(5);
  shop.store->setInt(keys::Cash, 71);
  shop.store->setInt(keys::Buy[0], 1);
  shop.frames();
  EXPECT_EQ(shop.label("cashlabel"), "71");
  EXPECT_TRUE(shop.shown("tick0"));
}

TEST(StoreManager, ChoosingAPropShowsOnlyThatOne) {
  ShopScene shop;
  shop.load();
  shop.call("StoreManager.prop5");
  shop.call("StoreManager.prop3");
  for (int k = 1; k <= shoptest::kProps; ++k) EXPECT_EQ(shop.shown("prop" + std::to_string(k)), k == 3) << k;
  EXPECT_EQ(shop.store->getInt(keys::Propss), 3);
  shop.store->clearWrites();
  shop.call("StoreManager.prop3");
  EXPECT_TRUE(shop.shown("prop3"));
  ASSERT_EQ(shop.store->writes().size(), 1u);
  EXPECT_EQ(shop.store->writes()[0].intValue, 3);
  EXPECT_EQ(shop.engine->context().events().ofKind("prop chosen").size(), 3u);
}

TEST(StoreManager, ASkinIsChosenWhateverItsBoughtState) {
  ShopScene shop;
  shop.load();
  shop.call("StoreManager.fourmat");
  EXPECT_EQ(shop.store->getInt(keys::Mat), 4);
  shop.call("StoreManager.tenmat");
  EXPECT_EQ(shop.store->getInt(keys::Mat), 10);
  const auto chosen = shop.engine->context().events().ofKind("skin chosen");
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1].value("skin"), 10);
}

// The two page buttons keep separate states.
TEST(StoreManager, PageButtons) {
  ShopScene shop;
  shop.load();
  auto pages = [&] { return std::pair{shop.shown("skinpage"), shop.shown("proppage")}; };
  using P = std::pair<bool, bool>;  // skins page, props page
  shop.call("StoreManager.propschange");
  EXPECT_EQ(pages(), (P{false, true}));
  shop.call("StoreManager.skinschange");
  EXPECT_EQ(pages(), (P{true, false}));
  shop.call("StoreManager.propschange");
  EXPECT_EQ(pages(), (P{true, false})) << "the third press only hides the props page";
  shop.call("StoreManager.propschange");
  EXPECT_EQ(pages(), (P{false, true}));
  shop.call("StoreManager.skinschange");
  EXPECT_EQ(pages(), (P{false, true})) << "its second press only hides the skins page";
}

}  // namespace
}  // namespace crowdrun
