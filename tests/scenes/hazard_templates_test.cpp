// the game's hazard templates placed by a layout: each knocks the running crowd's member out in
// the real game scene, and the run's record names the cause
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/sim_run.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::TempFolder;

struct PlacedHazard {
  const char* name;
  const char* templateName;
  float z;            // where the layout puts it, on the crowd's line (x 0)
  int liftAt;         // the frame the finger lifts (the crowd stands from then on)
  const char* cause;  // in the "member lost" record
};

class HazardTemplate : public testing::TestWithParam<PlacedHazard> {};

TEST_P(HazardTemplate, KnocksOutTheRunningMember) {
  const PlacedHazard& c = GetParam();
  TempFolder tmp;
  std::filesystem::create_directories(tmp / "levels");
  json layout = {{"level", 1}, {"objects", json::array({{{"template", c.templateName}, {"position", {0, 1, c.z}}}})}};
  if (std::string(c.templateName) == "chaser") layout["objects"][0]["rotation"] = {0, 180, 0};
  std::ofstream(tmp / "levels/01.json") << layout.dump(1);
  // Out of the menu, the finger down at frame 180 and held until `liftAt`.
  std::ofstream(tmp / "script.txt") << "30 press checktoactivepanal.btnpressed\n"
                                    << "30 press camanimation.sattart\n"
                                    << "180 began 0 360 400\n"
                                    << c.liftAt << " ended 0 360 400\n";

  SimOptions o;
  o.level = 1;
  o.seconds = 8;
  o.store = ":memory:";
  o.report = "-";
  o.levelsDir = tmp / "levels";
  o.input = tmp / "script.txt";
  std::ostringstream out, err;
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  const json report = json::parse(out.str());

  json lostMembers = json::array();
  bool levelLost = false;
  for (const auto& e : report["events"]) {
    if (e["event"] == "member lost") lostMembers.push_back(e);
    if (e["event"] == "level lost") levelLost = true;
  }
  ASSERT_EQ(lostMembers.size(), 1u) << report["events"].dump(1);
  EXPECT_EQ(lostMembers[0].value("cause", ""), c.cause);
  EXPECT_EQ(lostMembers[0].value("left", -1), 0);
  // The follow camera ends a run whose crowd is gone, whoever took the last member.
  EXPECT_TRUE(levelLost);
}

INSTANTIATE_TEST_SUITE_P(Scenes, HazardTemplate,
                         testing::Values(PlacedHazard{"Barrier", "barrier", 30.0f, 400, "barrier"},
                                         PlacedHazard{"Chaser", "chaser", 40.0f, 400, "chaser"},
                                         // Reached at frame 225 and stood on until its second blast at 4 s.
                                         PlacedHazard{"Bomb", "bomb", 40.0f, 225, "blast"}),
                         [](const testing::TestParamInfo<PlacedHazard>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace crowdrun
