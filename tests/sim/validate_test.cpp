// crowdrun validate: each content rule fires on a small broken layout with its message; clean data passes
#include "sim/validate.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scenes/game_data.h"
#include "sim/layout_view.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Builds small data folders, breaks one thing in them and checks that the validator names the
// right file, place and rule. The helpers at the top make layout objects as JSON; the fixture
// writes them beside a copy of the game's own files and runs the validator over the whole folder.
// Since most tests write only a layout or two, the layouts left out are reported too, and the
// tests pick out the problems of the file they look at. The last test fills in all 32 levels and
// runs the command itself.
json readJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the validator reads it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// One thing of a layout, in the files' own words.
json idle(float x, float z, json collider = {{"shape", "box"}, {"size", {1.0, 2.0, 2.5}}, {"trigger", true}}) {
  // The default box is 2.5 deep along z, enough for the trigger-depth rule; tests of that rule
  // pass a shallower collider. The outermost braces of the behaviours value make it a list holding
  // one object.
  return {{"name", "idle"},
          {"position", {x, 1, z}},
          {"renderer", {{"mesh", "character"}, {"material", "idle"}}},
          {"collider", collider},
          {"behaviours", {{{"type", "asissstans"}, {"fields", {{"assistanGenerate", "companion"}}}}}}};
}
// Entries of extra are set last, by key, so they add fields such as scale or grid and would
// replace the position if they named it.
json copyOf(const std::string& tmpl, float x, float z, json extra = json::object()) {
  json o = {{"template", tmpl}, {"position", {x, 1, z}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  return o;
}
// A box 303 long centred at z 141.5 runs from -10 to 293, so one on each side covers the whole
// stretch the off-track rule looks at, z 2 to 293.
json edge(const std::string& name, float x) {
  return {{"name", name},
          {"position", {x, 1, 141.5}},
          {"collider", {{"shape", "box"}, {"size", {2, 6, 303}}, {"trigger", true}}},
          {"behaviours", {{{"type", "barrior"}}}}};
}
// The order matters: the edges are objects 0 and 1, which tests remove by index, and there are six
// objects, so one added at the end is reported as objects[6].
json cleanObjects() {
  return json::array({edge("edgeleft", -6.5), edge("edgeright", 6.5), idle(0, 30), idle(1.2, 30), copyOf("coin", 2, 60),
                      copyOf("barrier", -3, 100)});
}
json layout(int level, json objects) { return {{"level", level}, {"objects", std::move(objects)}}; }

// A data folder: the game's own files, with the enemies' volumes reaching their stopping point.
class ValidateData : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "levels");
    const std::string real = GameData::defaultDataDir();
    fs::copy_file(real + "/splash.json", dir_ / "splash.json");
    game_ = readJson(real + "/game.json");
    // An enemy stops 4 units in front of its target, so a radius of 4 just reaches it and the
    // enemy-contact rule stays quiet unless a test shrinks it.
    for (const char* t : {"enemy1", "bigenemy"})
      game_["templates"][t]["collider"] = {{"shape", "sphere"}, {"radius", 4.0}, {"trigger", true}};
    writeGame();
  }
  void writeGame() { writeText(dir_ / "game.json", game_.dump(1)); }
  void put(int level, const json& doc) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.json", level);
    writeText(dir_ / ("levels/" + std::string(name)), doc.dump(1));
  }
  // The same path that put writes to, in the form the validator reports it, since problemsOf
  // compares the two as plain strings.
  std::string file(int level) const {
    char name[16];
    std::snprintf(name, sizeof name, "levels/%02d.json", level);
    return dir_ / name;
  }
  std::vector<DataProblem> problems() { return validateData(dir_.str(), dir_ / "levels"); }
  // Validates the whole folder again on each call, so it sees what was written last, and keeps the
  // problems of one file.
  std::vector<DataProblem> problemsOf(const std::string& f) {
    std::vector<DataProblem> out;
    for (auto& p : problems())
      if (p.file == f) out.push_back(p);
    return out;
  }
  // One line for each problem and an empty string for none, so comparing with an empty string also
  // prints the problems when a test fails.
  static std::string dump(const std::vector<DataProblem>& ps) {
    std::string s;
    for (const auto& p : ps) s += p.file + ": " + p.where + ": " + p.rule + ": " + p.text + "\n";
    return s;
  }

  testsupport::TempFolder dir_{"validate"};
  // The game file in memory; a change to it reaches the validator only after writeGame.
  json game_;
};

