// the shop in the game's own scene: shopping by script and by the autopilot in headless runs, the
// next start's crowd interval, the crowd dressed in the chosen skin and prop, and the shop's rows
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/keys.h"
#include "level/GameManager.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "shop/StoreManager.h"
#include "shop/materialcolor.h"
#include "sim/sim_run.h"
#include "support/sim_report.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::TempFolder;

// Checks the shop in two ways. The ShopRun tests play a whole headless run, scripted or on
// autopilot, and judge it by its JSON report: the events in order, the final store and the power
// each level started with. The GameShop tests load the game scene from the real data into an
// engine, step a few frames and inspect the objects themselves. In both, the store is what carries
// a choice or an upgrade into a later start, so it is filled before the scene loads.
json run(SimOptions o) { return testsupport::simReport(std::move(o)); }

StoreSetting cash(int coins) {
  StoreSetting s;
  s.key = "cash";
  s.intValue = coins;
  return s;
}

TEST(ShopRun, AScriptBuysAndWearsASkinAndUpgradesTheWeaponTwiceForTheNextStart) {
  // The folder holds both the script and the store file, and the store file must last until the
  // second run below has read it.
  TempFolder dir("shop");
  {
    // The inner block closes the stream, so the script is fully written to disk before the run
    // opens it.
    std::ofstream script(dir / "shop.txt");
    // Each line gives a frame, the verb and the control. The last press, at frame 60, falls inside
    // the 80 frames of the run.
    script << "10 press shopbtn\n"
              "20 press StoreManager.buy02\n"  // the green skin, row 1, 300 coins
              "30 press StoreManager.threemat\n"
              "40 press StoreManager.btnforweapon\n"  // 0 coins
              "50 press StoreManager.btnforweapon\n"  // 100 coins
              "60 press closeshop\n";
  }
  SimOptions o;
  o.level = 1;
  o.frames = 80;
  o.store = dir / "store.db";
  o.input = dir / "shop.txt";
  o.sets = {cash(1000)};
  const json r = run(o);
  EXPECT_TRUE(eventsOf(r, "press failed").empty()) << r["events"].dump(1);
  const json& st = r["store"];
  // 1000 coins less 300 for the skin, 0 for the first upgrade and 100 for the second.
  EXPECT_EQ(st["cash"], 600);
  EXPECT_EQ(st["buy02"], 1);
  // Skin 1 is free and has no row, so row 0 sells skin 2 and row 1, marked by buy02, sells skin 3.
  EXPECT_EQ(st["mat"], 3);
  EXPECT_EQ(st["weapon"], 2);
  // This is the price of the next upgrade, not of the last one: after two upgrades the third costs
  // 200.
  EXPECT_EQ(st["weaponcash"], 200);
  EXPECT_EQ(st["playerweapon"], 0.04);
  const auto purchases = eventsOf(r, "purchase");
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0]["row"], 1);
  EXPECT_EQ(purchases[0]["price"], 300);
  EXPECT_EQ(purchases[0]["cash"], 700);
  const auto upgrades = eventsOf(r, "upgrade");
  ASSERT_EQ(upgrades.size(), 2u);
  EXPECT_EQ(upgrades[1]["kind"], "weapon");
  EXPECT_EQ(upgrades[1]["level"], 2);
  EXPECT_EQ(upgrades[1]["paid"], 100);
  EXPECT_EQ(upgrades[1]["power"], 0.04);
  EXPECT_EQ(eventsOf(r, "skin chosen").at(0)["skin"], 3);
  ASSERT_EQ(r["levels"].size(), 1u);
  EXPECT_EQ(r["levels"][0]["playerpower"], 0.7) << "bought during the level: counted from the next start";

  // The next start, from the splash screen, on the same store.
  SimOptions next;
  // No coins or level are set here, so what this run shows of the first one can only come from the
  // shared store file.
  next.frames = 200;
  next.store = dir / "store.db";
  const json n = run(next);
  ASSERT_FALSE(n["levels"].empty());
  EXPECT_EQ(n["levels"][0]["level"], 1);
  // The 0.04 is the weapon power saved by the first run's two upgrades. The comparison allows for
  // float rounding of the sum.
  EXPECT_FLOAT_EQ(n["levels"][0]["playerpower"].get<float>(), 0.7f + 0.04f);
  EXPECT_EQ(n["store"]["mat"], 3);
}

