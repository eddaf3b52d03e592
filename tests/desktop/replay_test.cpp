// a window's session recorded and replayed headless: the recording carries what the session
// started from (level, seed, adverts, store values) and the input given by --input, and the replay
// ends in the same store and the same run events
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/play_command.h"
#include "desktop_harness.h"
#include "platform/store.h"
#include "session/recording_header.h"
#include "sim/sim_run.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using namespace desktoptest;

// Start, a switch flipped, a run with a drag, the other switch.
constexpr const char* kSession =
    "150 press checktoactivepanal.btnpressed\n"
    "200 vibration\n"
    "300 began 0 360 400\n"
    "305 moved 0 380 400\n"
    "340 moved 0 330 400\n"
    "400 sound\n"
    "560 ended 0 330 400\n";
// The script's last line is at frame 560, so the whole of it is played with 40 frames to spare.
// The window and the replay must both run this many frames for their ends to be comparable.
constexpr std::int64_t kFrames = 600;

// Text leaves the switch by its break and is returned at the end, which also gives the function a
// return on every path.
json valueOf(const EventValue& v) {
  switch (v.type()) {
    case EventValue::Type::Integer: return v.integer();
    case EventValue::Type::Number: return v.number();
    case EventValue::Type::Flag: return v.flag();
    case EventValue::Type::Text: break;
  }
  return v.text();
}

// Puts an event's fields beside its frame and kind in one flat object, the shape the sim report
// uses, so the two lists can be compared directly. Starting from an array makes no events compare
// as an empty list and not as null.
json eventsOf(const std::vector<Event>& events) {
  json out = json::array();
  for (const Event& e : events) {
    json j;
    j["frame"] = e.frame;
    j["event"] = e.kind;
    for (const auto& [k, v] : e.fields) j[k] = valueOf(v);
    out.push_back(std::move(j));
  }
  return out;
}

// Keys become members of an object, so the order in which the store lists its entries does not
// affect the comparison. An empty store gives an empty object, not null.
json storeOf(const std::vector<StoreEntry>& entries) {
  json out = json::object();
  for (const StoreEntry& e : entries)
    out[e.key] = e.isFloat ? json(static_cast<double>(e.floatValue)) : json(e.intValue);
  return out;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override { useOffscreenDrivers(); }
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }

  // The session in the window on `store`, recorded; then its replay by sim. Both end the same.
  void playAndReplay(const std::string& store, int level) {
    {
      // The inner block closes the file, so the script is fully written before runPlay reads it.
      std::ofstream script(at("session.txt"));
      script << kSession;
    }
    PlayOptions play;
    play.level = level;
    play.store = store;
    play.frames = kFrames;
    play.input = at("session.txt");
    play.record = at("recording.txt");
    play.screenshot = at("end.png");  // a fixed number of frames, as fast as they can be drawn
    play.multisample = 0;             // Mesa loses a megabyte with every multisampled window it closes
    std::ostringstream playErr;
    PlayOutcome window;
    ASSERT_EQ(runPlay(play, playErr, &window), 0) << playErr.str();

    SimOptions sim;
    // The sim is given no level, seed or store here; whatever the session started from has to
    // reach it through the recording's header.
    sim.input = at("recording.txt");
    sim.frames = kFrames;
    std::ostringstream report, simErr;
    ASSERT_EQ(runSim(sim, report, simErr), 0) << simErr.str();
    const json r = json::parse(report.str());
    json replayed = r.at("events");
    // The report's events carry a time that eventsOf does not write, so it is removed before the
    // lists are compared.
    for (auto& e : replayed) e.erase("time");
    EXPECT_EQ(replayed, eventsOf(window.events));
    EXPECT_EQ(r.at("store"), storeOf(window.store));
    // Equal lists alone would not show that the script had any effect, since both sides could have
    // ignored it. Looking for these kinds rules that out.
    const auto has = [&](const char* kind) {
      for (const auto& e : replayed)
        if (e.at("event") == kind) return true;
      return false;
    };
    EXPECT_TRUE(has("switch")) << "the script's switches are in the recording";
    EXPECT_TRUE(has("button pressed")) << "and its presses";
  }

  testsupport::TempFolder dir_{"crowdrun_replay"};
};

TEST_F(Replay, FromAFreshStoreAtTheSplashScreen) {
  playAndReplay(at("fresh.db"), 0);
  RecordingHeader header;
  std::string error;
  ASSERT_TRUE(RecordingHeader::load(at("recording.txt"), header, error)) << error;
  EXPECT_TRUE(header.present);
  EXPECT_EQ(header.level, 0);
  // The header is written from the store's values at the start, so what the session itself stored
  // must not show up here.
  EXPECT_TRUE(header.store.empty()) << "a fresh store holds nothing";
}

