// level layouts written short (templates by name, rows and grids, shared presets, one level
// starting from another's layout) build the scene the same objects written out in full build
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/context.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Today's form: every object in full, the file bringing its own animator preset.
constexpr const char* kFullLayout = R"({
 "level": 1,
 "animators": {"character": {"bool": ["Grounded", "fight", "dead", "knocked"], "float": ["MoveSpeed"],
                              "int": ["whichdance"]}},
 "objects": [
  {"name": "idle", "position": [-1.2, 1, 30],
   "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
   "collider": {"shape": "box", "size": [1, 2, 2], "center": [0, 0, 0.5], "trigger": true},
   "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
  {"name": "idle", "position": [0, 1, 30],
   "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
   "collider": {"shape": "box", "size": [1, 2, 2], "center": [0, 0, 0.5], "trigger": true},
   "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
  {"name": "idle", "position": [1.2, 1, 30],
   "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
   "collider": {"shape": "box", "size": [1, 2, 2], "center": [0, 0, 0.5], "trigger": true},
   "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
  {"name": "idle", "position": [-1.2, 1, 31.5],
   "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
   "collider": {"shape": "box", "size": [1, 2, 2], "center": [0, 0, 0.5], "trigger": true},
   "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
  {"name": "idle", "position": [0, 1, 31.5],
   "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
   "collider": {"shape": "box", "size": [1, 2, 2], "center": [0, 0, 0.5], "trigger": true},
   "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
  {"template": "coin", "position": [2.5, 1, 60]},
  {"template": "coin", "position": [2.5, 1, 64]},
  {"template": "coin", "position": [2.5, 1, 68]},
  {"name": "gate", "template": "barrier", "position": [-3, 1, 90], "rotation": [0, 10, 0]},
  {"name": "spot", "position": [0, 1, 120], "animator": "character"}
 ]
})";

// The same level written short: the idle template of the game file, a grid, a row, and the
// game file's animator preset.
constexpr const char* kShortLayout = R"({
 "level": 1,
 "objects": [
  {"template": "idle", "at": [-1.2, 1, 30], "grid": {"count": 5, "columns": 3, "step": [1.2, 1.5]}},
  {"template": "coin", "at": [2.5, 1, 60], "row": {"count": 3, "step": [0, 0, 4]}},
  {"name": "gate", "template": "barrier", "at": [-3, 1, 90], "rotation": [0, 10, 0]},
  {"name": "spot", "at": [0, 1, 120], "animator": "character"}
 ]
})";

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out) << path;
}

// Three fixed decimals hide the float rounding between a position computed from a start and a step
// and the same position written out, so both give the same text. The sign survives rounding: a
// tiny negative prints as -0.000, which does not match 0.000.
std::string v3(Vec3 v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.3f %.3f %.3f)", v.x, v.y, v.z);
  return b;
}

// Everything the loader gives an object, children included, as text to compare.
void describe(const GameObject& o, std::ostream& out, int depth) {
  // Two spaces per level of depth put the parent-child structure into the text, so an object hung
  // under another parent compares as different. Local values are used, so a child's line does not
  // change with where its parent stands.
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.name() << " tag=" << o.tag()
      << " active=" << o.activeSelf() << " at=" << v3(o.localPosition()) << " turn=" << v3(o.localEulerAngles())
      << " scale=" << v3(o.localScale());
  if (const Renderer* r = o.get<Renderer>()) out << " renderer=" << r->mesh << "/" << r->material;
  if (o.get<Animator>()) out << " animator";
  // Colliders are written in the order the object holds them, with T for a trigger and S for any
  // other, so a change in order or kind shows up as a difference too.
  for (const Collider& c : o.colliders())
    out << " collider=" << static_cast<int>(c.shape.kind) << v3(c.shape.halfExtents) << c.shape.radius << "/"
        << c.shape.height << v3(c.shape.centre) << (c.trigger ? "T" : "S");
  if (o.rigidBody()) out << " body";
  for (const auto& b : o.behaviours()) out << " " << b->className() << (b->enabled() ? "" : "(off)");
  out << "\n";
  // Children follow their parent depth first and in stored order, so equal text also means equal
  // order.
  for (const GameObject* c : o.children()) describe(*c, out, depth + 1);
}

