// rewards in whole runs: the chest screen at start with three keys, the double-coins video on a
// won level's panel in each advert mode, the weaker-enemy video on the loss panel, the shop's
// upgrade videos
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "session/run_start.h"
#include "sim/sim_run.h"
#include "support/sim_report.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::TempFolder;

// A headless run with an input script (one event per line) and `sets` ("KEY=VALUE").
json run(int level, double seconds, const std::string& script, const std::vector<std::string>& sets = {},
         AdsMode ads = AdsMode::Watched, const std::string& levelsDir = {}) {
  // Declared first so that the folder object outlives the run, which reads its input from there.
  TempFolder tmp;
  const std::string input = tmp / "input.txt";
  std::ofstream(input) << script;
  SimOptions o;
  o.level = level;
  o.seconds = seconds;
  // An in-memory store gives each run a clean start: balances come from `sets` and from the run
  // itself, not from an earlier test.
  o.store = ":memory:";
  o.input = input;
  o.ads = ads;
  o.levelsDir = levelsDir;
  for (const auto& s : sets) {
    StoreSetting st;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a function
    // that returns json.
    EXPECT_TRUE(parseStoreSetting(s, st, error)) << error;
    o.sets.push_back(st);
  }
  return testsupport::simReport(std::move(o));
}

// A key the store doesn't hold reads as 0, so a check against 0 passes for a missing key as well
// as for a stored zero.
int storeInt(const json& report, const char* key) { return report["store"].value(key, 0); }

// Three keys pay for three chests, so the fourth press, on chest1 again, must be refused and leave
// the cash alone.
TEST(ChestRun, ThreeKeysOpenTheScreenAndThreeChestsSpendThemAll) {
  const json r = run(1, 3, "10 press chest1\n20 press chest2\n30 press chest3\n40 press chest1\n", {"keys=3"});
  const auto shown = eventsOf(r, "panel shown");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0]["panel"], "reward");
  EXPECT_LE(shown[0]["frame"].get<int>(), 1) << "open at start";
  const auto opened = eventsOf(r, "chest opened");
  ASSERT_EQ(opened.size(), 3u);
  int paid = 0;
  // The prize for each draw, by index: draws 0, 3 and 8 pay 1000, 750 and 100, and the store must
  // then hold 1850 in cash.
  const int table[13] = {1000, 1000, 500, 750, 650, 350, 2000, 900, 100, 250, 300, 450, 400};
  for (const auto& e : opened) {
    const int prize = e["prize"].get<int>();
    EXPECT_EQ(prize, table[e["draw"].get<int>()]);
    paid += prize;
  }
  EXPECT_EQ(opened.back()["keys"], 0);
  EXPECT_EQ(storeInt(r, "keys"), 0);
  EXPECT_EQ(storeInt(r, "cash"), paid) << "the fourth press paid nothing";
  ASSERT_EQ(eventsOf(r, "chest refused").size(), 1u);
  bool closure = false;
  for (const auto& e : shown) closure = closure || e["panel"] == "closure";
  EXPECT_TRUE(closure);
}

TEST(ChestRun, TwoKeysLeaveTheScreenClosed) {
  const json r = run(1, 1, "", {"keys=2"});
  for (const auto& e : eventsOf(r, "panel shown")) EXPECT_NE(e["panel"], "reward");
}

// Level 1 run straight down the track is won; its panel shows 1111 frames in and pays 400.
constexpr const char* kWinLevel1 =
    "30 press checktoactivepanal.btnpressed\n"
    "30 press camanimation.sattart\n"
    "180 began 0 360 400\n"
    "1200 press doublecoinsbtn\n";

// The win itself pays 400 in each mode. A video watched to its end adds another 400, making 800;
// one closed early or not available adds nothing.
TEST(DoubleCoinsRun, PaysTheWinCoinsASecondTimeOnlyForAWatchedVideo) {
  struct Case {
    AdsMode mode;
    int cash;
    const char* requested;
    const char* closed;  // empty: no video was shown
  };
  const Case cases[] = {{AdsMode::Watched, 800, "shown", "watched"},
                        {AdsMode::Closed, 400, "shown", "closed early"},
                        {AdsMode::None, 400, "none available", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(adsModeName(c.mode)));
    // 25 seconds are 1500 frames, which leaves 300 after the press at frame 1200 for the video and
    // its reward.
    const json r = run(1, 25, kWinLevel1, {}, c.mode);
    // The second payment is reported as "reward granted", so "coins paid" stays at one even when
    // the cash doubles.
    ASSERT_EQ(eventsOf(r, "coins paid").size(), 1u) << "the level was won";
    EXPECT_EQ(storeInt(r, "cash"), c.cash);
    // Requests for other kinds of advert are left out of the count.
    std::vector<json> videos;
    for (const auto& e : eventsOf(r, "advert requested"))
      if (e["advert"] == "video") videos.push_back(e);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["result"], c.requested);
    const auto closed = eventsOf(r, "advert closed");
    if (*c.closed) {
      ASSERT_EQ(closed.size(), 1u);
      EXPECT_EQ(closed[0]["result"], c.closed);
    } else {
      EXPECT_TRUE(closed.empty());
    }
    const auto granted = eventsOf(r, "reward granted");
    ASSERT_EQ(granted.size(), c.mode == AdsMode::Watched ? 1u : 0u);
    if (!granted.empty()) {
      EXPECT_EQ(granted[0]["kind"], "win coins");
      EXPECT_EQ(granted[0]["amount"], 400);
    }
  }
}

