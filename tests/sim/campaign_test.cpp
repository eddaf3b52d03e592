// campaign runs: level after level by the autopilot, the buttons' order, the report's entries and coins
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/sim_run.h"
#include "support/sim_report.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;

int number(const json& event, const char* field) { return event.at(field).get<int>(); }

// What the run's events paid into "cash" and took out of it.
long ledger(const json& report) {
  long cash = 0;
  for (const auto& e : report["events"]) {
    const std::string kind = e["event"];
    if (kind == "coins paid") cash += number(e, "amount");
    if (kind == "coin taken" || kind == "runner shot") cash += 20;
    if (kind == "reward granted" && e["kind"] != "key" && e["kind"] != "weaker enemy") cash += number(e, "amount");
    if (kind == "chest opened") cash += number(e, "prize");
    if (kind == "purchase") cash -= number(e, "price");
    if (kind == "upgrade") cash -= number(e, "paid");
  }
  return cash;
}

TEST(Campaign, WinsEveryLevelInOrderThenWrapsToLevelOne) {
  SimOptions o;
  o.campaign = true;
  o.autopilot = true;
  o.levelsPlayed = 33;
  std::ostringstream out, err;
  o.store = ":memory:";
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  const json r = json::parse(out.str());

  const json& levels = r["campaign"];
  ASSERT_EQ(levels.size(), 33u) << err.str();
  std::string failed;
  for (int i = 0; i < 33; ++i) {
    const int expected = i % 32 + 1;
    EXPECT_EQ(levels[i]["level"], expected) << "entry " << i;
    if (levels[i]["outcome"] != "won") failed += " " + std::to_string(expected);
  }
  EXPECT_EQ(failed, "") << "levels the autopilot did not win at the first try:" << failed;

  // One progress line per level, with what the report says of it.
  std::istringstream lines(err.str());
  std::string line;
  int count = 0;
  while (std::getline(lines, line))
    if (line.starts_with("crowdrun sim: level ")) ++count;
  EXPECT_EQ(count, 33);
  EXPECT_NE(
      err.str().find("level 4 (boss): won, crowd at the arena " + std::to_string(levels[3]["crowdAtArena"].get<int>())),
      std::string::npos)
      << err.str();
  EXPECT_TRUE(levels[4]["crowdAtArena"].is_null());  // a cannon level has no arena

  // The coins in the store are what the events paid minus what they spent, level by level too.
  EXPECT_EQ(r["store"]["cash"].get<long>(), ledger(r));
  long sum = 0;
  for (const auto& l : levels) sum += l["coins"].get<long>();
  EXPECT_EQ(sum, r["store"]["cash"].get<long>());
  EXPECT_EQ(levels[0]["coins"], 400);   // level 1's win
  EXPECT_EQ(r["store"]["levelNo"], 2);  // the next level after the second level 1
}

TEST(Campaign, WithTheShopTheStoresCoinsAreStillWhatTheEventsPaidAndSpent) {
  SimOptions o;
  o.campaign = true;
  o.autopilot = true;
  o.shop = true;
  o.levelsPlayed = 9;
  o.store = ":memory:";
  std::ostringstream out, err;
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  const json r = json::parse(out.str());
  ASSERT_EQ(r["campaign"].size(), 9u);
  int upgrades = 0, purchases = 0;
  for (const auto& e : r["events"]) {
    upgrades += e["event"] == "upgrade";
    purchases += e["event"] == "purchase";
  }
  EXPECT_GT(upgrades, 2);   // the two free ones and more
  EXPECT_GE(purchases, 1);  // a skin
  EXPECT_EQ(r["store"]["cash"].get<long>(), ledger(r));
  long sum = 0;
  for (const auto& l : r["campaign"]) sum += l["coins"].get<long>();  // each level's net change
  EXPECT_EQ(sum, r["store"]["cash"].get<long>());
}

TEST(Campaign, TheTimeLimitLeavesTheLevelUnfinishedAndTheOptionsAreChecked) {
  SimOptions o;
  o.campaign = true;
  o.autopilot = true;
  o.level = 7;
  o.seconds = 5;
  std::ostringstream out, err;
  o.store = ":memory:";
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  const json r = json::parse(out.str());
  ASSERT_EQ(r["campaign"].size(), 1u);
  EXPECT_EQ(r["campaign"][0]["level"], 7);
  EXPECT_EQ(r["campaign"][0]["outcome"], "unfinished");
  EXPECT_NE(err.str().find("level 7 (normal): unfinished, crowd at the arena -"), std::string::npos) << err.str();

  SimOptions bad;
  bad.campaign = true;
  bad.store = ":memory:";
  std::ostringstream out2, err2;
  EXPECT_EQ(runSim(bad, out2, err2), 2);
  EXPECT_NE(err2.str().find("--campaign needs --autopilot"), std::string::npos);
}

}  // namespace
}  // namespace crowdrun
