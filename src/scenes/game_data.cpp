// game data: reads the data files, checks what each file may hold, and registers the scenes
#include "scenes/game_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/keys.h"
#include "core/levels.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "scenes/json_reader.h"
#include "scenes/scene_builder.h"

namespace crowdrun {

using data::describe;
using data::json;
using data::parseJson;
using data::Reader;
using data::readText;

namespace {

// Text becomes scenes in stages: load gathers the file texts, and fromTexts parses each one,
// checks its top-level keys, cross-checks the level layouts and runs data::checkBuilds over the
// whole. Both return null with a message at the first fault, so a caller gets either a fully
// checked object or nothing. The parsed files are then shared as const and read again by every
// scene build. Levels count from 1 but their slots from 0, hence the level - 1 at each access.
std::string levelFileName(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.json", level);
  return buf;
}

// The path is stored before parsing because later checks take it from the SourceFile for their
// messages.
bool parseFile(const DataText& text, SourceFile& f, std::string& error) {
  f.path = text.path;
  return parseJson(text.path, text.text, f.doc, error);
}

// Needs a document whose top level is an object, which parseFile has made sure of. A stray key
// "foo" is reported as "(top level).foo: unknown field".
bool validateFile(const SourceFile& f, std::initializer_list<std::string_view> keys, std::string& error) {
  Reader r{error, f.path};
  return r.onlyKeys(f.doc, "(top level)", keys);
}

}  // namespace

GameData::GameData() = default;
GameData::~GameData() = default;

std::string GameData::defaultDataDir() {
  if (const char* d = std::getenv("CROWDRUN_DATA")) return d;
  return CROWDRUN_DATA_DIR;
}

std::shared_ptr<const GameData> GameData::load(const std::string& dataDir, const std::string& levelsDir,
                                               std::string& error) {
  error.clear();
  GameDataTexts texts;
  std::optional<std::string> t;
  // With `required` true, success means `t` holds a text, so it can be dereferenced without a
  // test.
  if (!readText(dataDir + "/game.json", true, t, error)) return nullptr;
  texts.game = {dataDir + "/game.json", std::move(*t)};
  t.reset();
  if (!readText(dataDir + "/splash.json", true, t, error)) return nullptr;
  texts.splash = {dataDir + "/splash.json", std::move(*t)};
  texts.levels.resize(kLevelCount);
  for (int level = 1; level <= kLevelCount; ++level) {
    const std::string path = levelsDir + "/" + levelFileName(level);
    // readText leaves `t` alone when an optional file is missing. Without this reset, the
    // moved-from string of the level before would still count as present and fill the missing
    // level's slot.
    t.reset();
    if (!readText(path, false, t, error)) return nullptr;
    if (t) texts.levels[static_cast<std::size_t>(level - 1)] = DataText{path, std::move(*t)};
  }
  return fromTexts(texts, error);
}

// The path and text pairs need not come from disk, so data can be checked without any files.
std::shared_ptr<const GameData> GameData::fromTexts(const GameDataTexts& texts, std::string& error) {
  error.clear();
  auto files = std::make_shared<GameDataFiles>();
  if (!parseFile(texts.game, files->game, error)) return nullptr;
  if (!parseFile(texts.splash, files->splash, error)) return nullptr;
  if (!validateFile(files->game, {"materials", "animators", "templates", "objects"}, error)) return nullptr;
  if (!validateFile(files->splash, {"materials", "animators", "templates", "objects"}, error)) return nullptr;
  // Sized by kLevelCount and not by the texts given, so a level number within range can index it
  // even when `texts.levels` is shorter; texts past the last level are ignored.
  files->levels.resize(kLevelCount);
  for (int level = 1; level <= kLevelCount; ++level) {
    const auto i = static_cast<std::size_t>(level - 1);
    if (i >= texts.levels.size() || !texts.levels[i]) continue;
    SourceFile lf;
    if (!parseFile(*texts.levels[i], lf, error)) return nullptr;
    if (!validateFile(lf, {"level", "sameAs", "materials", "animators", "templates", "objects"}, error)) return nullptr;
    // The field is optional, but a file for level 7 that says 8 is refused. The type test comes
    // first because get would throw on a string.
    if (auto n = lf.doc.find("level");
        n != lf.doc.end() && (!n->is_number_integer() || n->get<std::int64_t>() != level)) {
      error = lf.path + ": level: expected " + std::to_string(level) + ", got " + describe(*n);
      return nullptr;
    }
    if (auto n = lf.doc.find("sameAs"); n != lf.doc.end()) {
      if (!n->is_number_integer() || n->get<std::int64_t>() < 1 || n->get<std::int64_t>() > kLevelCount ||
          n->get<std::int64_t>() == level) {
        error = lf.path + ": sameAs: expected the number of another level (1 to " + std::to_string(kLevelCount) +
                "), got " + describe(*n);
        return nullptr;
      }
      // Zero means "shares nothing" in the checks below; accepted numbers start at 1 and cannot
      // clash with it.
      lf.sameAs = static_cast<int>(n->get<std::int64_t>());
    }
    files->levels[i] = std::move(lf);
  }
  // A layout shares the objects of a level whose file is there and shares no one else's.
  for (const auto& lf : files->levels) {
    // Needs a pass of its own after all files are read, since level 3 may name level 9.
    if (!lf || !lf->sameAs) continue;
    const auto& other = files->levels[static_cast<std::size_t>(lf->sameAs - 1)];
    if (!other) {
      error = lf.value().path + ": sameAs: level " + std::to_string(lf->sameAs) + " has no layout file";
      return nullptr;
    }
    // Sharing goes one step only. This also rules out circles, such as 2 naming 3 while 3 names 2.
    if (other->sameAs) {
      error = lf.value().path + ": sameAs: level " + std::to_string(lf->sameAs) +
              " itself starts from another level's layout (share the first one)";
      return nullptr;
    }
  }

  std::shared_ptr<const GameDataFiles> shared = files;
  bool layoutsApart = false;
  if (!data::checkBuilds(shared, error, &layoutsApart)) return nullptr;

  // Made non-const so that its private members can be filled in before it is returned as const.
  auto data = std::shared_ptr<GameData>(new GameData());
  data->files_ = shared;
  data->layoutsApart_ = layoutsApart;
  return data;
}

bool GameData::buildSplash(Scene& scene, std::string& error) const {
  return data::buildInto(scene, files_, false, error);
}

bool GameData::buildGame(Scene& scene, std::string& error) const { return data::buildInto(scene, files_, true, error); }

// A stored level outside 1 to kLevelCount gives kNoLevel instead of being moved to the nearest
// level.
int GameData::levelToShow(const PreferenceStore& store) {
  // As the level manager reads the store when the scene is made: a store never played in starts
  // at level 1.
  const int level = store.getInt(keys::First) == 0 ? 1 : store.getInt(keys::LevelNo);
  return level >= 1 && level <= kLevelCount ? level : kNoLevel;
}

bool GameData::buildGameToPlay(Scene& scene, std::string& error) const {
  const PreferenceStore* store = scene.ctx().services.store;
  // Building a single layout needs both the finding that layouts are apart and a store to pick the
  // level from; lacking either, every layout is built.
  if (!layoutsApart_ || !store) return buildGame(scene, error);
  return data::buildInto(scene, files_, true, error, levelToShow(*store));
}

// Each lambda holds its own copy of the shared pointer, so the data lives as long as either
// builder does.
void GameData::addScenes(Engine& engine, std::shared_ptr<const GameData> data) {
  engine.addScene(kSplashScene, "splash", [data](Scene& s, std::string& e) { return data->buildSplash(s, e); });
  engine.addScene(kGameScene, "game", [data](Scene& s, std::string& e) { return data->buildGameToPlay(s, e); });
}

int GameData::layoutCount() const {
  int n = 0;
  for (const auto& l : files_->levels)
    if (l) ++n;
  return n;
}

}  // namespace crowdrun
