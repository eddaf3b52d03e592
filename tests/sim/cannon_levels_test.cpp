// cannon levels played headless by the autopilot: the runner wave, the coins for each runner
// shot, the win panel and its button, the next level; and whole runs that must never stall
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/sim_run.h"
#include "support/sim_report.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::firstEvent;

json play(SimOptions o) { return testsupport::simReport(std::move(o)); }

class CannonLevel : public testing::TestWithParam<int> {};

TEST_P(CannonLevel, TheWaveTheCoinsPerRunnerShotTheWinAndTheNextLevel) {
  const int level = GetParam();
  SimOptions o;
  o.level = level;
  o.autopilot = true;
  o.seconds = 60;
  const json r = play(o);

  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u) << r["events"].dump(1);
  ASSERT_EQ(loads[0]["kind"], "cannon");
  const long nextLoad = loads[1]["frame"].get<long>();

  // Ten runners across the lane.
  const auto spawned = eventsOf(r, "runner spawned", 0, nextLoad);
  ASSERT_EQ(spawned.size(), 10u);
  for (const auto& e : spawned) {
    const double x = e["x"].get<double>();
    EXPECT_GE(x, 1075.0);
    EXPECT_LE(x, 1105.0);
  }

  // Each runner is shot or reaches the cannon before the end, and each shot pays 20 at once.
  const auto shot = eventsOf(r, "runner shot", 0, nextLoad);
  const auto through = eventsOf(r, "runner reached the cannon", 0, nextLoad);
  EXPECT_EQ(shot.size() + through.size(), 10u);
  EXPECT_GT(shot.size(), 0u) << "the autopilot hit nothing";
  for (std::size_t i = 0; i < shot.size(); ++i) EXPECT_EQ(shot[i]["cash"], 20 * (i + 1)) << "shot " << i;
  EXPECT_GT(eventsOf(r, "cannon shot", 0, nextLoad).size(), 0u);
  EXPECT_TRUE(eventsOf(r, "coins paid", 0, nextLoad).empty());  // the arena pays nothing here

  // The win panel 36 seconds after the wave began, its button 4 seconds (240 frames) later.
  const json* panel = firstEvent(r, "panel shown", "panel", "Win");
  const json* button = firstEvent(r, "panel shown", "panel", "Winbtn");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_NEAR(panel->at("time").get<double>() - spawned[0]["time"].get<double>(), 36.0, 1e-3);
  EXPECT_EQ(button->at("frame").get<int>() - panel->at("frame").get<int>(), 240);
  const json* won = firstEvent(r, "level won", "level", level);
  ASSERT_NE(won, nullptr);
  EXPECT_EQ(won->at("frame"), panel->at("frame"));

  // Continue: the next level.
  const json* next = firstEvent(r, "button pressed", "operation", "platorm.btn");
  ASSERT_NE(next, nullptr);
  EXPECT_GE(next->at("frame").get<int>(), button->at("frame").get<int>());
  EXPECT_EQ(loads[1]["level"], level + 1);
  // The press is reported under the frame it is applied to, and the load comes in that frame or later.
  EXPECT_GE(nextLoad, next->at("frame").get<long>());
}

INSTANTIATE_TEST_SUITE_P(Levels, CannonLevel, testing::Values(5, 10, 15, 20, 25, 30),
                         [](const testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

TEST(Autopilot, AFreshStoreIsPlayedFromTheSplashThroughLevelSixWithoutStalling) {
  SimOptions o;  // no level: the splash scene first, with a fresh store
  o.autopilot = true;
  o.seconds = 200;
  const json r = play(o);
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 8u) << r["events"].dump(1);
  EXPECT_EQ(loads[0]["scene"], "splash");
  for (int level = 1; level <= 7; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const json& load = loads[static_cast<std::size_t>(level)];
    EXPECT_EQ(load["scene"], "game");
    EXPECT_EQ(load["level"], level);
  }
  for (int level = 1; level <= 6; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_NE(firstEvent(r, "level won", "level", level), nullptr);
    EXPECT_EQ(firstEvent(r, "level lost", "level", level), nullptr);
  }
  // Every level but the cannon level opens with its start button, pressed.
  int starts = 0;
  for (const auto& e : eventsOf(r, "button pressed")) starts += e["operation"] == "camanimation.sattart";
  EXPECT_GE(starts, 6);
}

TEST(Autopilot, PlaysOnAfterARetry) {
  // A layout of level 1 with nobody to recruit: lost, retried, and lost again.
  const auto dir = std::filesystem::path(testing::TempDir()) / "crowdrun-lonely-retry";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "01.json") << R"({"level": 1, "objects": []})";
  SimOptions o;
  o.level = 1;
  o.levelsDir = dir.string();
  o.autopilot = true;
  o.seconds = 90;
  const json r = play(o);
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u);
  const long reload = loads[1]["frame"].get<long>();
  // In the reloaded scene the start button is pressed again and the level played to its end.
  bool startedAgain = false;
  for (const auto& e : eventsOf(r, "button pressed"))
    startedAgain = startedAgain || (e["operation"] == "camanimation.sattart" && e["frame"].get<long>() > reload);
  EXPECT_TRUE(startedAgain);
  const auto lost = eventsOf(r, "level lost");
  ASSERT_GE(lost.size(), 2u);
  EXPECT_GT(lost[1]["frame"].get<long>(), reload);
}

}  // namespace
}  // namespace crowdrun
