// `crowdrun play` with a fixed number of frames: the screenshot it saves, the recording it writes,
// and one clear line with status 2 for every bad option, file or place to write
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop_harness.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using namespace desktoptest;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class PlayCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    useOffscreenDrivers();
    dir_ = fs::path(testing::TempDir()) / ("crowdrun_play_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  // The built command, `crowdrun play ARGS`, on the offscreen drivers. In a sanitizer build its
  // leak check at exit is off: what it would find there is the graphics driver's (the window
  // tests in this process check our own code for leaks).
  Outcome run(const std::vector<std::string>& args,
              const std::string& drivers = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy") const {
    std::string cmd = drivers + " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                      shellQuote(CROWDRUN_BINARY) + " play";
    for (const auto& a : args) cmd += " " + shellQuote(a);
    cmd += " 2>" + shellQuote(at("stderr")) + " >/dev/null";
    const int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(at("stderr"));
    std::stringstream s;
    s << in.rdbuf();
    o.err = s.str();
    return o;
  }

  fs::path dir_;
};

Colour splashBackground() {
  std::ifstream in(GameData::defaultDataDir() + "/splash.json");
  const auto doc = nlohmann::json::parse(in);
  for (const auto& o : doc.at("objects"))
    if (o.contains("camera") && o["camera"].contains("background")) {
      const std::string hex = o["camera"]["background"].get<std::string>();
      const unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1, 6), nullptr, 16));
      return Colour{((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
    }
  ADD_FAILURE() << "the splash scene has no camera colour";
  return Colour{0.0f};
}

TEST_F(PlayCommand, SavesTheWindowAfterItsFramesAndExits) {
  const Outcome o = run({"--store", ":memory:", "--frames", "3", "--screenshot", at("splash.png")});
  ASSERT_EQ(o.status, 0) << o.err;
  RgbImage img;
  std::string error;
  ASSERT_TRUE(Screenshot::readPng(at("splash.png"), img, error)) << error;
  EXPECT_EQ(img.width, 720);
  EXPECT_EQ(img.height, 1280);
  EXPECT_GT(fractionNear(img, splashBackground(), 4.0f), 0.5f) << "the splash screen's colour fills the picture";
  EXPECT_LT(fractionNear(img, splashBackground(), 4.0f), 0.99f) << "and something is drawn on it";
}

TEST_F(PlayCommand, PlaysAnInputScriptAndRecordsTheRun) {
  {
    std::ofstream script(at("input.txt"));
    script << "2 began 0 360 400\n8 moved 0 300 420\n14 ended 0 300 420\n";
  }
  const Outcome o = run({"--level", "1", "--store", ":memory:", "--frames", "20", "--input", at("input.txt"),
                         "--record", at("recorded.txt"), "--screenshot", at("level.png")});
  ASSERT_EQ(o.status, 0) << o.err;
  RgbImage img;
  std::string error;
  ASSERT_TRUE(Screenshot::readPng(at("level.png"), img, error)) << error;
  expectNotBlank(img, "level 1");
  EXPECT_TRUE(fs::exists(at("recorded.txt")));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // freed memory is held back in quarantine: peaks say nothing
#else
constexpr bool kSanitized = false;
#endif

// A screenshot run draws as fast as it can: frames the driver has not drawn yet must not pile up.
TEST_F(PlayCommand, AFastRunDoesNotGrowWithItsFrames) {
  if (kSanitized) GTEST_SKIP() << "memory peaks are not comparable under the address sanitizer";
  auto peakKb = [] {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<long>(u.ru_maxrss);
  };
  ASSERT_EQ(run({"--store", ":memory:", "--level", "1", "--frames", "100", "--screenshot", at("a.png")}).status, 0);
  const long shortRun = peakKb();
  ASSERT_EQ(run({"--store", ":memory:", "--level", "1", "--frames", "400", "--screenshot", at("b.png")}).status, 0);
  const long longRun = peakKb();  // the larger of both runs' peaks
  EXPECT_LE(longRun - shortRun, 32 * 1024)
      << "peak of 100 frames " << shortRun << " KB, of 400 frames " << longRun << " KB";
}

TEST_F(PlayCommand, StatsGiveFrameUpdateAndDrawTimesEverySecondAndForTheRun) {
  const Outcome o = run({"--level", "1", "--store", ":memory:", "--frames", "70", "--stats"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> lines;
  std::istringstream in(o.err);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("stats (", 0) == 0) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u) << o.err;
  EXPECT_EQ(lines[0].rfind("stats (last second, 60 frames): frame ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("stats (whole run, 70 frames): frame ", 0), 0u) << lines[1];
  for (const auto& l : lines) {
    double frame = -1, update = -1, draw = -1;
    const auto colon = l.find("): ");
    ASSERT_EQ(std::sscanf(l.c_str() + colon, "): frame %lf ms (worst %*f), update %lf ms (worst %*f), draw %lf ms",
                          &frame, &update, &draw),
              3)
        << l;
    EXPECT_GT(frame, 0.0) << l;
    EXPECT_GE(update, 0.0) << l;
    EXPECT_GT(draw, 0.0) << l;
    EXPECT_LE(update + draw, frame * 1.01) << "update and draw are parts of the frame: " << l;
  }
}

TEST_F(PlayCommand, BadOptionsFilesAndPlacesGiveOneLineAndStatusTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {"a screenshot needs frames", {"--store", ":memory:", "--screenshot", "x.png"}, "--frames"},
      {"no level 33", {"--store", ":memory:", "--level", "33", "--frames", "1"}, "--level"},
      {"a missing input script",
       {"--store", ":memory:", "--frames", "1", "--input", "/nonexistent/script.txt"},
       "script.txt"},
      {"a folder that is not there",
       {"--store", ":memory:", "--frames", "1", "--screenshot", "/nonexistent/dir/x.png"},
       "/nonexistent/dir/x.png"},
      {"negative frames", {"--frames", "-4"}, "--frames"},
      {"a bad store setting", {"--store", ":memory:", "--set", "cash", "--frames", "1"}, "cash"},
      {"a store key with a newline", {"--store", ":memory:", "--set", "ca\nsh=1", "--frames", "1"}, "ca\\x0Ash"},
      {"a store key with a control byte", {"--store", ":memory:", "--set", "ca\x01sh=1", "--frames", "1"}, "\\x01"},
      {"a store key not in ASCII", {"--store", ":memory:", "--set", "caf\xC3\xA9=1", "--frames", "1"}, "\\xC3\\xA9"},
      {"frames past the limit", {"--store", ":memory:", "--frames", "1180591620717411303424"}, "--frames"},
      {"a seed past 64 bits",
       {"--store", ":memory:", "--frames", "1", "--seed", "1208925819614629174706176"},
       "--seed"},
      {"an input script that is a folder", {"--store", ":memory:", "--frames", "1", "--input", "/tmp"}, "folder"},
      // Found before the session, not after it.
      {"a recording with no folder to go to",
       {"--store", ":memory:", "--frames", "1", "--record", "/nonexistent/dir/rec.txt"},
       "--record"},
      {"a recording onto a folder", {"--store", ":memory:", "--frames", "1", "--record", "/tmp"}, "--record"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.what << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.what << ": one line, got: " << o.err;
    EXPECT_NE(o.err.find("crowdrun"), std::string::npos) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(c.mentions), std::string::npos) << c.what << ": " << o.err;
  }
}

// With no display the window cannot be seen: one line and status 2, not a game running unseen.
// The display library's own complaint stays off the terminal.
TEST_F(PlayCommand, WithoutADisplayItSaysSoInOneLineAndExits) {
  const Outcome o = run({"--store", ":memory:", "--frames", "600"},
                        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("crowdrun play: no display"), std::string::npos) << o.err;
}

// The sound system's chatter on a machine without a sound card stays off the terminal; at most
// our one line says there is no sound.
TEST_F(PlayCommand, TheSoundSystemSaysAtMostOneLine) {
  const Outcome o = run({"--store", ":memory:", "--frames", "2", "--screenshot", at("x.png")},
                        "env -u SDL_AUDIODRIVER SDL_VIDEODRIVER=offscreen");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_LE(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.find("ALSA lib"), std::string::npos) << o.err;
  if (!o.err.empty()) {
    EXPECT_NE(o.err.find("no sound device"), std::string::npos) << o.err;
  }
}

// The help says how to play, where progress is kept and how to start over.
TEST_F(PlayCommand, HelpGivesTheControlsTheStoreAndStartingOver) {
  for (const std::string& args : {std::string("--help"), std::string("play --help")}) {
    const std::string cmd = "XDG_DATA_HOME=/somewhere/data " + shellQuote(CROWDRUN_BINARY) + " " + args + " >" +
                            shellQuote(at("help")) + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << args;
    std::ifstream in(at("help"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string help = text.str();
    for (const char* part :
         {"Space", "arrow", "gamepad", "Escape", "F11", "/somewhere/data/crowdrun/crowdrun.db", "crowdrun reset"})
      EXPECT_NE(help.find(part), std::string::npos) << args << " says nothing of " << part << ":\n" << help;
  }
}

}  // namespace
}  // namespace crowdrun
