// the game scene as a run loads it: the chosen level's layout alone, playing as the scene with
// every layout does, and every layout again when the data names into one from outside it
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/keys.h"
#include "core/levels.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/input_script.h"
#include "sim/autopilot.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Loaded on the first call and shared by the tests after it. A failed load is kept as null and not
// tried again, and its error is reported just in the test that called first, so each test checks
// for null itself.
std::shared_ptr<const GameData> realData() {
  static const std::shared_ptr<const GameData> data = [] {
    std::string error;
    const std::string dir = GameData::defaultDataDir();
    auto d = GameData::load(dir, dir + "/levels", error);
    EXPECT_NE(d, nullptr) << error;
    return d;
  }();
  return data;
}

// The number is padded to two digits, 3 giving "level03" and 26 giving "level26". It has to match
// the root names in the data exactly, since the roots are looked up by it.
std::string layoutName(int level) {
  char name[16];
  std::snprintf(name, sizeof name, "level%02d", level);
  return name;
}

// An object goes in before its children, and the children in their own order, so two lists are
// equal only when order and names both agree. The last name is the end of the last branch.
void names(const GameObject& o, std::vector<std::string>& out) {
  out.push_back(o.name());
  for (const GameObject* c : o.children()) names(*c, out);
}

// A run of the game scene from a store, with the scene built one way or the other.
class GameRun {
 public:
  // The store is filled before the scene is loaded, as the build that makes one layout picks it
  // from these two keys. The builders hold the data by shared pointer, so it lives as long as the
  // engine can call them.
  GameRun(std::shared_ptr<const GameData> data, bool everyLayout, int first, int levelNo) {
    std::string error;
    store_ = openSqliteStore(":memory:", error);
    EXPECT_NE(store_, nullptr) << error;
    store_->setInt(keys::First, first);
    store_->setInt(keys::LevelNo, levelNo);
    Services s;
    // The engine gets plain pointers to the store and the input. Both are members declared before
    // the engine, so they are destroyed after it; keep that order.
    s.store = store_.get();
    s.input = &input_;
    engine_ = std::make_unique<Engine>(s);
    engine_->addScene(kSplashScene, "splash", [data](Scene& sc, std::string& e) { return data->buildSplash(sc, e); });
    engine_->addScene(kGameScene, "game", [data, everyLayout](Scene& sc, std::string& e) {
      return everyLayout ? data->buildGame(sc, e) : data->buildGameToPlay(sc, e);
    });
    // A failed load is recorded and not thrown. Callers test loaded() before using scene(), which
    // dereferences the engine's scene unchecked.
    loaded_ = engine_->loadNow(kGameScene);
    EXPECT_TRUE(loaded_) << engine_->lastError();
  }

  bool loaded() const { return loaded_; }
  Scene& scene() const { return *engine_->scene(); }

  // The objects under each layout root (the root first), and which roots are shown.
  std::vector<std::string> layout(int level) const {
    // A missing root gives an empty list and a root without children gives a list of one name, so
    // the tests can tell "not made" from "made bare".
    std::vector<std::string> out;
    if (GameObject* root = scene().findByName(layoutName(level))) names(*root, out);
    return out;
  }
  std::vector<int> shown() const {
    std::vector<int> out;
    for (int level = 1; level <= kLevelCount; ++level)
      if (GameObject* root = scene().findByName(layoutName(level)); root && root->activeInHierarchy())
        out.push_back(level);
    return out;
  }

