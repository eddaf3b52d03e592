// headless run: the report's values for chosen levels, same seed same bytes, the log, a store
// kept between runs, and one clear line with status 2 for every bad option, file or store
#include "sim/sim_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using testsupport::TempFolder;

// Binary mode keeps the bytes exact for the comparisons. A file that cannot be opened gives an
// empty string rather than an error, so compare the result with non-empty text when the file's
// existence matters.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held; its folder must already exist. The one check after the write also
// catches a failed open, since writing to an unopened stream fails too, so a broken setup stops
// the test here.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// What a run left behind, whether it ran in this process or as the command, so the same checks
// serve both. The starting status of -1 matches neither success (0) nor a reported mistake (2).
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  // Parses the text anew on each call and throws if it is not JSON, as with the empty output of a
  // failed run. Tests therefore assert the status first and keep the result when they need it more
  // than once.
  json report() const { return json::parse(out); }
};

// Runs in this process with string streams standing in for stdout and stderr. The options are
// taken as const, so a test can run the same ones twice or change one field between runs.
Outcome simulate(const SimOptions& o) {
  std::ostringstream out, err;
  Outcome r;
  r.status = runSim(o, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A short run of a chosen level with a store that lives only as long as the run.
SimOptions level(int n, std::int64_t frames = 5) {
  // Fields not set here keep the defaults of SimOptions. Passing -1 for frames leaves the length
  // to `seconds` or to the default length.
  SimOptions o;
  o.level = n;
  o.frames = frames;
  o.store = ":memory:";
  return o;
}

// For settings that are meant to be valid: a parse error becomes an exception and fails the test,
// instead of letting it go on with a half-filled setting.
StoreSetting setting(const std::string& text) {
  StoreSetting s;
  std::string error;
  if (!parseStoreSetting(text, s, error)) throw std::runtime_error(error);
  return s;
}

// Inside single quotes the shell takes every byte literally, newlines and control bytes included.
// Only the quote itself needs care: it closes the string, adds an escaped quote and opens the
// string again, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The built command, `crowdrun sim ARGS`, with its exit status and both outputs.
Outcome runBinary(const std::vector<std::string>& args) {
  // Holds the stderr file and must live until that file has been read at the end of the function.
  TempFolder tmp;
  const std::string errFile = tmp / "stderr";
  std::string cmd = shellQuote(CROWDRUN_BINARY) + " sim";
  for (const auto& a : args) cmd += " " + shellQuote(a);
  // popen gives a pipe for stdout only, so stderr goes to a file. That keeps the two outputs apart
  // and lets tests check that one of them is empty.
  cmd += " 2>" + shellQuote(errFile);
  Outcome r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("popen: " + std::string(std::strerror(errno)));
  char buf[4096];
  // Reads until the pipe is at its end, before pclose, so a long report cannot fill the pipe and
  // leave the command waiting. Appending by count keeps zero bytes.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int raw = ::pclose(p);
  // Turns the wait status into one number the way shells do: exit 2 gives 2, and death by signal
  // 11 gives 128 + 11 = 139, which cannot be mistaken for the expected 0 or 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  // pclose has waited for the command to end, so the file is complete by now.
  r.err = readText(errFile);
  return r;
}

// Every key of `expected` is in `actual` with the same value; numbers within 1e-6.
void expectSubset(const json& expected, const json& actual, const std::string& where = "report") {
  // Walks objects key by key and ignores extra keys in `actual`, so a case lists only what it
  // cares about. A failed ASSERT leaves just the current call: after a mismatch deeper down, the
  // caller's loop still goes on to its other keys.
  if (expected.is_object()) {
    ASSERT_TRUE(actual.is_object()) << where << " is " << actual.dump();
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      const std::string at = where + "." + it.key();
      // This check has to come before the lookup below, because operator[] on a const json object
      // has undefined behaviour for a missing key.
      ASSERT_TRUE(actual.contains(it.key())) << at << " is missing from " << actual.dump();
      expectSubset(*it, actual[it.key()], at);
    }
  } else if (expected.is_number() && actual.is_number()) {
    // Integers and floating values compare as doubles, so an expected 10 accepts 10.0, and 0.7 +
    // 0.04 + 0.02 need not equal 0.76 to the last bit.
    EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-6) << where;
  } else {
    // Strings, booleans, arrays and mismatched types land here and must be equal exactly. An array
    // is compared whole, not as a subset.
    EXPECT_EQ(actual, expected) << where;
  }
}

