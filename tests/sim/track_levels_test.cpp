// the levels with hazards and pick-ups, played headless: what the autopilot takes and loses on
// the way, that it still wins, and a fresh campaign that never stalls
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
using testsupport::frameOf;

json play(SimOptions o) { return testsupport::simReport(std::move(o)); }

json autopilot(int level, double seconds) {
  SimOptions o;
  o.level = level;
  o.autopilot = true;
  o.seconds = seconds;
  return play(o);
}

// The frame the run's second scene load happened at: the end of the first level played.
long nextLoad(const json& report) {
  const auto loads = eventsOf(report, "scene loaded");
  return loads.size() >= 2 ? frameOf(loads[1]) : -1;
}

void expectWon(const json& r, int level, long until) {
  EXPECT_EQ(eventsOf(r, "level won", 0, until, "level", level).size(), 1u) << r["events"].dump(1);
  EXPECT_TRUE(eventsOf(r, "level lost", 0, until).empty());
}

TEST(TrackLevels, LevelTwoCoinsAKeyBarriersAndTheWin) {
  const json r = autopilot(2, 120);
  const long end = nextLoad(r);
  ASSERT_GT(end, 0) << r["events"].dump(1);
  expectWon(r, 2, end);

  // Each coin raises "cash" by 20, from nothing.
  const auto coins = eventsOf(r, "coin taken", 0, end);
  ASSERT_GE(coins.size(), 4u);
  for (std::size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(coins[i]["cash"], 20 * (i + 1));
  // The key, counted and marked.
  const auto keys = eventsOf(r, "key taken", 0, end);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["keys"], 1);
  // Held in the store, with those of the levels played after it in the same run.
  const auto allKeys = eventsOf(r, "key taken");
  EXPECT_EQ(r["store"]["keys"], allKeys.size());
  EXPECT_EQ(r["store"]["noofkey"], 1);
  // The gate is narrower than the crowd: members that go, go on the track, before the arena.
  const auto arena = eventsOf(r, "arena entered", 0, end);
  ASSERT_EQ(arena.size(), 1u);
  // The gate takes a few outer members at most; the lone barrier further on is steered around.
  const auto lost = eventsOf(r, "member lost", 0, end);
  EXPECT_LE(lost.size(), 3u);
  for (const auto& e : lost) {
    EXPECT_EQ(e["cause"], "barrier");
    EXPECT_LT(frameOf(e), frameOf(arena[0]));
  }
  // The coins of the run and of the win, both in the store.
  const auto paid = eventsOf(r, "coins paid", 0, end);
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0]["cash"], 20 * coins.size() + 500);
}

TEST(TrackLevels, LevelSevenBombChaserAndBeatCannonAndTheWin) {
  const json r = autopilot(7, 40);
  const long end = nextLoad(r);
  ASSERT_GT(end, 0) << r["events"].dump(1);
  expectWon(r, 7, end);

  // The bomb: a blast as the level loads and one four seconds (240 frames) later, no more.
  const auto blasts = eventsOf(r, "bomb blast", 0, end);
  ASSERT_EQ(blasts.size(), 2u);
  EXPECT_LE(frameOf(blasts[0]), 1);
  EXPECT_EQ(frameOf(blasts[1]) - frameOf(blasts[0]), 240);
  // The cannon fires on its beat, every four seconds, from four seconds in.
  const auto shots = eventsOf(r, "cannon shot", 0, end, "by", "beat");
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(frameOf(shots[0]), frameOf(blasts[1]));
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(frameOf(shots[i]) - frameOf(shots[i - 1]), 240);
  // The chaser stands where the crowd must pass within its reach: it takes one member at most.
  EXPECT_LE(eventsOf(r, "member lost", 0, end, "cause", "chaser").size(), 1u);
  // The autopilot keeps out of the blast and the cannon's line.
  EXPECT_TRUE(eventsOf(r, "member lost", 0, end, "cause", "blast").empty());
  EXPECT_TRUE(eventsOf(r, "member lost", 0, end, "cause", "projectile").empty());
}