// Two runs are needed because the frame of the loss panel isn't known beforehand. The second
// repeats the first's script and relies on the same input giving the same frames, so its added
// press lands while the panel is up.
TEST(WeakerEnemyRun, TheLostLevelComesBackWithItsEnemySideHalvedOnce) {
  // A layout of level 1 with nobody to recruit: a crowd of one loses the battle.
  TempFolder levels;
  std::ofstream(levels / "01.json") << R"({"level": 1, "objects": []})";
  const std::string script =
      "30 press checktoactivepanal.btnpressed\n"
      "30 press camanimation.sattart\n"
      "180 began 0 360 400\n";
  // Find when the loss panel shows, then press the weaker-enemy video there.
  const json lost = run(1, 40, script, {}, AdsMode::Watched, levels.str());
  // Stays -1 if the panel never shows, and the ASSERT below then stops the test before a press is
  // built from it.
  int panel = -1;
  for (const auto& e : eventsOf(lost, "panel shown"))
    if (e["panel"] == "lose") panel = e["frame"].get<int>();
  ASSERT_GT(panel, 0);
  const std::string more = script + std::to_string(panel + 30) + " press weakerenemybtn\n";
  // The press comes 30 frames after the panel and the run ends 180 after it. With the panel at
  // frame 1500, that is a press at 1530 and a run of 28 seconds, or 1680 frames, leaving 150 for
  // the reload.
  const json r = run(1, panel / 60.0 + 3, more, {}, AdsMode::Watched, levels.str());
  const json& played = r["levels"];
  // The report has one entry per level start, so the reloaded level 1 comes second.
  ASSERT_EQ(played.size(), 2u) << "the video reloaded the level";
  EXPECT_EQ(played[0]["noofenemy"], 3);
  EXPECT_EQ(played[1]["level"], 1);
  // Half of 3 enemies comes out as 2, not 1.
  EXPECT_EQ(played[1]["noofenemy"], 2);
  EXPECT_NEAR(played[1]["opponetpower"].get<double>(), 0.25, 1e-6);
  EXPECT_EQ(storeInt(r, "check"), 0) << "weakened at that one start only";
}

// Cash is never set, so prices of 100 can't be met. A watched video raises the upgrade by one and
// also its next price, from 100 to 110 for the weapon and to 200 for the shield.
TEST(UpgradeVideoRun, TheShopsVideoButtonsRaiseTheirUpgradeForAWatchedVideoOnly) {
  // Prices above the balance: the shop offers its video buttons.
  const char* script = "10 press shopbtn\n20 press weaponvideo\n30 press shieldvideo\n";
  for (AdsMode mode : {AdsMode::Watched, AdsMode::Closed, AdsMode::None}) {
    SCOPED_TRACE(std::string(adsModeName(mode)));
    const json r = run(1, 1, script, {"weaponcash=100", "shieldcash=100"}, mode);
    const bool paid = mode == AdsMode::Watched;
    EXPECT_EQ(storeInt(r, "weapon"), paid ? 1 : 0);
    EXPECT_EQ(storeInt(r, "weaponcash"), paid ? 110 : 100);
    EXPECT_EQ(storeInt(r, "sheild"), paid ? 1 : 0);
    EXPECT_EQ(storeInt(r, "shieldcash"), paid ? 200 : 100);
    EXPECT_EQ(eventsOf(r, "reward granted").size(), paid ? 2u : 0u);
    // Without a reward the presses must still find their buttons: a missing video is not a failed
    // press.
    EXPECT_EQ(eventsOf(r, "press failed").size(), 0u);
  }
}

}  // namespace
}  // namespace crowdrun