// The game data folder with level layouts of a test's own.
class Layouts {
 public:
  // Level 1 has a valid layout from the start. Tests that write level 2 or 3 with "sameAs": 1 rely
  // on it, and tests of level 1 itself overwrite it.
  Layouts() {
    fs::create_directories(levels());
    writeText(levels() / "01.json", kFullLayout);
  }
  fs::path levels() const { return tmp_.path() / "levels"; }
  // The number is padded to two digits, so level 2 becomes 02.json, the form the expected error
  // messages also use.
  void write(int level, const std::string& text) const {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.json", level);
    writeText(levels() / name, text);
  }
  // Only the layouts come from the temporary folder; the rest is the game's own data, so the
  // templates named in the tests must exist there. On refusal the result is null and the reason is
  // in error.
  std::shared_ptr<const GameData> load(std::string& error) const {
    return GameData::load(GameData::defaultDataDir(), levels().string(), error);
  }
  // The text of each layout's objects, as the game scene holds them.
  std::string built(int level) const {
    std::string error;
    auto data = load(error);
    EXPECT_NE(data, nullptr) << error;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and an empty string goes back to the caller.
    if (!data) return {};
    // The context holds a bare pointer to the log and the scene is built on the context. Declared
    // in this order, the scene is destroyed first, while both still exist.
    Context ctx;
    Log log;
    ctx.services.log = &log;
    Scene scene(ctx, kGameScene, "game");
    scene.beginBuild();
    EXPECT_TRUE(data->buildGame(scene, error)) << error;
    char name[16];
    // The objects are looked up under a root named after the level, such as level02. The text
    // starts at the root's children and leaves its name out, so two levels with the same objects
    // give equal text.
    std::snprintf(name, sizeof name, "level%02d", level);
    const GameObject* root = scene.findByName(name);
    EXPECT_NE(root, nullptr);
    std::ostringstream out;
    if (root)
      for (const GameObject* c : root->children()) describe(*c, out, 0);
    return out.str();
  }

 private:
  testsupport::TempFolder tmp_;
};

TEST(LayoutEntries, TheShortFormBuildsTheSameObjectsAsTheFullForm) {
  Layouts full;
  const std::string before = full.built(1);
  // Two failed builds would both give an empty string and compare equal, so the reference text is
  // first shown to have content.
  ASSERT_FALSE(before.empty());
  EXPECT_NE(before.find("idle tag="), std::string::npos);

  // A second instance has its own temporary folder. The grid of 5 in 3 columns from (-1.2, 1, 30)
  // must give x -1.2, 0 and 1.2 at z 30, then -1.2 and 0 at z 31.5; the coin row must give z 60,
  // 64 and 68.
  Layouts shortForm;
  shortForm.write(1, kShortLayout);
  EXPECT_EQ(shortForm.built(1), before);
}

TEST(LayoutEntries, ALevelStartingFromAnothersLayoutHasItsObjectsAndItsOwn) {
  Layouts l;
  l.write(1, kShortLayout);
  l.write(2, R"({"level": 2, "sameAs": 1})");
  l.write(3, R"({"level": 3, "sameAs": 1, "objects": [{"template": "key", "at": [0, 1, 150]}]})");
  const std::string first = l.built(1);
  EXPECT_EQ(l.built(2), first);
  const std::string third = l.built(3);
  // The shared objects must come first, unchanged, with the level's own after them, so level 1's
  // text has to be an exact prefix of a longer text.
  ASSERT_GT(third.size(), first.size());
  EXPECT_EQ(third.substr(0, first.size()), first);
  EXPECT_NE(third.find("key tag="), std::string::npos);
}

struct BadEntry {
  const char* name;
  std::string layout;  // level 1's file, or level 2's where it names level 1
  int level;
  std::string message;  // after "<file>: "
};

// gtest finds this by argument lookup, so it must stay in BadEntry's namespace. Failure output
// then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.name; }

class BadLayoutEntry : public testing::TestWithParam<BadEntry> {};

TEST_P(BadLayoutEntry, IsRefusedNamingFileFieldAndReason) {
  const BadEntry& c = GetParam();
  Layouts l;
  l.write(c.level, c.layout);
  std::string error;
  // One bad layout makes the whole load fail, even when level 1's file beside it is good.
  EXPECT_EQ(l.load(error), nullptr);
  char name[16];
  std::snprintf(name, sizeof name, "%02d.json", c.level);
  EXPECT_EQ(error, (l.levels() / name).string() + ": " + c.message);
}

