// every level played headless by the autopilot and won; and the places a player used to be left
// stuck: a crowd that stops at the arena, a finger held on the start menu, a crowd off the track
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/levels.h"
#include "sim/sim_run.h"
#include "support/sim_report.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::frameOf;

json play(SimOptions o) { return testsupport::simReport(std::move(o)); }

enum class Kind { Normal, Boss, Bonus, Cannon };

Kind kindOf(int level) {
  for (int l : {4, 9, 14, 19, 24, 29})
    if (l == level) return Kind::Boss;
  for (int l : {3, 8, 17, 26, 32})
    if (l == level) return Kind::Bonus;
  if (level % 5 == 0 && level <= 30) return Kind::Cannon;
  return Kind::Normal;
}

class EveryLevel : public testing::TestWithParam<int> {};

TEST_P(EveryLevel, IsWonByTheAutopilot) {
  const int level = GetParam();
  SimOptions o;
  o.level = level;
  o.autopilot = true;
  o.seconds = 45;
  const json r = play(o);
  ASSERT_EQ(r["levels"][0]["kind"], kindOf(level) == Kind::Normal  ? "normal"
                                    : kindOf(level) == Kind::Boss  ? "boss"
                                    : kindOf(level) == Kind::Bonus ? "bonus"
                                                                   : "cannon");
  // Won, before the next level loads, and never lost.
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 2u) << "the level never ended";
  const long end = frameOf(loads[1]);
  EXPECT_EQ(loads[1]["level"], level % kLevelCount + 1);
  EXPECT_EQ(eventsOf(r, "level won", 0, end, "level", level).size(), 1u);
  EXPECT_TRUE(eventsOf(r, "level lost", 0, end).empty());
  if (kindOf(level) == Kind::Cannon) return;
  // The crowd ran the track and reached the arena once, bigger than it started.
  const auto arena = eventsOf(r, "arena entered", 0, end);
  ASSERT_EQ(arena.size(), 1u);
  EXPECT_GT(arena[0]["crowd"].get<int>(), 1);
}

INSTANTIATE_TEST_SUITE_P(AllLevels, EveryLevel, testing::Range(1, kLevelCount + 1),
                         [](const testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

// Before, the crowd that stood still at the arena's edge waited for enemies that stopped short of it.
TEST(NeverStuck, ACrowdThatStopsAtTheArenaStillFights) {
  SimOptions o;
  o.level = 1;
  o.input = std::string(CROWDRUN_TEST_DATA) + "/scripts/lift_at_arena.txt";
  o.seconds = 30;
  const json r = play(o);
  const auto arena = eventsOf(r, "arena entered");
  ASSERT_EQ(arena.size(), 1u);
  // The finger is lifted (frame 525) as the first member arrives, before any enemy reaches it.
  EXPECT_LE(frameOf(arena[0]), 525);
  const auto ended = eventsOf(r, "level won").size() + eventsOf(r, "level lost").size();
  EXPECT_EQ(ended, 1u) << r["events"].dump(1);
}

// Before, a hold on the menu sent the recruits beside the start down the track on their own.
TEST(NeverStuck, AFingerHeldOnTheStartMenuMovesNobody) {
  SimOptions o;
  o.level = 1;
  o.input = std::string(CROWDRUN_TEST_DATA) + "/scripts/hold_on_menu.txt";
  o.seconds = 8;
  const json r = play(o);
  EXPECT_EQ(r["crowd"]["members"], 1);
  EXPECT_DOUBLE_EQ(r["crowd"]["front"].get<double>(), 2.0);
  EXPECT_DOUBLE_EQ(r["crowd"]["back"].get<double>(), 2.0);
}

// Before, a crowd steered off the track ran on beside it for ever, with nothing to end the level.
class SteeredOff : public testing::TestWithParam<int> {};

TEST_P(SteeredOff, TheCrowdIsLostAndTheLevelWithIt) {
  SimOptions o;
  o.level = GetParam();
  o.input = std::string(CROWDRUN_TEST_DATA) + "/scripts/steer_off_left.txt";
  o.seconds = 12;
  const json r = play(o);
  EXPECT_EQ(r["crowd"]["members"], 0);
  EXPECT_TRUE(eventsOf(r, "arena entered").empty());
  ASSERT_EQ(eventsOf(r, "level lost").size(), 1u) << r["events"].dump(1);
  for (const auto& e : eventsOf(r, "member lost")) EXPECT_EQ(e["cause"], "barrier");
}

INSTANTIATE_TEST_SUITE_P(NeverStuck, SteeredOff, testing::Values(1, 4, 6, 18, 32),
                         [](const testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace crowdrun
