// the headless report as a tester reads it: each level's values, typed event fields, the run's
// two lengths, the cues, vibrations and pauses, pressed buttons and the trace
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/levels.h"
#include "sim/sim_run.h"
#include "support/sim_report.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::eventsOf;
using testsupport::firstEvent;
using testsupport::frameOf;

json ninetySeconds(int level) {
  SimOptions o;
  o.level = level;
  o.autopilot = true;
  o.seconds = 90;
  return testsupport::simReport(o);
}

// A 90-second autopilot run from level 1 and from the splash screen plays levels 1 to 4 (and
// reaches 5 from level 1): every level in "levels" has its catalogue's values, read after its
// level start has run, as numbers.
class NinetySeconds : public testing::TestWithParam<int> {};

TEST_P(NinetySeconds, EveryLevelPlayedHasItsCataloguesValues) {
  const json r = ninetySeconds(GetParam());
  const json& levels = r.at("levels");
  ASSERT_GE(levels.size(), 4u) << levels.dump(1);
  std::map<int, json> byLevel;
  for (const json& l : levels) {
    const int n = l.at("level").get<int>();
    byLevel[n] = l;
    ASSERT_TRUE(levelRow(n).has_value()) << n;
    const LevelRow row = *levelRow(n);
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_EQ(l.at("kind"), levelKindName(levelKind(n)));
    if (isBonusLevel(n)) {
      EXPECT_EQ(l.at("wincoin"), 1000);
      EXPECT_EQ(l.at("bonus"), true);
      continue;
    }
    if (row.wincoin) {
      EXPECT_EQ(l.at("wincoin"), *row.wincoin);
    }
    if (row.losecoin) {
      EXPECT_EQ(l.at("losecoin"), *row.losecoin);
    }
    if (row.noofenemy) {
      EXPECT_EQ(l.at("noofenemy"), *row.noofenemy);
    }
    if (row.opponetpower) {
      EXPECT_NEAR(l.at("opponetpower").get<double>(), *row.opponetpower, 1e-6);
    }
  }
  // The values a tester knows by heart, as numbers (not "500").
  ASSERT_TRUE(byLevel.count(2) && byLevel.count(4)) << levels.dump(1);
  EXPECT_EQ(byLevel[2].at("wincoin"), 500);
  EXPECT_EQ(byLevel[2].at("noofenemy"), 5);
  EXPECT_EQ(byLevel[4].at("wincoin"), 600);
  EXPECT_EQ(byLevel[4].at("noofenemy"), 1);
  EXPECT_EQ(byLevel[4].at("opponetpower"), 10);
  // "levels" is the one place for them.
  for (const char* key : {"level", "kind", "theme", "wincoin", "noofenemy", "opponetpower", "seconds"})
    EXPECT_FALSE(r.contains(key)) << key;
  // The run's length at 60 frames a second, and the game's clock, stopped while the win panels
  // were up.
  EXPECT_EQ(r.at("frames"), 5400);
  EXPECT_EQ(r.at("runSeconds"), 90);
  EXPECT_LT(r.at("gameSeconds").get<double>(), 89.0);
  EXPECT_GT(r.at("gameSeconds").get<double>(), 60.0);
}

INSTANTIATE_TEST_SUITE_P(Starts, NinetySeconds, testing::Values(1, 0),
                         [](const testing::TestParamInfo<int>& p) { return p.param ? "LevelOne" : "Splash"; });

TEST(RunReport, CountsFlagsAndNamesAreTypedInTheEvents) {
  const json r = ninetySeconds(1);
  struct Field {
    const char* event;
    const char* field;
    json::value_t type;
  };
  const Field fields[] = {
      {"scene loaded", "index", json::value_t::number_integer},
      {"scene loaded", "level", json::value_t::number_integer},
      {"scene loaded", "scene", json::value_t::string},
      {"arena entered", "crowd", json::value_t::number_integer},
      {"knocked out", "left", json::value_t::number_integer},
      {"coins paid", "amount", json::value_t::number_integer},
      {"level won", "level", json::value_t::number_integer},
      {"coin taken", "cash", json::value_t::number_integer},
      {"sound played", "loop", json::value_t::boolean},
      {"battle started", "enemies", json::value_t::number_integer},
  };
  for (const Field& f : fields) {
    const auto all = eventsOf(r, f.event);
    ASSERT_FALSE(all.empty()) << f.event;
    for (const json& e : all) {
      ASSERT_TRUE(e.contains(f.field)) << e.dump();
      // nlohmann reads non-negative integers back as unsigned: both are whole numbers.
      const json::value_t t = e[f.field].type();
      EXPECT_TRUE(t == f.type || (f.type == json::value_t::number_integer && t == json::value_t::number_unsigned))
          << e.dump();
    }
  }
  // A typed lookup tells 2 from "2".
  EXPECT_NE(firstEvent(r, "level won", "level", 2), nullptr);
  EXPECT_EQ(firstEvent(r, "level won", "level", "2"), nullptr);
}