// A valid coin goes first, so the entry under test is objects[1] and the message has to carry the
// right index. An entry without a name is reported as "(object)", one named c as "(c)".
std::string one(const std::string& entry) {
  return R"({"level": 1, "objects": [{"template": "coin"}, )" + entry + "]}";
}

// The counts 0 and 1001 lie just outside the two ends of 1 to 1000. In RowAndGrid the grid is
// empty as well, yet the clash with "row" is what must be reported. Levels 2 and 9 are both within
// 1 to 32, so they are refused for naming the level itself and for having no file. The names
// become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    LayoutEntries, BadLayoutEntry,
    testing::Values(
        BadEntry{"RowOfNone",
                 one(R"({"name": "c", "template": "coin", "at": [0, 1, 5], "row": {"count": 0, "step": [0, 0, 1]}})"),
                 1, "objects[1] (c).row.count: expected a whole number from 1 to 1000, got 0"},
        BadEntry{"RowTooLong",
                 one(R"({"template": "coin", "at": [0, 1, 5], "row": {"count": 1001, "step": [0, 0, 1]}})"), 1,
                 "objects[1] (object).row.count: expected a whole number from 1 to 1000, got 1001"},
        BadEntry{"RowWithoutStep", one(R"({"template": "coin", "at": [0, 1, 5], "row": {"count": 2}})"), 1,
                 "objects[1] (object).row: missing \"step\""},
        BadEntry{"RowWithoutAStart", one(R"({"template": "coin", "row": {"count": 2, "step": [0, 0, 1]}})"), 1,
                 "objects[1] (object).row: a row or grid starts at the entry's \"at\", which is missing"},
        BadEntry{"GridWithoutColumns",
                 one(R"({"template": "coin", "at": [0, 1, 5], "grid": {"count": 4, "step": [1, 1]}})"), 1,
                 "objects[1] (object).grid: missing \"columns\""},
        BadEntry{"GridStepOfThree",
                 one(R"({"template": "coin", "at": [0, 1, 5], "grid": {"count": 4, "columns": 2, "step": [1, 0, 1]}})"),
                 1, "objects[1] (object).grid.step: expected an array of 2 numbers, got [1,0,1]"},
        BadEntry{"RowAndGrid",
                 one(R"({"template": "coin", "at": [0, 1, 5], "row": {"count": 2, "step": [0, 0, 1]}, "grid": {}})"), 1,
                 "objects[1] (object).grid: give \"row\" or \"grid\", not both"},
        BadEntry{"AtAndPosition", one(R"({"template": "coin", "at": [0, 1, 5], "position": [0, 1, 5]})"), 1,
                 "objects[1] (object).at: give \"at\" or \"position\", not both"},
        BadEntry{"AtOfTwo", one(R"({"template": "coin", "at": [0, 1]})"), 1,
                 "objects[1] (object).at: expected an array of 3 numbers, got [0,1]"},
        BadEntry{"UnknownKeyInRow",
                 one(R"({"template": "coin", "at": [0, 1, 5], "row": {"count": 2, "step": [0, 0, 1], "gap": 1}})"), 1,
                 "objects[1] (object).row.gap: unknown field"},
        BadEntry{"SameAsItself", R"({"level": 2, "sameAs": 2})", 2,
                 "sameAs: expected the number of another level (1 to 32), got 2"},
        BadEntry{"SameAsALevelWithoutAFile", R"({"level": 2, "sameAs": 9})", 2, "sameAs: level 9 has no layout file"},
        BadEntry{"SameAsText", R"({"level": 2, "sameAs": "01.json"})", 2,
                 "sameAs: expected the number of another level (1 to 32), got \"01.json\""}),
    [](const testing::TestParamInfo<BadEntry>& p) { return std::string(p.param.name); });

// Level 2 on its own is a valid sharer of level 1, as the earlier test shows. The chain 3 to 2 to
// 1 is what gets refused, and the error is laid on 03.json, the file that names a sharer, not on
// 02.json.
TEST(LayoutEntries, ASharedLayoutMayNotItselfStartFromAnother) {
  Layouts l;
  l.write(2, R"({"level": 2, "sameAs": 1})");
  l.write(3, R"({"level": 3, "sameAs": 2})");
  std::string error;
  EXPECT_EQ(l.load(error), nullptr);
  EXPECT_EQ(error, (l.levels() / "03.json").string() +
                       ": sameAs: level 2 itself starts from another level's layout (share the first one)");
}

}  // namespace
}  // namespace crowdrun