TEST(TrackLevels, LevelSevenCannonBallsKnockOutMembersInTheirLine) {
  // A player who slides right, into the cannon's line, just as its first ball comes down.
  const auto dir = std::filesystem::path(testing::TempDir()) / "crowdrun-cannon-line";
  std::filesystem::create_directories(dir);
  const auto script = dir / "into_the_line.txt";
  std::ofstream(script) << "30 press checktoactivepanal.btnpressed\n"
                           "180 began 0 360 400\n"
                           "300 moved 0 380 400\n"
                           "301 moved 0 400 400\n"
                           "302 moved 0 410 400\n";
  SimOptions o;
  o.level = 7;
  o.input = script.string();
  o.seconds = 7;
  const json r = play(o);
  const auto hit = eventsOf(r, "member lost", 0, -1, "cause", "projectile");
  ASSERT_FALSE(hit.empty()) << r["events"].dump(1);
  // Balls come only from the beat: the first one left four seconds in.
  const auto shots = eventsOf(r, "cannon shot");
  ASSERT_FALSE(shots.empty());
  EXPECT_GT(frameOf(hit[0]), frameOf(shots[0]));
}

TEST(TrackLevels, LevelElevenShieldPowerUpJumpPadsAndTheWin) {
  const json r = autopilot(11, 40);
  const long end = nextLoad(r);
  ASSERT_GT(end, 0) << r["events"].dump(1);
  expectWon(r, 11, end);

  // The shield: up once, down ten seconds (600 frames) later, and nobody lost meanwhile (the
  // autopilot runs through a barrier under it).
  const auto up = eventsOf(r, "shield up", 0, end);
  const auto down = eventsOf(r, "shield down", 0, end);
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(frameOf(down[0]) - frameOf(up[0]), 600);
  EXPECT_TRUE(eventsOf(r, "member lost", frameOf(up[0]), frameOf(down[0])).empty());
  // The power-up: each member that runs into it starts another half second.
  EXPECT_FALSE(eventsOf(r, "power-up", 0, end).empty());
  // Both pads span the track: members jump at each.
  int first = 0, second = 0;
  for (const auto& e : eventsOf(r, "jumped", 0, end)) {
    const int z = e["z"].get<int>();
    first += z >= 115 && z <= 125;
    second += z >= 209 && z <= 219;
  }
  EXPECT_GE(first, 10);
  EXPECT_GE(second, 10);
  EXPECT_EQ(eventsOf(r, "arena entered", 0, end).size(), 1u);
}

TEST(Autopilot, AFreshStoreIsPlayedFromTheSplashThroughLevelTwelveWithoutStalling) {
  SimOptions o;  // no level: the splash scene first, with a fresh store
  o.autopilot = true;
  o.seconds = 400;
  const json r = play(o);
  std::vector<json> games;
  for (const auto& e : eventsOf(r, "scene loaded"))
    if (e["scene"] == "game") games.push_back(e);
  // Every level is left by a win (the next level loads) or a loss (the same one reloads).
  int reached = 1;
  for (std::size_t i = 0; i + 1 < games.size() && reached <= 12; ++i) {
    const int level = games[i]["level"].get<int>();
    SCOPED_TRACE("level " + std::to_string(level) + " loaded at frame " + std::to_string(frameOf(games[i])));
    ASSERT_EQ(level, reached);
    const long from = frameOf(games[i]), to = frameOf(games[i + 1]);
    const auto won = eventsOf(r, "level won", from, to);
    const auto lost = eventsOf(r, "level lost", from, to);
    ASSERT_EQ(won.size() + lost.size(), 1u);
    const int next = games[i + 1]["level"].get<int>();
    EXPECT_EQ(next, won.empty() ? level : level + 1);
    if (!won.empty()) ++reached;
  }
  EXPECT_GT(reached, 12) << "the run ended at level " << reached;
}

}  // namespace
}  // namespace crowdrun
