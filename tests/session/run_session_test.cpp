// run session: the --level check, scripted input reported under the frame it is applied to, and a
// headless command that loads none of the window's libraries
#include "session/run_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "core/levels.h"
#include "support/sim_report.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;

// Leaving the option out excuses only the 0 that stands for no level. A value of 33 or -3 is
// refused even when marked as not given, while 7 passes either way.
TEST(LevelOption, OneToTheLastLevelOrLeftOut) {
  struct Case {
    int level;
    bool given;
    bool ok;
  };
  const Case cases[] = {
      {0, false, true},   {1, true, true},   {kLevelCount, true, true},      {7, false, true},
      {0, true, false},   {-1, true, false}, {kLevelCount + 1, true, false}, {kLevelCount + 1, false, false},
      {-3, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(checkLevelOption(c.level, c.given, error), c.ok) << c.level << (c.given ? " given" : " left out");
    if (!c.ok) {
      EXPECT_EQ(error,
                "--level must be between 1 and " + std::to_string(kLevelCount) + ", got " + std::to_string(c.level));
    }
  }
}

TEST(ScriptedInput, IsReportedUnderTheFrameItIsAppliedTo) {
  testsupport::TempFolder dir{"crowdrun_session"};
  const std::string path = dir / "script.txt";
  {
    // The block closes the file before the simulation opens it. Each line starts with the frame it
    // applies to, and the last one, 260, lies within the 300 frames run.
    std::ofstream out(path);
    out << "150 press checktoactivepanal.btnpressed\n"
           "200 vibration\n"
           "230 press NoSuchButton\n"
           "260 sound\n";
  }
  SimOptions o;
  o.input = path;
  o.frames = 300;
  const json r = testsupport::simReport(o);
  struct Expected {
    const char* kind;
    long frame;
  };
  // Looked up by kind, so the order here does not matter. The unknown button at 230 is reported
  // and does not stop the script, as the switch at 260 still has to come.
  const Expected expected[] = {{"button pressed", 150}, {"press failed", 230}, {"switch", 200}};
  for (const Expected& e : expected) {
    const json* got = testsupport::firstEvent(r, e.kind);
    ASSERT_NE(got, nullptr) << e.kind;
    EXPECT_EQ(testsupport::frameOf(*got), e.frame) << e.kind;
  }
  const auto switches = testsupport::eventsOf(r, "switch");
  // Vibration and sound both report as "switch", so the second one must be the sound line.
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(testsupport::frameOf(switches[1]), 260);
}

// Inside single quotes the shell leaves every character alone except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Ran {
  int status = -1;
  std::string out;
};

// Only standard output comes through the pipe, so callers that want the error text redirect it in
// the command. A command the shell cannot find does not throw; it comes back as status 127.
Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("popen: " + std::string(std::strerror(errno)));
  char buf[4096];
  // Reads to the end before closing, so a command with much output is not cut off halfway.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int raw = ::pclose(p);
  // Death by a signal is given as 128 plus its number, as shells do: signal 11 gives 139. A crash
  // can then not pass for the exit code 2 that some tests expect.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  return r;
}

// The display libraries among what the loader would bring in for `binary`, every dependency's
// dependencies included.
std::vector<std::string> displayLibraries(const std::string& binary) {
  const Ran ldd = run("ldd " + shellQuote(binary));
  EXPECT_EQ(ldd.status, 0) << ldd.out;
  std::vector<std::string> found;
  // These are parts of file names, searched in the whole listing, and the part is what is
  // returned, not the file found. The dot in "libGL." keeps it from matching longer names such as
  // libGLX.
  for (const char* name : {"libSDL2", "libGL.", "libGLX", "libEGL", "libepoxy", "libimgui", "libX11", "libwayland"})
    if (ldd.out.find(name) != std::string::npos) found.emplace_back(name);
  return found;
}

TEST(HeadlessCommand, LoadsNoDisplayLibrary) {
  EXPECT_EQ(displayLibraries(CROWDRUN_HEADLESS_BINARY), std::vector<std::string>{});
  // The same look finds them in the command with the window.
  const std::vector<std::string> windowed = displayLibraries(CROWDRUN_BINARY);
  EXPECT_NE(std::find(windowed.begin(), windowed.end(), "libSDL2"), windowed.end());
}

TEST(HeadlessCommand, RunsSimAndSendsPlayToTheWindowedCommand) {
  // The report goes to standard output and the error text is joined to it, so a stray message
  // would break the parsing below.
  const Ran sim =
      run(shellQuote(CROWDRUN_HEADLESS_BINARY) + " sim --level 2 --frames 120 --store :memory: --report - 2>&1");
  ASSERT_EQ(sim.status, 0) << sim.out;
  const json r = json::parse(sim.out);
  ASSERT_NE(testsupport::firstEvent(r, "scene loaded"), nullptr);

  // Refused with exit code 2, and the one line names the command to use instead.
  const Ran play = run(shellQuote(CROWDRUN_HEADLESS_BINARY) + " play --level 1 2>&1");
  EXPECT_EQ(play.status, 2);
  EXPECT_EQ(play.out, "crowdrun-sim: play needs the window, which this command is built without: use crowdrun play\n");
}

TEST(LevelOption, EveryCommandRefusesALevelOutOfRangeInOneLine) {
  testsupport::TempFolder dir{"crowdrun_session"};
  const std::string png = dir / "map.png";
  struct Case {
    std::string binary, args, line;
  };
  // The bounds are written out as 1 and 32, so a change to the number of levels means changing
  // these lines and the 33s.
  const Case cases[] = {
      {CROWDRUN_BINARY, "play --level 0 --store :memory:", "crowdrun play: --level must be between 1 and 32, got 0"},
      {CROWDRUN_BINARY, "sim --level 33 --store :memory:", "crowdrun sim: --level must be between 1 and 32, got 33"},
      {CROWDRUN_HEADLESS_BINARY,
       "sim --level 0 --store :memory:", "crowdrun sim: --level must be between 1 and 32, got 0"},
      {CROWDRUN_HEADLESS_BINARY, "map --level 33 --png " + shellQuote(png),
       "crowdrun map: --level must be between 1 and 32, got 33"},
  };
  for (const Case& c : cases) {
    // The order of the redirections matters: errors go to the pipe first and only then is standard
    // output thrown away. What is compared is the error text alone.
    const Ran r = run(shellQuote(c.binary) + " " + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, c.line + "\n") << c.args;
  }
}

}  // namespace
}  // namespace crowdrun