  // The autopilot plays; every event of the run as a line.
  std::vector<std::string> play(int frames) {
    // Pilot and touches live across the whole run, because both may carry something from one frame
    // to the next. Each pass decides from the scene the last frame left, presses, passes on the
    // touches and only then steps the engine, so the input counts in that same step.
    Autopilot pilot;
    TouchTracker touches;
    for (int f = 0; f < frames; ++f) {
      std::vector<std::string> presses;
      pilot.decide(*engine_->scene(), engine_->context(), touches, presses);
      for (const std::string& p : presses) {
        // The reason for a failed press is dropped: a press that does nothing is part of the run,
        // and both runs being compared should meet it alike.
        std::string why;
        pressButton(*engine_->scene(), p, why);
      }
      touches.emit(input_);
      engine_->frame(1.0 / 60.0);
    }
    // The frame number opens each line, so the same event coming one frame later makes the runs
    // differ. As text, a mismatch can also be read straight from the failure message.
    std::vector<std::string> lines;
    for (const Event& e : engine_->context().events().events()) {
      std::ostringstream line;
      line << e.frame << " " << e.kind;
      for (const auto& [name, value] : e.fields) line << " " << name << "=" << value;
      lines.push_back(line.str());
    }
    return lines;
  }

 private:
  std::unique_ptr<PreferenceStore> store_;
  Input input_;
  std::unique_ptr<Engine> engine_;
  bool loaded_ = false;
};

// The next tests lean on this: were the layouts not apart, each load would make them all and
// nothing would be left out.
TEST(PlayedLayout, TheRealDataKeepsItsLayoutsApart) {
  ASSERT_NE(realData(), nullptr);
  EXPECT_TRUE(realData()->layoutsApart());
}

// Whatever the store says, the layout the level manager shows is there in full, and no other's
// objects are.
TEST(PlayedLayout, OnlyTheShownLayoutIsMadeInFull) {
  auto data = realData();
  ASSERT_NE(data, nullptr);
  struct Case {
    const char* what;
    int first, levelNo;
    int shown;  // 0: none
  };
  // In the first case the level number is 9 but level 1 is expected, because a zero under the
  // first key outweighs it. The last two cases lie one step outside the range on either side and
  // show nothing.
  const Case cases[] = {
      {"a store never played in starts at level 1", 0, 9, 1},
      {"level 1", 1, 1, 1},
      {"a cannon level", 1, 5, 5},
      {"a level in the middle", 1, 17, 17},
      {"a level whose layout starts from another level's", 1, 26, 26},
      {"the last level", 1, kLevelCount, kLevelCount},
      {"a level number below the first", 1, 0, 0},
      {"a level number past the last", 1, kLevelCount + 1, 0},
  };
  std::vector<std::vector<std::string>> every;
  {
    // The reference lists come from a scene with every layout in. The block ends that run before
    // the next starts, as two live scenes would compete for the shared instances.
    GameRun run(data, true, 1, 1);
    ASSERT_TRUE(run.loaded());
    for (int level = 1; level <= kLevelCount; ++level) every.push_back(run.layout(level));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun played(data, false, c.first, c.levelNo);
    ASSERT_TRUE(played.loaded());
    EXPECT_EQ(played.shown(), c.shown ? std::vector<int>{c.shown} : std::vector<int>{});
    for (int level = 1; level <= kLevelCount; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      if (level == c.shown) {
        EXPECT_EQ(played.layout(level), every[static_cast<std::size_t>(level - 1)]);
        // Without this, two bare roots would compare equal and pass for a full layout.
        EXPECT_GT(played.layout(level).size(), 1u);
      } else {
        // The root of a layout that is not shown still exists, alone, so a lookup by its name
        // finds an object.
        EXPECT_EQ(played.layout(level), std::vector<std::string>{layoutName(level)});
      }
    }
  }
}

// A normal level, a cannon level and a boss level play event for event as with every layout in.
TEST(PlayedLayout, PlaysAsTheSceneWithEveryLayout) {
  auto data = realData();
  ASSERT_NE(data, nullptr);
  for (int level : {1, 5, 4}) {
    SCOPED_TRACE("level " + std::to_string(level));
    // One at a time: a scene's behaviours claim the run's shared instances.
    auto events = [&](bool everyLayout) {
      GameRun run(data, everyLayout, 1, level);
      EXPECT_TRUE(run.loaded());
      return run.play(1500);
    };
    // The first run is over and destroyed before the second is built, since each call returns just
    // the lines. At 1500 frames of a sixtieth each, a run covers 25 seconds.
    const std::vector<std::string> a = events(true), b = events(false);
    // Guards against two runs in which nearly nothing happened being equal.
    EXPECT_GT(a.size(), 50u);
    EXPECT_EQ(a, b);
  }
}