// Each battle starts once, at the first enemy contact, after the crowd entered the arena and
// before anyone is knocked out; the bonus level has none. Each coin taken is heard and felt.
TEST(RunReport, BattlesCoinsAndTheirCues) {
  const json r = ninetySeconds(1);
  const auto loads = eventsOf(r, "scene loaded");
  ASSERT_GE(loads.size(), 5u);
  for (std::size_t i = 0; i + 1 < loads.size(); ++i) {
    const long from = frameOf(loads[i]), to = frameOf(loads[i + 1]);
    const int level = loads[i].at("level").get<int>();
    SCOPED_TRACE("level " + std::to_string(level));
    const auto battles = eventsOf(r, "battle started", from, to);
    if (isBonusLevel(level)) {
      EXPECT_TRUE(battles.empty());
      continue;
    }
    ASSERT_EQ(battles.size(), 1u);
    const auto entered = eventsOf(r, "arena entered", from, to);
    const auto knocks = eventsOf(r, "knocked out", from, to);
    ASSERT_FALSE(entered.empty());
    ASSERT_FALSE(knocks.empty());
    EXPECT_LE(frameOf(entered[0]), frameOf(battles[0]));
    EXPECT_LE(frameOf(battles[0]), frameOf(knocks[0]));
    EXPECT_EQ(battles[0].at("enemies"), r["levels"][i].at("noofenemy"));
    EXPECT_GT(battles[0].at("crowd").get<int>(), 0);
  }
  const auto coins = eventsOf(r, "coin taken");
  ASSERT_FALSE(coins.empty());
  for (const json& c : coins) {
    const long f = frameOf(c);
    EXPECT_EQ(eventsOf(r, "vibration", f, f + 1, "cause", "coin").size(), 1u) << "frame " << f;
    EXPECT_FALSE(eventsOf(r, "sound played", f, f + 1, "clip", "coinscollected").empty()) << "frame " << f;
  }
  // The win panel's button is named, with the operation it calls and the object that runs it.
  const json* next = firstEvent(r, "button pressed", "operation", "platorm.btn");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->value("button", ""), "Winbtn");
  EXPECT_EQ(next->value("object", ""), "arena");
}

// The switches as a script flips them: the sound switch pauses and resumes the audio, and with
// vibration off a coin no longer vibrates.
TEST(RunReport, SwitchesPauseTheAudioAndStopTheVibrations) {
  testsupport::TempFolder dir("crowdrun_run_report");
  const std::string path = (dir.path() / "switches.txt").string();
  std::ofstream(path) << "30 press checktoactivepanal.btnpressed\n"
                         "40 sound\n"
                         "50 sound\n"
                         "60 vibration\n"
                         "200 began 0 360 400\n";
  SimOptions o;
  o.level = 2;  // coins on the track
  o.input = path;
  o.frames = 1100;
  const json r = testsupport::simReport(o);
  const auto pauses = eventsOf(r, "audio paused");
  ASSERT_EQ(pauses.size(), 2u) << r["events"].dump(1);
  EXPECT_EQ(frameOf(pauses[0]) + 10, frameOf(pauses[1]));
  EXPECT_NE(pauses[0].at("paused"), pauses[1].at("paused"));
  EXPECT_EQ(pauses[0].at("paused"), true) << "sound is on in a fresh store";
  ASSERT_FALSE(eventsOf(r, "coin taken").empty()) << "the run took no coin: nothing to feel";
  EXPECT_TRUE(eventsOf(r, "vibration").empty()) << r["events"].dump(1);
}

// On the splash screen, with no settings behaviour to flip it, the sound switch still pauses and
// resumes the audio, and the report says so under the frames the script names.
TEST(RunReport, TheSoundSwitchOnTheSplashScreenPausesTheAudioToo) {
  testsupport::TempFolder dir("crowdrun_run_report");
  const std::string path = (dir.path() / "splash.txt").string();
  std::ofstream(path) << "5 sound\n8 sound\n";
  SimOptions o;
  o.input = path;
  o.frames = 10;
  const json r = testsupport::simReport(o);
  ASSERT_NE(firstEvent(r, "scene loaded", "scene", "splash"), nullptr);
  const auto pauses = eventsOf(r, "audio paused");
  ASSERT_EQ(pauses.size(), 2u) << r["events"].dump(1);
  EXPECT_EQ(frameOf(pauses[0]), 5);
  EXPECT_EQ(pauses[0].at("paused"), true);
  EXPECT_EQ(frameOf(pauses[1]), 8);
  EXPECT_EQ(pauses[1].at("paused"), false);
}