// The shared contract for a refused run: status 2, nothing on stdout, and a single line on stderr
// that starts with the program's name and contains each text in `mustName`.
void expectOneLineFailure(const Outcome& r, const std::vector<std::string>& mustName) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // Must stop here on empty text: find would give npos, and size() - 1 would wrap round to the
  // same value, so the next check would pass by accident.
  ASSERT_FALSE(r.err.empty());
  // The first newline being the last character proves both that the line is ended and that no
  // second line follows.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line ending in a newline, got: " << r.err;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.err.rfind("crowdrun", 0), 0u) << r.err;
  for (const auto& name : mustName)
    EXPECT_NE(r.err.find(name), std::string::npos) << "no '" << name << "' in: " << r.err;
}

// ---- values of a chosen level ------------------------------------------------------------------
struct LevelCase {
  // Becomes the last part of the test's name, so it must be unique within its suite and use only
  // letters, digits and underscores.
  const char* name;
  int level;
  // Settings as KEY=VALUE text, applied in this order through setting().
  std::vector<std::string> sets;
  json expected;  // a part of the report
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes the parameter print as its name rather than as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class SimChosenLevel : public testing::TestWithParam<LevelCase> {};

// Runs the level for five frames, then splits the expected values in two: those that belong to the
// whole run and those that belong to the level's own entry.
TEST_P(SimChosenLevel, ReportsItsValues) {
  const LevelCase& c = GetParam();
  SimOptions o = level(c.level);
  for (const auto& s : c.sets) o.sets.push_back(setting(s));
  const Outcome r = simulate(o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const json report = r.report();
  // The level's values are in its entry of "levels" and only there; the frames and the store
  // are the run's.
  ASSERT_FALSE(report["levels"].empty());
  // Starts as a full copy of the expected values; the loop moves the run-wide keys out of it, and
  // what remains is looked for in levels[0].
  json perLevel = c.expected, ofTheRun = json::object();
  // The keys that stand at the top of the report. Another run-wide key used in a case must be
  // added here, or it would be searched for in the level's entry and reported missing.
  for (const char* key : {"frames", "store"})
    if (perLevel.contains(key)) {
      ofTheRun[key] = perLevel[key];
      perLevel.erase(key);
    }
  expectSubset(ofTheRun, report);
  expectSubset(perLevel, report["levels"][0], "levels[0]");
  for (auto it = perLevel.begin(); it != perLevel.end(); ++it)
    EXPECT_FALSE(report.contains(it.key())) << it.key() << " is also at the top";
}

// In the upgrade case both settings add to level 1's own strength: 0.7 + 0.04 + 0.02 = 0.76. In
// the reward case `check` goes in as 1 and must be 0 in the store afterwards, so the reward is
// used up by the run.
INSTANTIATE_TEST_SUITE_P(
    Sim, SimChosenLevel,
    testing::Values(
        LevelCase{"BossLevel",
                  4,
                  {},
                  {{"frames", 5},
                   {"level", 4},
                   {"kind", "boss"},
                   {"theme", "green"},
                   {"noofenemy", 1},
                   {"opponetpower", 10},
                   {"playerpower", 1},
                   {"store", {{"First", 1}, {"levelNo", 4}}}}},
        LevelCase{"WeakerEnemyReward",
                  1,
                  {"check=1"},
                  {{"noofenemy", 2},
                   {"opponetpower", 0.25},
                   {"playerpower", 0.7},
                   {"store", {{"check", 0}, {"First", 1}, {"levelNo", 1}}}}},
        LevelCase{"WeaponAndShieldUpgrades", 1, {"playerweapon=0.04", "playershield=0.02"}, {{"playerpower", 0.76}}},
        LevelCase{"BonusLevel", 3, {}, {{"kind", "bonus"}, {"theme", "yellow"}, {"bonus", true}, {"wincoin", 1000}}}),
    [](const testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// ---- how long a run is -------------------------------------------------------------------------
TEST(SimLength, FramesSecondsOrTheDefault) {
  // -1 in `frames` or `seconds` stands for "not given"; `ran` is the number of frames the report
  // must show.
  struct Case {
    std::int64_t frames;
    double seconds;
    std::int64_t ran;
  };
  // A frame count is used as it is, and 0 is a real run of no frames rather than "not given".
  // Seconds count at 60 frames each, so 2.5 gives 150. With neither, the run is 600 frames, or ten
  // seconds.
  for (const Case& c : {Case{7, -1.0, 7}, Case{0, -1.0, 0}, Case{-1, 2.5, 150}, Case{-1, -1.0, 600}}) {
    SCOPED_TRACE("frames " + std::to_string(c.frames) + ", seconds " + std::to_string(c.seconds));
    SimOptions o = level(2, c.frames);
    o.seconds = c.seconds;
    const Outcome r = simulate(o);
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = r.report();
    EXPECT_EQ(report["frames"], c.ran);
    // The time follows from the frames at a fixed 60 a second, not from the real clock: 150 frames
    // are 2.5 seconds, however fast the machine is.
    EXPECT_NEAR(report["runSeconds"].get<double>(), static_cast<double>(c.ran) / 60.0, 1e-6);
    // No panel stopped the game's clock in these few seconds.
    EXPECT_NEAR(report["gameSeconds"].get<double>(), static_cast<double>(c.ran) / 60.0, 1e-6);
  }
}

// ---- the same run twice ------------------------------------------------------------------------
TEST(SimReport, SameSeedGivesTheSameBytesOnStdoutAndInAFile) {
  // The command further down spells out these same options as arguments, so a change to the level,
  // frames, seed, log or store here has to be made there too.
  SimOptions o = level(1, 200);
  o.seed = 7;
  // With the log on, its lines are part of the compared bytes as well; 200 frames are enough to
  // include the banner call near frame 180.
  o.log = true;
  const Outcome first = simulate(o);
  const Outcome second = simulate(o);
  ASSERT_EQ(first.status, 0) << first.err;
  // Two empty outputs would also be equal, so the comparison means something only after this
  // check.
  ASSERT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.report()["seed"], 7);

  TempFolder tmp;
  // A report path moves the report from stdout to the file. The bytes must still match the first
  // run, so the path itself must not show up in the report.
  o.report = tmp / "report.json";
  const Outcome toFile = simulate(o);
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(readText(o.report), first.out);

  // The command passes its options through unchanged.
  const Outcome command =
      runBinary({"--level", "1", "--frames", "200", "--seed", "7", "--log", "--store", ":memory:", "--report", "-"});
  EXPECT_EQ(command.status, 0) << command.err;
  EXPECT_EQ(command.err, "");
  EXPECT_EQ(command.out, first.out);
}

// ---- the log -----------------------------------------------------------------------------------
TEST(SimReport, LogLinesComeWithTheirFrameOnlyWhenAskedFor) {
  // Collects the frame of each log line whose text is exactly "BannerCall". The report must
  // contain "log", as the lookup on a const object does not allow a missing key.
  auto bannerFrames = [](const json& report) {
    std::vector<std::int64_t> frames;
    for (const auto& line : report["log"])
      if (line["text"] == "BannerCall") frames.push_back(line["frame"].get<std::int64_t>());
    return frames;
  };

  SimOptions o = level(1, 200);
  o.log = true;
  const Outcome r = simulate(o);
  ASSERT_EQ(r.status, 0) << r.err;
  const json report = r.report();
  ASSERT_TRUE(report.contains("log"));
  const auto frames = bannerFrames(report);
  // The banner is called three game seconds after the level starts: about frame 180.
  ASSERT_EQ(frames.size(), 1u) << report["log"].dump();
  // Three seconds at 60 frames are 180; the range leaves two frames for how the wait is counted.
  EXPECT_GE(frames[0], 180);
  EXPECT_LE(frames[0], 182);

  // 150 frames are 2.5 seconds, which ends the run before the banner is due, so the log must not
  // hold the call yet.
  o.frames = 150;
  const Outcome early = simulate(o);
  ASSERT_EQ(early.status, 0) << early.err;
  EXPECT_TRUE(bannerFrames(early.report()).empty());

  o.log = false;
  // Back to a length that reaches the banner, so that a missing log can only come from the option
  // being off.
  o.frames = 200;
  const Outcome quiet = simulate(o);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_FALSE(quiet.report().contains("log"));
}

// ---- a store kept on disk ----------------------------------------------------------------------
TEST(SimStore, FileKeepsWhatARunWroteForTheNextRun) {
  TempFolder tmp;
  const std::string path = tmp / "saves/crowdrun.db";  // the folder is made on the way

  SimOptions first = level(1);
  first.store = path;
  // Written by the first run only. The second run is given no settings, so finding these values
  // there proves they came from the file.
  first.sets = {setting("cash=250"), setting("playershield=0.5")};
  const Outcome r1 = simulate(first);
  ASSERT_EQ(r1.status, 0) << r1.err;
  expectSubset({{"store", {{"cash", 250}, {"playershield", 0.5}, {"levelNo", 1}}}}, r1.report());

  SimOptions second = level(2);
  second.store = path;
  const Outcome r2 = simulate(second);
  ASSERT_EQ(r2.status, 0) << r2.err;
  // Level 2's crowd is 0.7 strong before the shield upgrade kept from the first run.
  const json report = r2.report();
  // The kept settings are unchanged, while levelNo follows the level being run: 1 after the first
  // run, 2 now.
  expectSubset({{"store", {{"cash", 250}, {"playershield", 0.5}, {"levelNo", 2}}}}, report);
  ASSERT_FALSE(report["levels"].empty());
  // 0.7 for level 2 plus the stored shield of 0.5 makes 1.2, so the stored value is also used in
  // the game and not merely copied into the report.
  expectSubset({{"playerpower", 1.2}}, report["levels"][0], "levels[0]");
}

// ---- mistakes ----------------------------------------------------------------------------------
// A layouts folder whose 01.json is cut short.
std::string brokenLayouts(const TempFolder& tmp) {
  // Returns the folder's path, which is valid only while `tmp` lives. Repeating the call for the
  // same folder just writes the same file again.
  const std::string dir = tmp / "levels";
  fs::create_directories(dir);
  // The object and its array are left open, so a JSON parser reaches the end of the text too
  // early.
  writeText(dir + "/01.json", "{\n \"level\": 1,\n \"objects\": [\n");
  return dir;
}

struct BadRun {
  const char* name;
  // Sets up the options in a fresh folder; returns what the message must name.
  std::function<std::vector<std::string>(SimOptions&, const TempFolder&)> prepare;
};

void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }

class SimMistake : public testing::TestWithParam<BadRun> {};

// Starts from options that would run, then lets the case spoil one of them. `prepare` must come
// before simulate, since it both changes the options and makes the files they point to. The folder
// lives until the checks are done.
TEST_P(SimMistake, StopsWithStatusTwoAndOneLine) {
  TempFolder tmp;
  SimOptions o = level(1);
  const auto mustName = GetParam().prepare(o, tmp);
  expectOneLineFailure(simulate(o), mustName);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimMistake,
                         testing::Values(BadRun{"LevelAboveLast",
                                                [](SimOptions& o, const TempFolder&) {
                                                  o.level = 33;
                                                  return std::vector<std::string>{"--level", "33"};
                                                }},
                                         BadRun{"LevelNegative",
                                                [](SimOptions& o, const TempFolder&) {
                                                  o.level = -1;
                                                  return std::vector<std::string>{"--level", "-1"};
                                                }},
                                         BadRun{"BrokenLayoutFile",
                                                [](SimOptions& o, const TempFolder& tmp) {
                                                  o.levelsDir = brokenLayouts(tmp);
                                                  // Read after the assignment above, so the expected
                                                  // message carries the actual temporary path, down to
                                                  // the file inside the folder that could not be
                                                  // parsed.
                                                  return std::vector<std::string>{o.levelsDir +
                                                                                  "/01.json: not valid JSON"};
                                                }},
                                         BadRun{"LayoutsFolderMissing",
                                                [](SimOptions& o, const TempFolder& tmp) {
                                                  o.levelsDir = tmp / "nowhere";
                                                  return std::vector<std::string>{"--levels", o.levelsDir};
                                                }},
                                         BadRun{"DataFolderMissing",
                                                [](SimOptions& o, const TempFolder& tmp) {
                                                  o.dataDir = tmp / "nowhere";
                                                  return std::vector<std::string>{o.dataDir + "/game.json"};
                                                }},
                                         BadRun{"StoreIsAFolder",
                                                [](SimOptions& o, const TempFolder& tmp) {
                                                  o.store = tmp.str();
                                                  return std::vector<std::string>{o.store, "folder"};
                                                }},
                                         BadRun{"ReportCannotBeWritten",
                                                [](SimOptions& o, const TempFolder& tmp) {
                                                  // The folders on the way to a report are not
                                                  // created, unlike those for a store file, so this
                                                  // path has to fail.
                                                  o.report = tmp / "no/such/folder/report.json";
                                                  return std::vector<std::string>{o.report};
                                                }}),
                         [](const testing::TestParamInfo<BadRun>& p) { return std::string(p.param.name); });

// A store file that cannot be read stops the run with the usual one-line failure and ends up
// beside its old place under the name plus ".corrupt". The message must name both paths so that
// the player's data can be found.
TEST(SimStore, CorruptFileIsSetAsideAndNamed) {
  TempFolder tmp;
  const std::string path = tmp / "crowdrun.db";
  const std::string garbage = "this is not a preference store, just some bytes\n";
  writeText(path, garbage);

  SimOptions o = level(1);
  o.store = path;
  const Outcome r = simulate(o);
  expectOneLineFailure(r, {path, path + ".corrupt"});
  // Nothing was written into it: the damaged file is kept as it was.
  EXPECT_EQ(readText(path + ".corrupt"), garbage);

  // The next run starts a fresh store at the same place.
  const Outcome again = simulate(o);
  EXPECT_EQ(again.status, 0) << again.err;
}

// Through the command itself: the option parser's mistakes, and the exit status of the others.
struct BadCommand {
  const char* name;
  // Gets the test's own folder, as `mustName` does, so both can build the same paths. Files a case
  // needs are made here, because this is called before the command runs.
  std::function<std::vector<std::string>(const TempFolder&)> args;
  std::function<std::vector<std::string>(const TempFolder&)> mustName;
};

void PrintTo(const BadCommand& c, std::ostream* os) { *os << c.name; }

class SimCommandMistake : public testing::TestWithParam<BadCommand> {};

TEST_P(SimCommandMistake, ExitsTwoWithOneLine) {
  TempFolder tmp;
  std::vector<std::string> args = GetParam().args(tmp);
  // Looks for the option as a whole argument of its own; a form such as --store=PATH would not be
  // found.
  auto has = [&args](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
  // Without a store of its own, a case runs on one in memory, so it leaves no file behind and does
  // not depend on an earlier run.
  if (!has("--store")) args.insert(args.end(), {"--store", ":memory:"});
  // Keeps the run short should the command wrongly accept the mistake. A case that gives either
  // length option is left alone, so that its own value is the one tested.
  if (!has("--frames") && !has("--seconds")) args.insert(args.end(), {"--frames", "5"});
  // C++ does not fix which of the two arguments is evaluated first, so `mustName` may only build
  // texts and must not rely on the command having run.
  expectOneLineFailure(runBinary(args), GetParam().mustName(tmp));
}

using Strings = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Sim, SimCommandMistake,
                         testing::Values(BadCommand{"LevelZero",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "0"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "0"};
                                                    }},
                                         BadCommand{"LevelAboveLast",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "33"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "33"};
                                                    }},
                                         BadCommand{"SetWithoutEquals",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--set", "cash"};
                                                    },
                                                    [](const TempFolder&) {
                                                      // The message shows the expected form as well as the
                                                      // text that was given.
                                                      return Strings{"--set", "KEY=VALUE", "cash"};
                                                    }},
                                         BadCommand{"SetNotANumber",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--set", "cash=lots"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--set", "cash", "lots"};
                                                    }},
                                         BadCommand{"SetIntegerTooBig",
                                                    [](const TempFolder&) {
                                                      // 99999999999 is well-formed but above 2147483647,
                                                      // the largest 32-bit integer, so it must be refused
                                                      // rather than wrapped to another amount.
                                                      return Strings{"--level", "1", "--set", "cash=99999999999"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--set", "cash", "99999999999"};
                                                    }},
                                         BadCommand{"FramesNegative",
                                                    [](const TempFolder&) {
                                                      // Within SimOptions -1 means "not given", so the
                                                      // parser has to refuse it here; passed on, it would
                                                      // quietly start a run of the default length.
                                                      return Strings{"--level", "1", "--frames", "-1"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--frames", "-1", "0 or more"};
                                                    }},
                                         BadCommand{"SecondsNegative",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--seconds", "-2"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--seconds", "-2", "0 or more"};
                                                    }},
                                         BadCommand{"SeedNegative",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--seed", "-1"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--seed", "-1", "0 or more"};
                                                    }},
                                         BadCommand{"AdsModeUnknown",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--ads", "sometimes"};
                                                    },
                                                    [](const TempFolder&) {
                                                      return Strings{"--ads", "sometimes", "watched"};
                                                    }},
                                         BadCommand{"UnknownOption",
                                                    [](const TempFolder&) {
                                                      return Strings{"--level", "1", "--frobnicate"};
                                                    },
                                                    [](const TempFolder&) { return Strings{"--frobnicate"}; }},
                                         BadCommand{
                                             "BrokenLayoutFile",
                                             [](const TempFolder& tmp) {
                                               return Strings{"--level", "1", "--levels", brokenLayouts(tmp)};
                                             },
                                             [](const TempFolder& tmp) { return Strings{tmp / "levels/01.json"}; }},
                                         BadCommand{"StoreIsAFolder",
                                                    [](const TempFolder& tmp) {
                                                      return Strings{"--level", "1", "--store", tmp.str()};
                                                    },
                                                    [](const TempFolder& tmp) {
                                                      return Strings{tmp.str(), "folder"};
                                                    }}),
                         [](const testing::TestParamInfo<BadCommand>& p) { return std::string(p.param.name); });