TEST_F(ValidateData, ACleanLayoutAndTheGameFilePass) {
  put(1, layout(1, cleanObjects()));
  EXPECT_EQ(dump(problemsOf(file(1))), "");
  EXPECT_EQ(dump(problemsOf(dir_ / "game.json")), "");
  // A layout not there is named as missing.
  bool missing = false;
  // A position of 0 from find means the text begins with these words.
  for (const auto& p : problemsOf(file(2)))
    missing = missing || (p.rule == "layout" && p.text.find("no layout for level 2") == 0);
  EXPECT_TRUE(missing);
}

TEST_F(ValidateData, ATriggerTwoDeepIsDeepEnoughWhereverItStands) {
  // The second row of this grid (z 30 + 33.2) has the ends of its 2-deep boxes a float's hair
  // under 2 apart.
  json objects = cleanObjects();
  // Six copies in three columns make two rows, at z 30 and 63.2.
  objects.push_back(copyOf("idle", -3.7f, 30, {{"grid", {{"count", 6}, {"columns", 3}, {"step", {1.2, 33.2}}}}}));
  put(1, layout(1, objects));
  EXPECT_EQ(dump(problemsOf(file(1))), "");
}

// One case of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct Broken {
  const char* name;
  int level;
  json objects;
  const char* rule;
  const char* where;  // a part of the problem's field
  const char* text;   // a part of its text
};

// Each case runs as a test of its own, with a new folder and game file from SetUp.
class ValidateRules : public ValidateData, public testing::WithParamInterface<Broken> {};

TEST_P(ValidateRules, FiresWithItsMessage) {
  const Broken& b = GetParam();
  put(b.level, layout(b.level, b.objects));
  const auto found = problemsOf(file(b.level));
  int hits = 0;
  for (const auto& p : found)
    if (p.rule == b.rule) {
      // A rule may fire more than once for one layout; each time, the place and the text must
      // match.
      ++hits;
      EXPECT_NE(p.where.find(b.where), std::string::npos) << dump(found);
      EXPECT_NE(p.text.find(b.text), std::string::npos) << dump(found);
    }
  EXPECT_GE(hits, 1) << dump(found);
  // Only the broken rule fires.
  for (const auto& p : found) EXPECT_EQ(p.rule, b.rule) << dump(found);
}

// Takes the list by value, so the caller's is untouched and calls can be nested to add several
// objects.
json with(json objects, const json& more) {
  objects.push_back(more);
  return objects;
}
json without(json objects, std::size_t from, std::size_t count) {
  objects.erase(objects.begin() + static_cast<long>(from), objects.begin() + static_cast<long>(from + count));
  return objects;
}