// --trace N: a sample after every N-th frame with the camera and every crowd member; members
// stop steering once the battle has frozen the crowd.
TEST(RunTrace, SamplesTheCameraAndEveryMemberEveryNFrames) {
  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.frames = 1200;
  o.traceEvery = 100;
  const json r = testsupport::simReport(o);
  const json& trace = r.at("trace");
  ASSERT_EQ(trace.size(), 12u);
  const long battle = frameOf(*firstEvent(r, "battle started"));
  bool steeredBefore = false, frozenAfter = false;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const json& s = trace[i];
    EXPECT_EQ(s.at("frame"), 100 * (i + 1));
    ASSERT_TRUE(s.at("camera").is_array()) << s.dump();
    EXPECT_EQ(s.at("camera").size(), 3u);
    ASSERT_FALSE(s.at("members").empty());
    for (const json& m : s.at("members")) {
      for (const char* key : {"name", "active", "x", "z", "height", "tag", "behaviours"})
        ASSERT_TRUE(m.contains(key)) << key << " in " << m.dump();
      EXPECT_TRUE(m.at("behaviours").contains("SwipeDetector")) << m.dump();
    }
    const json& first = s.at("members")[0];
    if (s.at("frame").get<long>() < battle && first.at("active") == true)
      steeredBefore = steeredBefore || first.at("behaviours").at("SwipeDetector") == true;
    if (s.at("frame").get<long>() > battle && first.at("active") == true)
      frozenAfter = frozenAfter || first.at("behaviours").at("SwipeDetector") == false;
  }
  EXPECT_TRUE(steeredBefore);
  EXPECT_TRUE(frozenAfter);
  // The crowd of the last sample is the crowd the report ends with.
  int active = 0;
  for (const json& m : trace.back().at("members")) active += m.at("active") == true;
  EXPECT_EQ(active, r.at("crowd").at("members"));

  o.traceEvery = 0;
  EXPECT_FALSE(testsupport::simReport(o).contains("trace"));
}

// The README's reference of the report: its example is a report of the run it names, field for
// field at the top and in its first level, and its table lists every kind of event a run records.
TEST(RunReportReadme, ListsEveryFieldAndEventARunReports) {
  std::ifstream readme(std::string(CROWDRUN_TEST_DATA) + "/../../README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::string line, example;
  std::set<std::string> listed;
  bool inSection = false, inExample = false;
  const std::regex kindCell("`([^`]+)`");
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) inSection = line == "### The report";
    if (!inSection) continue;
    if (line.rfind("```", 0) == 0) {
      inExample = line == "```json";
      continue;
    }
    if (inExample) example += line + "\n";
    if (line.rfind("| `", 0) == 0) {
      const std::string cell = line.substr(1, line.find('|', 1) - 1);
      for (std::sregex_iterator it(cell.begin(), cell.end(), kindCell), end; it != end; ++it) listed.insert((*it)[1]);
    }
  }
  ASSERT_FALSE(example.empty()) << "no example under '### The report'";
  const json shown = json::parse(example);

  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.frames = 600;
  o.traceEvery = 600;
  const json r = testsupport::simReport(o);
  std::vector<std::string> keys, shownKeys;
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  for (const auto& [k, v] : shown.items()) shownKeys.push_back(k);
  EXPECT_EQ(std::set<std::string>(shownKeys.begin(), shownKeys.end()), std::set<std::string>(keys.begin(), keys.end()));
  EXPECT_EQ(shown.at("levels"), r.at("levels"));
  EXPECT_EQ(shown.at("trace").at(0).at("camera"), r.at("trace").at(0).at("camera"));

  // Kinds recorded by a long autopilot run, a scripted run with the switches and a shop run.
  std::set<std::string> recorded;
  const json longRun = ninetySeconds(1);
  for (const json& e : longRun.at("events")) recorded.insert(e.at("event").get<std::string>());
  SimOptions shop;
  shop.level = 1;
  shop.autopilot = true;
  shop.shop = true;
  shop.seconds = 30;
  StoreSetting cash;
  cash.key = "cash";
  cash.intValue = 2000;
  shop.sets = {cash};
  const json shopRun = testsupport::simReport(shop);
  for (const json& e : shopRun.at("events")) recorded.insert(e.at("event").get<std::string>());
  ASSERT_GT(recorded.size(), 15u);
  for (const std::string& kind : recorded) EXPECT_TRUE(listed.count(kind)) << "'" << kind << "' is not in the README";
}

}  // namespace
}  // namespace crowdrun