// The built-in player: upgrades while the cheapest skin still fits, then that skin, worn, then
// the shop closed before it starts to play; the next level's start counts every upgrade.
TEST(ShopRun, TheAutopilotSpendsLikeAPlayer) {
  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.shop = true;
  o.seconds = 40;
  o.store = ":memory:";
  o.sets = {cash(1000)};
  const json r = run(o);
  const auto purchases = eventsOf(r, "purchase");
  ASSERT_GE(purchases.size(), 1u) << r["events"].dump(1);
  std::vector<json> upgrades;  // at the first start menu
  for (const auto& u : eventsOf(r, "upgrade"))
    if (u["frame"].get<int>() < purchases[0]["frame"].get<int>() + 60) upgrades.push_back(u);
  // Three upgrades of each kind cost 0 + 100 + 200, 600 in all, which leaves 400 of the 1000
  // coins. A seventh at 300 would leave 100, less than the 200 of the cheapest skin, so the skin
  // is bought next and 200 coins remain.
  ASSERT_EQ(upgrades.size(), 6u) << r["events"].dump(1);
  EXPECT_EQ(purchases[0]["price"], 200) << "the cheapest skin";
  EXPECT_EQ(purchases[0]["cash"], 200);
  for (const auto& u : upgrades) EXPECT_LT(u["frame"], purchases[0]["frame"]) << "upgrades first";
  EXPECT_EQ(upgrades.back()["price"], 300);
  EXPECT_EQ(upgrades.back()["cash"], 400) << "what is left still buys the cheapest skin";
  const auto chosen = eventsOf(r, "skin chosen");
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen[0]["skin"], 2) << "the skin of row 0, just bought";
  EXPECT_TRUE(eventsOf(r, "press failed").empty());
  EXPECT_TRUE(eventsOf(r, "purchase refused").empty());
  // The shop closes before the start button is pressed.
  int closed = -1, started = -1;
  // Only the first press of each control counts, with -1 for not seen yet; otherwise the presses
  // at the second level's menu would overwrite the frames being compared.
  for (const auto& e : eventsOf(r, "button pressed")) {
    if (e["operation"] == "closepanal.close" && closed < 0) closed = e["frame"];
    if (e["operation"] == "checktoactivepanal.btnpressed" && started < 0) started = e["frame"];
  }
  EXPECT_GT(closed, 0);
  EXPECT_GT(started, closed);
  ASSERT_GE(r["levels"].size(), 2u) << "level 1 won within 40 s";
  // Weapon and shield powers add up in the one player power: 0.7 + 0.06 + 0.06 = 0.82.
  EXPECT_FLOAT_EQ(r["levels"][1]["playerpower"].get<float>(), 0.7f + 3 * 0.02f + 3 * 0.02f);
}

// With no coins only the free first upgrades are bought; the shop is still left before play.
TEST(ShopRun, TheAutopilotWithoutCoinsTakesOnlyTheFreeUpgrades) {
  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.shop = true;
  o.frames = 300;
  o.store = ":memory:";
  const json r = run(o);
  const auto upgrades = eventsOf(r, "upgrade");
  // One free upgrade of each kind. After it both prices stand at 100, which a balance of 0 cannot
  // meet.
  ASSERT_EQ(upgrades.size(), 2u) << r["events"].dump(1);
  for (const auto& u : upgrades) EXPECT_EQ(u["paid"], 0);
  EXPECT_TRUE(eventsOf(r, "purchase").empty());
  EXPECT_TRUE(eventsOf(r, "purchase refused").empty()) << "it does not press what it cannot pay";
  bool closed = false, started = false;
  for (const auto& e : eventsOf(r, "button pressed")) {
    closed = closed || e["operation"] == "closepanal.close";
    started = started || e["operation"] == "checktoactivepanal.btnpressed";
  }
  EXPECT_TRUE(closed && started);
  EXPECT_EQ(r["store"]["cash"], 0);
}

// ---- the game's own scene ------------------------------------------------------------------------
class GameShop : public ::testing::Test {
 protected:
  // The scene is not loaded here: a test can write further keys between this and start(), and the
  // scene then starts from them.
  void SetUp() override {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = makeMemoryStore();
    store_->setInt(keys::First, 1);
    store_->setInt(keys::LevelNo, 1);
  }
  void start() {
    Services s;
    s.store = store_.get();
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
    ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
    // Two frames pass so that the objects have started and ticked before a test looks at them.
    engine_->frame(1.0 / 60.0);
    engine_->frame(1.0 / 60.0);
  }
  Scene& scene() const { return *engine_->scene(); }
  GameObject& crowd() const { return *scene().findWithTag("Player"); }

