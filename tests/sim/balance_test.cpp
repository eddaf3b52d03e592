// crowdrun balance: the race's arithmetic against the battle's worked examples, and the table
#include "sim/balance.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace crowdrun {
namespace {

struct Race {
  const char* name;
  int crowd;
  float playerpower;
  int enemies;
  float opponetpower;
  bool won, tie;
  int lost;
  double seconds;
};

class BattleRace : public testing::TestWithParam<Race> {};

TEST_P(BattleRace, EndsAsTheExamplesSay) {
  const Race& c = GetParam();
  const RaceOutcome r = battleRace(c.crowd, c.playerpower, c.enemies, c.opponetpower);
  EXPECT_EQ(r.won, c.won);
  EXPECT_EQ(r.tie, c.tie);
  EXPECT_EQ(r.crowdLost, c.lost);
  EXPECT_NEAR(r.seconds, c.seconds, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Examples, BattleRace,
                         testing::Values(
                             // Level 1: a crowd of 3 wins after 1.5 s having lost 2; a crowd of 2 loses: after its
                             // first loss the enemy waits 9999 s and the last member falls at 1.4 s.
                             Race{"LevelOneThreeWin", 3, 0.7f, 3, 0.5f, true, false, 2, 1.5},
                             Race{"LevelOneTwoLose", 2, 0.7f, 3, 0.5f, false, false, 2, 1.4},
                             // Level 4: the giant lasts 10 s; 11 win, 9 lose at 9 s, 10 is decided by the frames.
                             Race{"BossElevenWin", 11, 1.0f, 1, 10.0f, true, false, 10, 10.0},
                             Race{"BossNineLose", 9, 1.0f, 1, 10.0f, false, false, 9, 9.0},
                             Race{"BossTenTie", 10, 1.0f, 1, 10.0f, true, true, 9, 10.0},
                             // The weaker giant lasts 5 s.
                             Race{"WeakerBossSixWin", 6, 1.0f, 1, 5.0f, true, false, 5, 5.0},
                             // A lone member: the enemy side waits 9999 s from the first step.
                             Race{"OneMemberAlwaysLoses", 1, 5.0f, 1, 0.5f, false, false, 1, 5.0}),
                         [](const testing::TestParamInfo<Race>& i) { return std::string(i.param.name); });

TEST(BattleRace, SmallestWinningCrowdIsASureWin) {
  EXPECT_EQ(smallestWinningCrowd(0.7f, 3, 0.5f), 3);
  EXPECT_EQ(smallestWinningCrowd(1.0f, 1, 10.0f), 11);  // 10 is a tie
  EXPECT_EQ(smallestWinningCrowd(1.0f, 1, 5.0f), 6);
  // Level 18 (22 enemies at 1 s, crowd 1 s): both sides at the same pace, 23 needed.
  EXPECT_EQ(smallestWinningCrowd(1.0f, 22, 1.0f), 23);
  // Upgrades lengthen the crowd's interval and shrink the crowd it takes.
  EXPECT_EQ(smallestWinningCrowd(1.0f + 0.02f * 14, 22, 1.0f), 18);
  EXPECT_EQ(smallestWinningCrowd(0.0f, 3, 0.5f), -1);
}

TEST(Balance, TheTableCoversEveryLevelWithItsRunsCsvAndChart) {
  testsupport::TempFolder dir("balance");
  BalanceOptions o;
  o.runs = 2;
  o.csv = true;
  o.png = dir / "curve.png";
  std::ostringstream out, err;
  ASSERT_EQ(runBalance(o, out, err), 0) << err.str();
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("level,kind,enemies,opponetpower,playerpower,min_crowd,upgrades,", 0), 0u) << line;
  EXPECT_NE(line.find("casual_win_rate"), std::string::npos);
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 32);
  EXPECT_NE(out.str().find("\n1,normal,3,0.5,0.7,3,2,0.74,3,"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\n4,boss,1,10,1,11,"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\n3,bonus,0,,,,"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("96 of 96 runs done"), std::string::npos) << err.str();
  EXPECT_TRUE(std::filesystem::file_size(o.png) > 1000);

  // A folder with one small layout: level 2 with two idle characters, three barriers and a coin.
  std::filesystem::create_directories(dir / "levels");
  std::ofstream(dir / "levels/02.json") << R"({"level": 2, "objects": [
    {"name": "idle", "position": [0, 1, 30], "collider": {"shape": "box", "size": [1, 2, 2.5], "trigger": true},
     "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
    {"name": "idle", "position": [1.2, 1, 30], "collider": {"shape": "box", "size": [1, 2, 2.5], "trigger": true},
     "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
    {"template": "barrier", "position": [-3, 1, 100]}, {"template": "barrier", "position": [3, 1, 140]},
    {"template": "barrier", "position": [0, 1, 180]}, {"template": "coin", "position": [2, 1, 60]}]})";
  std::vector<LevelBalance> t;
  std::string error;
  BalanceOptions plain;
  plain.levelsDir = dir / "levels";
  ASSERT_TRUE(balanceTable(plain, t, error, nullptr)) << error;
  ASSERT_EQ(t.size(), 32u);
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i].upgrades.bought, t[i - 1].upgrades.bought);
  EXPECT_EQ(t[1].hazards, "barrier 3");
  EXPECT_EQ(t[1].recruits, 2);
  EXPECT_EQ(t[1].coinsOnTrack, 1);
  EXPECT_EQ(t[0].hazards, "-");
  // The first two upgrades cost nothing; by level 3 the 400 + 500 coins of the wins and level 2's
  // coin (920) buy four more (100, 100, 200, 200) and a seventh for 300.
  EXPECT_EQ(t[0].upgrades.bought, 2);
  EXPECT_EQ(t[2].upgrades.bought, 7);
  EXPECT_EQ(t[2].upgrades.coinsLeft, 20);
  EXPECT_NEAR(t[2].upgrades.bonus, 0.14f, 1e-5);
  // An empty track: the crowd of one reaches the arena and loses.
  EXPECT_EQ(t[0].crowd, 1);
  EXPECT_EQ(t[0].outcome, "lost");
  EXPECT_EQ(t[0].runs, 0);

  std::ostringstream bad, badErr;
  BalanceOptions nowhere;
  nowhere.png = dir / "no/curve.png";
  EXPECT_EQ(runBalance(nowhere, bad, badErr), 2);
}

}  // namespace
}  // namespace crowdrun