TEST_F(Replay, FromAStoreAlreadyAtLevelThree) {
  {
    // The store lives in its own block so that it is closed before the session opens the same
    // database file.
    StoreOpening opening;
    auto store = openSqliteStore(at("player.db"), opening);
    ASSERT_TRUE(store) << opening.error;
    store->setInt("levelNo", 3);
    store->setInt("First", 1);
    // Together with the float below, this gives the replay both kinds of value to carry over.
    store->setInt("cash", 250);
    store->setFloat("someday", 0.25f);
  }
  playAndReplay(at("player.db"), 0);
  RecordingHeader header;
  std::string error;
  ASSERT_TRUE(RecordingHeader::load(at("recording.txt"), header, error)) << error;
  bool level3 = false;
  for (const StoreSetting& s : header.store) level3 = level3 || (s.key == "levelNo" && s.intValue == 3);
  EXPECT_TRUE(level3) << "the store's values at the start are in the recording";
}

TEST_F(Replay, AChosenLevelAndTheCommandLineOverTheHeader) {
  // SQLite keeps this database in memory, so no file is left and the recording is the only source
  // for the replay.
  playAndReplay(":memory:", 2);
  // Given on the command line, the level and seed win over the header's.
  SimOptions sim;
  // This is the recording that playAndReplay just left in the folder; its header says level 2, so
  // a 5 in the report can only come from the options.
  sim.input = at("recording.txt");
  sim.frames = 1;
  sim.level = 5;
  // Level 0 is the splash screen and a valid choice, so a separate flag tells a given level from
  // the default.
  sim.levelGiven = true;
  std::ostringstream report, err;
  ASSERT_EQ(runSim(sim, report, err), 0) << err.str();
  EXPECT_EQ(json::parse(report.str()).at("levels").at(0).at("level"), 5);
}

TEST(RecordingHeader, WrittenAndReadBackAndBadLinesNamed) {
  RecordingHeader h;
  h.level = 7;
  // The largest 64-bit unsigned value: reading it through a signed integer or a double would
  // change it.
  h.seed = 18446744073709551615ull;
  h.ads = AdsMode::Closed;
  // The space checks that a path is read to the end of its line and not just to the first blank.
  h.dataDir = "/some where/data";
  // 0.1 has no exact binary form, so the text must hold enough digits for the same float to come
  // back.
  h.store = {{"cash", false, -5, 0.0f}, {"speed", true, 0, 0.1f}};
  RecordingHeader back;
  std::string error;
  // Ordinary comments and input lines may surround the header; only lines starting with #: belong
  // to it.
  ASSERT_TRUE(RecordingHeader::parse("# note\n" + h.toText() + "1 back\n", "r", back, error)) << error;
  EXPECT_TRUE(back.present);
  EXPECT_EQ(back.level, 7);
  EXPECT_EQ(back.seed, h.seed);
  EXPECT_EQ(back.ads, AdsMode::Closed);
  EXPECT_EQ(back.dataDir, h.dataDir);
  ASSERT_EQ(back.store.size(), 2u);
  EXPECT_EQ(back.store[0].intValue, -5);
  EXPECT_EQ(back.store[1].floatValue, 0.1f) << "a float reads back exactly";

  // The same header object is used again, still marked present from the parse above, so parsing
  // must reset it for the next check to hold.
  ASSERT_TRUE(RecordingHeader::parse("# a hand-written script\n1 back\n", "s", back, error));
  EXPECT_FALSE(back.present);

  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"#: something else\n", "r:1: expected 'crowdrun recording 1' as the first header line"},
      {"#: crowdrun recording 1\n#: level x\n", "r:2: level: expected 0 (the splash screen) to 32, got 'x'"},
      {"#: crowdrun recording 1\n#: level 33\n", "r:2: level: expected 0 (the splash screen) to 32, got '33'"},
      {"#: crowdrun recording 1\n#: int cash 1.5\n", "r:2: int cash: '1.5' is not an integer"},
      {"#: crowdrun recording 1\n#: ads sometimes\n", "r:2: ads: expected watched, closed or none, got 'sometimes'"},
      {"#: crowdrun recording 1\n#: colour red\n",
       "r:2: unknown header line 'colour' (level, seed, ads, data, levels, int, float)"},
  };
  for (const auto& c : bad) {
    // The name passed in, here r, opens each message, followed by the line number counted from
    // one.
    EXPECT_FALSE(RecordingHeader::parse(c.text, "r", back, error)) << c.text;
    EXPECT_EQ(error, c.message);
  }

  // sim refuses a recording whose header it cannot read, in one line naming the file and line.
  testsupport::TempFolder dir("crowdrun_header");
  const std::string path = (dir.path() / "bad.txt").string();
  // The unnamed stream is destroyed at the end of this statement, so the file is complete before
  // runSim opens it.
  std::ofstream(path) << "#: crowdrun recording 1\n#: seed lots\n1 back\n";
  SimOptions sim;
  sim.input = path;
  sim.frames = 1;
  std::ostringstream out, err;
  EXPECT_EQ(runSim(sim, out, err), 2);
  EXPECT_EQ(err.str(), "crowdrun sim: " + path + ":2: seed: expected a whole number, got 'lots'\n");
}

}  // namespace
}  // namespace crowdrun