  std::shared_ptr<const GameData> data_;
  std::unique_ptr<PreferenceStore> store_;
  // Last member, so destroyed first, while the store its services point to still exists.
  std::unique_ptr<Engine> engine_;
};

TEST_F(GameShop, TheCrowdWearsTheChosenSkinAndPropAndSoDoRecruits) {
  store_->setInt(keys::Mat, 3);
  store_->setInt(keys::Propss, 2);
  start();
  GameObject& leader = *crowd().child(0);
  // The recruit joins after the scene has started, so it has to pick up skin and prop by itself;
  // the frame that follows gives it the time.
  scene().instantiate(TemplateRef{"companion"}, leader.position() + Vec3{1.0f, 0.0f, 0.0f}, kIdentity, &crowd());
  engine_->frame(1.0 / 60.0);
  // Leader and recruit at least, so the loop cannot pass by looking at the leader alone.
  ASSERT_GE(crowd().childCount(), 2u);
  for (GameObject* member : crowd().children()) {
    const Renderer* r = member->get<Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->material, "skin3");
    EXPECT_EQ(r->tint, Colour{1.0f});
    // Props are numbered from 1 in this order, so the stored 2 means the crown; the other six must
    // be off.
    for (const char* prop : {"tophat", "crown", "halo", "backpack", "balloon", "banner", "horns"}) {
      const GameObject* p = member->findChild(prop);
      ASSERT_NE(p, nullptr) << prop;
      EXPECT_EQ(p->activeSelf(), std::string(prop) == "crown") << prop;
    }
  }
}

TEST_F(GameShop, NothingChosenYetLeavesThePropsOffAndPutsOnSkinOne) {
  start();
  GameObject& leader = *crowd().child(0);
  EXPECT_EQ(leader.get<Renderer>()->material, "skin1");
  for (GameObject* p : leader.children()) EXPECT_FALSE(p->activeSelf()) << p->name();
}

// Every priced row sells one item and, once bought, offers to wear that same item.
TEST_F(GameShop, EachRowsPriceBuysItAndItsTickWearsIt) {
  start();
  const StoreManager& shop = *StoreManager::instance.get();
  // Ten skins and seven props make 17 items. Skin 1 is free, which leaves 16 to sell, one per row.
  ASSERT_EQ(shop.ticks.size(), 16u);
  ASSERT_EQ(shop.proandskinprice.size(), 16u);
  ASSERT_EQ(shop.mats.size(), 10u);
  ASSERT_EQ(shop.props.size(), 7u);
  std::map<std::string, int> rowOf;  // the row each purchase operation marks
  rowOf["StoreManager.buy00"] = 0;
  // The operation numbers run one ahead of the rows: buy01 marks row 0 and buy16 row 15. The two
  // ends are doubled, since buy00 also marks row 0 and buy17 also row 15.
  for (int op = 1; op <= 17; ++op) {
    char name[32];
    std::snprintf(name, sizeof name, "StoreManager.buy%02d", op);
    rowOf[name] = op <= 16 ? op - 1 : 15;
  }
  std::map<std::string, int> items;
  for (std::size_t row = 0; row < 16; ++row) {
    const GameObject* price = shop.proandskinprice[row].get();
    const GameObject* tick = shop.ticks[row].get();
    ASSERT_TRUE(price && tick) << "row " << row;
    const Button* buy = price->get<Button>();
    const Button* wear = tick->get<Button>();
    ASSERT_TRUE(buy && wear) << "row " << row;
    // An operation outside the map makes at() throw, which fails the test as well.
    EXPECT_EQ(rowOf.at(buy->operation), static_cast<int>(row)) << buy->operation;
    EXPECT_GT(std::stoi(buy->argument), 0) << "row " << row;
    EXPECT_EQ(price->get<Text>()->text, buy->argument) << "the price on show is the price charged";
    EXPECT_EQ(price->parent(), tick->parent()) << "row " << row;
    EXPECT_FALSE(tick->activeSelf()) << "row " << row;
    // Counted by operation: sixteen rows giving sixteen different keys means that no two ticks
    // wear the same item.
    ++items[wear->operation];
  }
  EXPECT_EQ(items.size(), 16u) << "sixteen different items";
  EXPECT_EQ(items.count("StoreManager.onemat"), 0u) << "skin 1 is free";
  for (const char* name : {"weaponlevels", "shieldlevels"}) EXPECT_GE(scene().findByName(name)->childCount(), 6u);
}

}  // namespace
}  // namespace crowdrun