// Each case is the clean layout with one fault. An upright capsule of radius 0.5 is 1 unit deep,
// and a box of 1.98 falls just short of the 2 that passes. The short left edge, 100 long and
// centred at z 50, ends at 100, so the gap starts there. The two barriers side by side at z 200
// leave no way between them. The last two cases set a layout against its level's kind: level 5
// needs a wave and a cannon, level 1 must not have a wave.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidateRules,
    testing::Values(
        Broken{"ShallowIdle", 1,
               with(cleanObjects(),
                    idle(-2, 150, {{"shape", "capsule"}, {"radius", 0.5}, {"height", 2.0}, {"trigger", true}})),
               "trigger-depth", "objects[6] (idle)", "is 1 units deep along it; the crowd moves 0.85 a frame"},
        Broken{
            "AHairShallowIdle", 1,
            with(cleanObjects(), idle(-2, 154.2f, {{"shape", "box"}, {"size", {1.0, 2.0, 1.98}}, {"trigger", true}})),
            "trigger-depth", "objects[6] (idle)", "is 1.98 units deep along it"},
        Broken{"NoEdges", 1, without(cleanObjects(), 0, 2), "off-track", "objects",
               "edge between z 2 and 293 meets no hazard volume beside or below the track"},
        Broken{"HalfAnEdge", 1,
               with(without(cleanObjects(), 0, 1),
                    json{{"name", "shortleft"},
                         {"position", {-6.5, 1, 50}},
                         {"collider", {{"shape", "box"}, {"size", {2, 6, 100}}, {"trigger", true}}},
                         {"behaviours", {{{"type", "barrior"}}}}}),
               "off-track", "objects", "left edge between z 100 and 293"},
        Broken{"IdleAtTheStart", 1, with(cleanObjects(), idle(1.4, 0.8)), "recruit-at-start", "objects[6] (idle)",
               "within 3 units of the crowd's start"},
        Broken{"WallAcross", 1,
               with(with(cleanObjects(), copyOf("barrier", -2.5, 200, {{"scale", {5, 2, 2}}})),
                    copyOf("barrier", 2.5, 200, {{"scale", {5, 2, 2}}})),
               "reachable-arena", "objects", "barriers close the track between z 199"},
        Broken{"CannonLevelWithoutItsWave", 5, cleanObjects(), "layout", "objects",
               "is a cannon level: its layout needs a runner spawner (instantiate) and a touch cannon"},
        Broken{"WaveOnANormalLevel", 1,
               with(cleanObjects(),
                    json{{"name", "spawner"},
                         {"position", {0, 1, 40}},
                         {"behaviours", {{{"type", "instantiate"}, {"fields", {{"enemyy", "lanerunner"}}}}}}}),
               "layout", "objects[6] (spawner)", "a runner wave on a normal level"}),
    [](const testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

// The same wall as in the WallAcross case, which is reported when there is no pad before it.
TEST_F(ValidateData, AJumpPadCarriesTheCrowdOverAWall) {
  json objects = cleanObjects();
  objects.push_back(copyOf("barrier", -2.5, 200, {{"scale", {5, 2, 2}}}));
  objects.push_back(copyOf("barrier", 2.5, 200, {{"scale", {5, 2, 2}}}));
  // As wide as the ground, and at z 192, ahead of the wall at 200, so the crowd meets it first.
  objects.push_back({{"template", "jumppad"}, {"position", {0, 0.15, 192}}, {"scale", {10, 0.3, 3}}});
  put(1, layout(1, objects));
  EXPECT_EQ(dump(problemsOf(file(1))), "");
}

TEST_F(ValidateData, TheGameFilesRulesNameTheirFields) {
  // With a radius of 0.4 the trigger falls far short of the 4 units. The bigenemy template keeps
  // its radius of 4, so it must not be named.
  game_["templates"]["enemy1"]["collider"] = {
      {"shape", "capsule"}, {"radius", 0.4}, {"height", 2.0}, {"trigger", true}};
  for (auto& o : game_["objects"])
    if (o["name"] == "point3") o["position"] = {3, 1, 200};
  // SetUp has already written the file, so the changes need a second write.
  writeGame();
  put(1, layout(1, cleanObjects()));
  const std::string text = dump(problemsOf(dir_ / "game.json"));
  EXPECT_NE(text.find("templates.enemy1 (platorm.enemy1): enemy-contact: an enemy stops 4 units in front of the member "
                      "it runs at, but its trigger reaches 0.4 ahead"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("templates.bigenemy"), std::string::npos) << text;
  EXPECT_NE(text.find("(arena).platorm.points[3]: spawn-points: 'point3' at (3, 1, 200) is not on the arena platform"),
            std::string::npos)
      << text;
}

TEST_F(ValidateData, AGapInTheGroundLeavesTheArenaOutOfReach) {
  // Ground 210 long centred at z 95 runs from -10 to 200, which leaves the gap from 200 to 293
  // named in the message.
  for (auto& o : game_["objects"])
    if (o["name"] == "Path") o["position"] = {0, -0.25, 95}, o["scale"] = {10, 0.5, 210};
  writeGame();
  put(1, layout(1, cleanObjects()));
  const auto found = problemsOf(file(1));
  // Exactly one problem: the edges still reach 293, so the gap must not set off other rules as
  // well.
  ASSERT_EQ(found.size(), 1u) << dump(found);
  EXPECT_EQ(found[0].rule, "reachable-arena");
  EXPECT_EQ(found[0].text, "no ground between z 200 and 293: the crowd cannot reach the arena");
}

TEST_F(ValidateData, ABadFileIsNamedAndTheOthersAreStillChecked) {
  put(1, layout(1, cleanObjects()));
  json bad = layout(2, cleanObjects());
  // Text where three numbers belong: the file is still valid JSON but does not fit the schema.
  bad["objects"][2]["position"] = "far away";
  put(2, bad);
  // A fault of another kind in a later file shows that checking went on past the bad one.
  put(3, layout(3, with(cleanObjects(), idle(-1.4, 0.8))));
  const auto all = problems();
  bool schema = false, other = false;
  for (const auto& p : all) {
    if (p.rule == "schema") {
      schema = true;
      EXPECT_EQ(p.file, file(2));
      EXPECT_NE(p.where.find("objects[2]"), std::string::npos) << dump(all);
    }
    other = other || (p.file == file(3) && p.rule == "recruit-at-start");
    // Layout 1 is clean and must not be blamed for its neighbours. Problems of the layouts not
    // written are let through.
    EXPECT_NE(p.file, file(1)) << dump(all);
  }
  EXPECT_TRUE(schema) << dump(all);
  EXPECT_TRUE(other) << dump(all);
}

TEST_F(ValidateData, TheCommandExitsZeroOnCleanDataAndOneWithTheProblemsListed) {
  // The game's own cannon levels (whatever their files' form), small clean layouts for the rest.
  const std::string real = GameData::defaultDataDir() + "/levels";
  // All 32 levels must be there, since a layout left out is a problem in itself and would turn the
  // status into 1.
  for (int level = 1; level <= 32; ++level) {
    // Levels 5, 10, 15, 20, 25 and 30 need a runner spawner and a touch cannon, which the small
    // clean layout lacks.
    if (level % 5 == 0 && level <= 30) {
      const fs::path from = layoutFile(real, level);
      // Keeps the file's own name, as layoutFile decides which file serves the level.
      fs::copy_file(from, dir_ / ("levels/" + from.filename().string()));
    } else {
      put(level, layout(level, cleanObjects()));
    }
  }
  std::ostringstream out, err;
  EXPECT_EQ(runValidate(dir_.str(), out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("every check passes"), std::string::npos);

  // Replaces the clean level 7. The two added characters become objects[6] and objects[7], each
  // too near the start, which gives the two problems in one file of the summary.
  put(7, layout(7, with(with(cleanObjects(), idle(1.4, 0.8)), idle(-1.4, 0.8))));
  std::ostringstream out2, err2;
  EXPECT_EQ(runValidate(dir_.str(), out2, err2), 1);
  EXPECT_NE(out2.str().find(file(7) + ": objects[6] (idle): recruit-at-start: an idle character at (1.4, 0.8)"),
            std::string::npos)
      << out2.str();
  EXPECT_NE(out2.str().find("2 problem(s) in 1 file(s): recruit-at-start 2"), std::string::npos) << out2.str();

  std::ostringstream out3, err3;
  // A folder that isn't there gives 2, apart from the 1 for data with problems, and the message
  // goes to the error stream.
  EXPECT_EQ(runValidate(dir_ / "nowhere", out3, err3), 2);
  EXPECT_NE(err3.str().find("is not a folder"), std::string::npos);
}

}  // namespace
}  // namespace crowdrun
