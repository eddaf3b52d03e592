// the designer's commands as built: sim --campaign, validate, map, balance — options and exit status
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/temp_folder.h"

namespace crowdrun {
namespace {

// Runs the built program through a shell, as a designer would, and checks its exit status and
// parts of what it prints. Each call quotes its arguments, collects standard output from a pipe
// and standard error from a temporary file, and hands back both with the status. The tests share
// no state: each run has its own folder for the error text, and the sim runs that name a store use
// one in memory.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Wraps the text in single quotes, where the shell expands nothing. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Outcome crowdrun(const std::vector<std::string>& args) {
  testsupport::TempFolder tmp("tools");
  std::string cmd = quote(CROWDRUN_BINARY);
  for (const auto& a : args) cmd += " " + quote(a);
  // popen gives one pipe only, so the error text goes to a file.
  cmd += " 2>" + quote(tmp / "stderr");
  Outcome r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("popen: " + std::string(std::strerror(errno)));
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  // Waits for the program to end, so the error file is complete when it is read below.
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream e(tmp / "stderr");
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

TEST(ToolsCommand, CampaignOptionsAreChecked) {
  const Outcome noPilot = crowdrun({"sim", "--campaign", "--store", ":memory:"});
  EXPECT_EQ(noPilot.status, 2);
  EXPECT_NE(noPilot.err.find("--campaign requires --autopilot"), std::string::npos) << noPilot.err;
  const Outcome noCampaign = crowdrun({"sim", "--autopilot", "--levels-played", "3", "--store", ":memory:"});
  EXPECT_EQ(noCampaign.status, 2);
  EXPECT_NE(noCampaign.err.find("--levels-played requires --campaign"), std::string::npos) << noCampaign.err;
  const Outcome skill = crowdrun({"sim", "--autopilot", "--skill", "sloppy", "--frames", "1", "--store", ":memory:"});
  EXPECT_EQ(skill.status, 2);
  EXPECT_NE(skill.err.find("--skill must be careful or casual, got 'sloppy'"), std::string::npos) << skill.err;

  // Two levels from 31 on: 31 is a normal level and 32 a bonus one, so both kinds of result line
  // are seen.
  const Outcome two = crowdrun({"sim", "--campaign", "--autopilot", "--levels-played", "2", "--level", "31", "--store",
                                ":memory:", "--report", "-"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.err.find("level 31 (normal): won"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("level 32 (bonus): won, crowd at the arena"), std::string::npos) << two.err;
  EXPECT_NE(two.out.find("\"campaign\""), std::string::npos);
}

TEST(ToolsCommand, ValidateMapAndBalanceExitAsTheyShould) {
  testsupport::TempFolder tmp("tools");
  // The game's own data: 0 when every check passes, 1 with the problems summed up.
  const Outcome v = crowdrun({"validate"});
  // Either outcome is accepted, but the status and the text must agree.
  if (v.status == 0)
    EXPECT_NE(v.out.find("every check passes"), std::string::npos) << v.out;
  else
    EXPECT_TRUE(v.status == 1 && v.out.find("problem(s) in") != std::string::npos) << v.status << v.out << v.err;
  EXPECT_EQ(crowdrun({"validate", tmp / "none"}).status, 2);

  const Outcome m = crowdrun({"map", "--level", "7", "--png", tmp / "l7.png"});
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_GT(std::filesystem::file_size(tmp / "l7.png"), 1000u);
  EXPECT_EQ(crowdrun({"map", "--level", "0", "--png", tmp / "l0.png"}).status, 2);
  EXPECT_NE(crowdrun({"map", "--png", tmp / "l.png"}).status, 0);  // --level is needed

  const Outcome b = crowdrun({"balance"});
  EXPECT_EQ(b.status, 0) << b.err;
  // rfind from position 0 can match only at the start, so the table's heading must come first.
  EXPECT_EQ(b.out.rfind("level   kind enemies", 0), 0u) << b.out;
  // The leading line break ties the match to the start of a row.
  EXPECT_NE(b.out.find("\n    4   boss       1     10 s      1 s        11"), std::string::npos) << b.out;
}

}  // namespace
}  // namespace crowdrun