// Data that names an object of a layout from outside it: every load makes every layout.
class ReachingData {
 public:
  // The folder member is declared before the path built from it, so it exists by the time the path
  // is made. Each instance edits its own copy and leaves the real data as it was.
  ReachingData() : dir_(tmp_.path() / "data") {
    fs::copy(GameData::defaultDataDir(), dir_, fs::copy_options::recursive);
    // An object of level 1's layout that nothing else has the name of.
    json layout = read("levels/01.json");
    // Appended at the end, so it is the last name in the list for level 1 when that layout is made
    // in full.
    layout["objects"].push_back({{"name", "onlyinlevelone"}});
    write("levels/01.json", layout);
  }
  json read(const std::string& file) const {
    std::ifstream in(dir_ / file);
    return json::parse(in);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before load() reads it.
  void write(const std::string& file, const json& doc) const { std::ofstream(dir_ / file) << doc.dump(1); }
  std::shared_ptr<const GameData> load() const {
    std::string error;
    auto data = GameData::load(dir_.string(), (dir_ / "levels").string(), error);
    EXPECT_NE(data, nullptr) << error;
    return data;
  }

 private:
  testsupport::TempFolder tmp_;
  fs::path dir_;
};

// Looks at top-level objects only and takes the first behaviour's fields. The reference points
// into the document passed in, so an edit through it changes that document.
json& managerFields(json& game) {
  for (json& o : game["objects"])
    if (o.value("name", "") == "GameManager") return o["behaviours"][0]["fields"];
  throw std::runtime_error("no GameManager in game.json");
}

// Depth first, the first match wins. An object with the right name but no button is passed over,
// though its children are still searched; null means there is none.
json* buttonNamed(json& objects, const std::string& name) {
  for (json& o : objects) {
    if (o.value("name", "") == name && o.contains("button")) return &o;
    if (o.contains("children"))
      if (json* found = buttonNamed(o["children"], name)) return found;
  }
  return nullptr;
}

TEST(PlayedLayout, DataNamingIntoALayoutGetsEveryLayout) {
  struct Case {
    const char* what;
    void (*edit)(json& game);
  };
  const Case cases[] = {
      {"an object field of the scene names it", [](json& game) { managerFields(game)["obj"] = "onlyinlevelone"; }},
      {"a button of the scene targets it",
       [](json& game) {
         json* b = buttonNamed(game["objects"], "settingsbtn");
         // A failed assertion here leaves only the edit, not the test, which goes on with the
         // document unedited.
         ASSERT_NE(b, nullptr);
         (*b)["button"]["target"] = "onlyinlevelone";
       }},
      {"a button of the scene shows a layout",
       [](json& game) {
         json* b = buttonNamed(game["objects"], "settingsbtn");
         ASSERT_NE(b, nullptr);
         (*b)["button"]["target"] = "level02";
       }},
      {"the level manager lists the layouts out of order",
       [](json& game) {
         json& levels = managerFields(game)["levels"];
         std::swap(levels[0], levels[1]);
       }},
  };
  {
    // The control case: the added object alone keeps the layouts apart, so a false below comes
    // from the edit.
    ReachingData unchanged;
    auto data = unchanged.load();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->layoutsApart());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReachingData copy;
    json game = copy.read("game.json");
    c.edit(game);
    copy.write("game.json", game);
    auto data = copy.load();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->layoutsApart());
    // Built the way a run builds it, for level 3, yet levels 1 and 2 must be there in full.
    GameRun played(data, false, 1, 3);
    ASSERT_TRUE(played.loaded());
    EXPECT_EQ(played.layout(1).back(), "onlyinlevelone");
    EXPECT_GT(played.layout(2).size(), 1u);
  }
}

}  // namespace
}  // namespace crowdrun
