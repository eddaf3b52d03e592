// the README's input script, as written there: every press finds its button, the level is won
// and the back key quits
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/sim_run.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

// The script is taken from the README at run time, so an edit there that breaks the example fails
// here.
TEST(ReadmeExample, TheInputScriptPlaysAsTheReadmeSays) {
  std::ifstream readme(std::string(CROWDRUN_TEST_DATA) + "/../../README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::string script, line;
  bool inSection = false;
  while (std::getline(readme, line)) {
    // Another heading of level two or three ends the section.
    if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) inSection = line == "### Input scripts";
    // Script lines are indented by four spaces and start with a frame number, which skips other
    // indented text. The cast is needed because isdigit is undefined for negative char values.
    if (inSection && line.size() > 4 && line.rfind("    ", 0) == 0 && std::isdigit(static_cast<unsigned char>(line[4])))
      script += line.substr(4) + "\n";
  }
  ASSERT_FALSE(script.empty()) << "no example under '### Input scripts'";
  testsupport::TempFolder dir("crowdrun_readme");
  const std::string path = (dir.path() / "example.txt").string();
  // The temporary stream closes at the end of this statement, before the run opens the file.
  std::ofstream(path) << script;

  SimOptions o;
  o.level = 1;
  o.store = ":memory:";
  o.input = path;
  // 25 seconds at 60 frames a second.
  o.frames = 1500;
  std::ostringstream out, err;
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  const auto report = nlohmann::json::parse(out.str());
  bool won = false;
  for (const auto& e : report.at("events")) {
    EXPECT_NE(e.at("event"), "press failed") << e.dump();
    won = won || e.at("event") == "level won";
  }
  EXPECT_TRUE(won);
  EXPECT_EQ(report.at("quit"), true) << "the back key quits at the next level's start menu";
}

}  // namespace
}  // namespace crowdrun
