// layer check: the source tree keeps CONTRIBUTING.md's layer table, and the checker names what breaks it
#include "conventions/layer_check.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace crowdrun::conventions {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(CROWDRUN_TEST_DATA).parent_path().parent_path();

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

LayerTable contributingTable() {
  std::ifstream in(kRoot / "CONTRIBUTING.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto table = LayerTable::read(text.str(), error);
  EXPECT_TRUE(table) << error;
  return table ? *table : LayerTable{};
}

TEST(Layers, EveryIncludeOfTheSourceTreeKeepsTheTable) {
  const auto found = checkTree(kRoot / "CONTRIBUTING.md", kRoot / "src");
  EXPECT_TRUE(found.empty()) << joined(found);
}

// A small tree with every kind of include, each marked in its file with what is expected of it.
TEST(Layers, ATreeAgainstItsTableIsNamedByFileLineAndArrow) {
  const fs::path tree = fs::path(CROWDRUN_TEST_DATA) / "layers";
  const std::vector<std::string> expected = {
      "src/game/minion.cpp:3: includes \"sim/report.h\": game -> front ends goes up the layer table",
      "src/game/minion.cpp:4: includes \"platform/store/disk.h\": game -> platform: a private row, reached only "
      "from platform/",
      "src/platform/engine.h:2: includes \"game/boss.h\": platform -> managers goes up the layer table",
      "src/tools/extra.cpp: no row of the layer table holds it",
      "layer table: `spare/` holds no file",
      "exception table: `game/boss.cpp` does not include `sim/report.h` (drop the row)",
  };
  EXPECT_EQ(joined(checkTree(tree / "CONTRIBUTING.md", tree / "src")), joined(expected));
}

// The house rules, read off the table in CONTRIBUTING.md: the arrows that must be refused and a
// few that must stay open.
TEST(Layers, TheTableKeepsTheHouseRules) {
  const LayerTable table = contributingTable();
  struct Arrow {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Arrow arrows[] = {
      {"app/main.cpp", "desktop/play_command.h", true},
      {"app/main.cpp", "sim/sim_run.h", true},
      {"sim/validate.cpp", "scenes/game_data.h", true},
      {"scenes/register_level.cpp", "level/platorm.h", true},
      {"crowd/enemy.cpp", "runner/SwipeDetector.h", true},
      {"runner/camfolloww.cpp", "level/platorm.h", true},  // a behaviour reads a manager
      {"level/castle.cpp", "core/tags.h", true},
      {"core/levels.cpp", "platform/scene.h", true},
      {"platform/scene.cpp", "platform/physics/contact_tracker.h", true},
      {"platform/scene.cpp", "core/tags.h", false},  // platform includes nothing above it
      {"platform/engine.cpp", "scenes/game_data.h", false},
      {"core/levels.cpp", "level/GameManager.h", false},
      {"level/castle.cpp", "session/text_escape.h", false},  // game folders never reach the front ends
      {"menus/setting.cpp", "desktop/ui_theme.h", false},
      {"track/barrior.cpp", "scenes/game_data.h", false},
      {"level/GameManager.cpp", "runner/camfolloww.h", false},  // a manager reads no behaviour but its exceptions
      {"runner/player.cpp", "crowd/follow.h", false},
      {"desktop/scene_renderer.cpp", "platform/store/value_table.h", false},  // platform's internals
      {"level/castle.cpp", "platform/physics/contact_tracker.h", false},
  };
  for (const Arrow& a : arrows) {
    ASSERT_GE(table.rowOf(a.from), 0) << a.from;
    ASSERT_GE(table.rowOf(a.to), 0) << a.to;
    EXPECT_EQ(table.refusal(a.from, a.to).empty(), a.allowed) << a.from << " -> " << a.to;
  }
}

TEST(Layers, ATableThatCannotBeReadSaysWhy) {
  struct Case {
    const char* markdown;
    const char* error;
  };
  const Case cases[] = {
      {"no table here\n", "no layer table (a table with the columns \"layer\" and \"holds\")"},
      {"| layer | holds |\n|---|---|\n| a | `a/` |\n| b | `b/` |\n| a | `c/` |\n",
       "layer table: layer \"a\" is split by other layers"},
      {"| layer | holds |\n|---|---|\n| a | a/ |\n",
       "layer table: a row needs a layer and at least one `folder/` or `folder/Class` it holds"},
      {"| layer | holds |\n|---|---|\n| a | `a/` |\n\n| file | may include |\n|---|---|\n| `a/x.cpp` | |\n",
       "exception table: a row names one `file` and one `header` it may include"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LayerTable::read(c.markdown, error)) << c.markdown;
    EXPECT_EQ(error, c.error) << c.markdown;
  }
}

}  // namespace
}  // namespace crowdrun::conventions
