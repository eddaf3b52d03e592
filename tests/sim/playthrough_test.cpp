// whole levels played headless: the autopilot and input scripts from the start menu to the next level
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scenes/game_data.h"
#include "sim/sim_run.h"
#include "support/sim_report.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::firstEvent;

json play(SimOptions o) { return testsupport::simReport(std::move(o)); }

struct Win {
  int level;
  int coins;  // paid into "cash" for the win
  int next;   // the level the next-level button loads
};

class AutopilotWins : public testing::TestWithParam<Win> {};

TEST_P(AutopilotWins, FromTheMenuToTheNextLevel) {
  const Win w = GetParam();
  SimOptions o;
  o.level = w.level;
  o.autopilot = true;
  o.seconds = 90;
  const json r = play(o);

  const json* won = firstEvent(r, "level won", "level", w.level);
  ASSERT_NE(won, nullptr) << r["events"].dump(1);
  EXPECT_EQ(firstEvent(r, "level lost", "level", w.level), nullptr);
  const json* entered = firstEvent(r, "arena entered");
  ASSERT_NE(entered, nullptr);
  EXPECT_GT(entered->at("crowd").get<int>(), 1);

  // Paid once, and only for this win (before the next level loads).
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u);
  std::vector<json> paid;
  for (const auto& e : eventsOf(r, "coins paid"))
    if (e["frame"].get<int>() < loads[1]["frame"].get<int>()) paid.push_back(e);
  if (w.coins == 0) {
    EXPECT_TRUE(paid.empty());
  } else {
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["amount"], w.coins);
    // On top of the coins taken on the track, 20 each.
    const auto taken = eventsOf(r, "coin taken", 0, loads[1]["frame"].get<long>());
    EXPECT_EQ(paid[0]["cash"], w.coins + 20 * static_cast<int>(taken.size()));
  }
  // The win panel, then its continue button four real seconds (240 frames) later, pressed.
  const json* panel = firstEvent(r, "panel shown", "panel", "Win");
  const json* button = firstEvent(r, "panel shown", "panel", "Winbtn");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->at("frame").get<int>() - panel->at("frame").get<int>(), 240);
  const json* next = firstEvent(r, "button pressed", "operation", "platorm.btn");
  ASSERT_NE(next, nullptr);
  const json* loaded = firstEvent(r, "scene loaded", "level", w.next);
  ASSERT_NE(loaded, nullptr);
  // The press is reported under the frame it is applied to, and the load comes in that frame or later.
  EXPECT_GE(loaded->at("frame").get<int>(), next->at("frame").get<int>());
}

INSTANTIATE_TEST_SUITE_P(Levels, AutopilotWins, testing::Values(Win{1, 400, 2}, Win{4, 600, 5}, Win{3, 0, 4}),
                         [](const testing::TestParamInfo<Win>& p) { return "Level" + std::to_string(p.param.level); });

TEST(Autopilot, BonusLevelShowsTheWinPanelAtTheArenaWithoutABattle) {
  SimOptions o;
  o.level = 3;
  o.autopilot = true;
  o.seconds = 30;
  const json r = play(o);
  const json* entered = firstEvent(r, "arena entered");
  const json* panel = firstEvent(r, "panel shown", "panel", "Win");
  ASSERT_NE(entered, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->at("frame"), entered->at("frame"));
  // Nothing is knocked out and nothing paid before the next level loads.
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u);
  const int nextLoad = loads[1]["frame"].get<int>();
  for (const char* kind : {"knocked out", "coins paid"})
    for (const auto& e : eventsOf(r, kind)) EXPECT_GT(e["frame"].get<int>(), nextLoad) << kind;
}

TEST(Autopilot, ACrowdOfOneLosesAndTheRetryReplaysTheLevel) {
  // A layout of level 1 with nobody to recruit.
  const auto dir = std::filesystem::path(testing::TempDir()) / "crowdrun-lonely";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "01.json") << R"({"level": 1, "objects": []})";
  SimOptions o;
  o.level = 1;
  o.levelsDir = dir.string();
  o.autopilot = true;
  o.seconds = 60;
  const json r = play(o);

  const json* entered = firstEvent(r, "arena entered");
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered->at("crowd"), 1);
  const json* lost = firstEvent(r, "level lost", "level", 1);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(firstEvent(r, "level won"), nullptr);
  const json* panel = firstEvent(r, "panel shown", "panel", "lose");
  ASSERT_NE(panel, nullptr);
  // Eight seconds of defeat (480 frames at 60 per second) before the panel.
  EXPECT_NEAR(panel->at("frame").get<int>() - lost->at("frame").get<int>(), 480, 1);
  const json* retry = firstEvent(r, "button pressed", "operation", "platorm.btnreload");
  ASSERT_NE(retry, nullptr);
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[1]["level"], 1);
  EXPECT_GE(loads[1]["frame"].get<int>(), retry->at("frame").get<int>());
  EXPECT_NE(firstEvent(r, "advert shown", "advert", "interstitial"), nullptr);
  EXPECT_FALSE(r["store"].contains("cash"));
}

TEST(InputScript, LiftingTheFingerHalfwayLeavesTheCrowdStandingThere) {
  SimOptions o;
  o.level = 1;
  o.input = std::string(CROWDRUN_TEST_DATA) + "/scripts/lift_halfway.txt";
  o.seconds = 20;
  const json early = play(o);
  o.seconds = 90;
  const json late = play(o);
  for (const json* r : {&early, &late}) {
    EXPECT_EQ((*r)["crowd"]["members"], early["crowd"]["members"]);
    EXPECT_EQ(firstEvent(*r, "arena entered"), nullptr);
  }
  const double front = early["crowd"]["front"].get<double>();
  EXPECT_GT(front, 60.0);
  EXPECT_LT(front, 200.0);
  EXPECT_DOUBLE_EQ(late["crowd"]["front"].get<double>(), front);
  EXPECT_DOUBLE_EQ(late["crowd"]["back"].get<double>(), early["crowd"]["back"].get<double>());
}

TEST(Autopilot, TheSameRunGivesTheSameReport) {
  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.seconds = 40;
  o.seed = 7;
  o.log = true;
  EXPECT_EQ(play(o).dump(), play(o).dump());
}

}  // namespace
}  // namespace crowdrun