// Values out of range, text that is not a name, and places that cannot take a file: each is
// found before the run starts.
const std::vector<BadCommand>& outOfRangeCommands() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::vector<BadCommand> cases = {
      BadCommand{"SecondsInfinite",
                 [](const TempFolder&) {
                   // Number parsers in the strtod family accept "inf", so it has to be turned away
                   // by a check for finite values.
                   return Strings{"--level", "1", "--seconds", "inf"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--seconds", "'inf'", "finite"};
                 }},
      BadCommand{"SecondsHuge",
                 [](const TempFolder&) {
                   // A finite double, yet at 60 frames a second it is far beyond what a 64-bit
                   // frame count can hold, so the limit must be checked before converting.
                   return Strings{"--level", "1", "--seconds", "1e300"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--seconds", "'1e300'", "at most"};
                 }},
      BadCommand{"SecondsTooBigForADouble",
                 [](const TempFolder&) {
                   // Larger than the greatest double, about 1.8e308, so here the conversion itself
                   // overflows. The message still quotes the text as typed.
                   return Strings{"--level", "1", "--seconds", "1e400"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--seconds", "'1e400'"};
                 }},
      BadCommand{"SecondsNotANumber",
                 [](const TempFolder&) {
                   // Every ordering comparison with NaN is false, so tests for "below 0" or "above
                   // the limit" alone would let it through.
                   return Strings{"--level", "1", "--seconds", "nan"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--seconds", "'nan'"};
                 }},
      BadCommand{"FramesTwoToTheSeventy",
                 [](const TempFolder&) {
                   // 2 to the 70th does not fit a 64-bit integer, so the number cannot even be
                   // stored before it is compared; the message must still state the limit.
                   return Strings{"--level", "1", "--frames", "1180591620717411303424"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--frames", "1180591620717411303424", "at most 100000000"};
                 }},
      BadCommand{"FramesOneAboveTheLimit",
                 [](const TempFolder&) {
                   // Fits the type easily and is one past the allowed 100000000, so this tests the
                   // limit itself and not an overflow.
                   return Strings{"--level", "1", "--frames", "100000001"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--frames", "100000001"};
                 }},
      BadCommand{"SeedTwoToTheEighty",
                 [](const TempFolder&) {
                   return Strings{"--level", "1", "--seed", "1208925819614629174706176"};
                 },
                 [](const TempFolder&) {
                   // The limit named is 2 to the 64th minus 1, the largest unsigned 64-bit value.
                   return Strings{"--seed", "1208925819614629174706176", "18446744073709551615"};
                 }},
      BadCommand{"SeedWithAFraction",
                 [](const TempFolder&) {
                   // The whole text must be an integer; reading up to the dot would silently run
                   // with seed 1.
                   return Strings{"--level", "1", "--seed", "1.5"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--seed", "'1.5'"};
                 }},
      BadCommand{"SetKeyWithANewline",
                 [](const TempFolder&) {
                   return Strings{"--level", "1", "--set", "ca\nsh=1"};
                 },
                 [](const TempFolder&) {
                   // The newline byte is shown as the four characters \x0A. Printed raw, it would
                   // split the message and break the one-line rule.
                   return Strings{"--set", "'ca\\x0Ash'", "printable ASCII"};
                 }},
      BadCommand{"SetKeyWithAControlByte",
                 [](const TempFolder&) {
                   // ESC [2J clears an ANSI terminal, so the message must show the escape byte as
                   // text instead of sending it.
                   return Strings{"--level", "1", "--set", "\x1b[2Jcash=1"};
                 },
                 [](const TempFolder&) {
                   return Strings{"--set", "'\\x1B[2Jcash'"};
                 }},
      BadCommand{"SetKeyNotInAscii",
                 [](const TempFolder&) {
                   return Strings{"--level", "1", "--set", "caf\xC3\xA9=1"};
                 },
                 [](const TempFolder&) {
                   // In UTF-8 the last letter takes two bytes, and each is escaped on its own.
                   return Strings{"--set", "'caf\\xC3\\xA9'"};
                 }},
      BadCommand{"SetKeyWithASpace",
                 [](const TempFolder&) {
                   return Strings{"--level", "1", "--set", "my cash=1"};
                 },
                 [](const TempFolder&) {
                   // A space is printable, so it appears unescaped, but it is still refused in a
                   // key.
                   return Strings{"--set", "'my cash'"};
                 }},
      BadCommand{"InputIsAFolder",
                 [](const TempFolder& tmp) {
                   return Strings{"--level", "1", "--input", tmp.str()};
                 },
                 [](const TempFolder& tmp) {
                   return Strings{tmp.str(), "folder"};
                 }},
      BadCommand{"InputWithANanPosition",
                 [](const TempFolder& tmp) {
                   // The file is written while the arguments are built, so it is there before the
                   // command starts.
                   writeText(tmp / "nan.txt", "5 began 0 nan 400\n");
                   return Strings{"--level", "1", "--input", tmp / "nan.txt"};
                 },
                 [](const TempFolder& tmp) {
                   // The path is followed by the number of the faulty line: joining "nan.txt:1" to
                   // the folder builds the expected text and names no real file. The quoted part
                   // holds both coordinates, though only the first is bad.
                   return Strings{tmp / "nan.txt:1", "'nan 400'", "finite"};
                 }},
      BadCommand{"ReportIsAFolder",
                 [](const TempFolder& tmp) {
                   return Strings{"--level", "1", "--report", tmp.str()};
                 },
                 [](const TempFolder& tmp) {
                   return Strings{"--report", tmp.str(), "folder"};
                 }},
      BadCommand{"ReportOnAFullDevice",
                 [](const TempFolder&) {
                   // On Linux this device opens normally but fails each write with ENOSPC, so a
                   // check that only opens the file would miss it.
                   return Strings{"--level", "1", "--report", "/dev/full"};
                 },
                 [](const TempFolder&) {
                   return Strings{"/dev/full", "No space left on device"};
                 }}};
  return cases;
}

// The same test body under a second prefix, which keeps these names apart from the "Sim" cases.
INSTANTIATE_TEST_SUITE_P(SimLimits, SimCommandMistake, testing::ValuesIn(outOfRangeCommands()),
                         [](const testing::TestParamInfo<BadCommand>& p) { return std::string(p.param.name); });

TEST(SimCommand, ChosenLevelRunsWithStatusZero) {
  // "-" as the report path means stdout, where the JSON is read from.
  const Outcome r = runBinary({"--level", "4", "--frames", "5", "--store", ":memory:", "--report", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const json report = r.report();
  ASSERT_EQ(report["levels"].size(), 1u);
  expectSubset({{"kind", "boss"}, {"noofenemy", 1}, {"opponetpower", 10}, {"playerpower", 1}, {"theme", "green"}},
               report["levels"][0]);
}

// The banner asked for 3 seconds into a level, as each advert mode answers it; --no-ads is
// --ads none, banner included.
TEST(SimCommand, AdsModesAnswerTheLevelStartsBanner) {
  struct Case {
    std::vector<std::string> option;
    const char* result;
  };
  // An empty option list stands for the default, which must answer like "watched". "closed" still
  // shows the banner; only "none" and --no-ads leave it out.
  const Case cases[] = {{{}, "shown"},
                        {{"--ads", "watched"}, "shown"},
                        {{"--ads", "closed"}, "shown"},
                        {{"--ads", "none"}, "none available"},
                        {{"--no-ads"}, "none available"}};
  // Output of the first run without adverts; later ones must match it byte for byte, which shows
  // that --no-ads changes nothing beyond what --ads none does.
  std::string noneReport;
  for (const auto& c : cases) {
    // Four seconds are 240 frames, enough to pass the banner request at three seconds.
    std::vector<std::string> args{"--level", "1", "--seconds", "4", "--store", ":memory:"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome r = runBinary(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = r.report();
    int requests = 0, shown = 0;
    for (const auto& e : report["events"]) {
      // The request and the showing are separate events: the banner is asked for once in every
      // mode, and the result tells how the mode answered.
      if (e["event"] == "advert requested" && e["advert"] == "banner") {
        ++requests;
        EXPECT_EQ(e["result"], c.result);
      }
      if (e["event"] == "advert shown" && e["advert"] == "banner") ++shown;
    }
    EXPECT_EQ(requests, 1);
    // A "shown" event must follow only where the request was answered that way; a refused request
    // leaves none.
    EXPECT_EQ(shown, std::string(c.result) == "shown" ? 1 : 0);
    if (std::string(c.result) != "shown") {
      if (noneReport.empty()) noneReport = r.out;
      EXPECT_EQ(r.out, noneReport) << "--no-ads and --ads none run alike";
    }
  }
}

TEST(SimCommand, TwoWaysOfSayingTheAdsModeAreOneTooMany) {
  // The two options agree here, and the pair is refused all the same, so the rule is about giving
  // both and not about a conflict in value.
  expectOneLineFailure(runBinary({"--level", "1", "--frames", "5", "--store", ":memory:", "--no-ads", "--ads", "none"}),
                       {"--no-ads", "--ads"});
}

}  // namespace
}  // namespace crowdrun
