// game data: reads and validates data/game.json, data/splash.json and the level layouts, and
// turns them into the splash scene (index 0) and the game scene (index 1)
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace crowdrun {

class Engine;
class PreferenceStore;
class Scene;
struct GameDataFiles;

inline constexpr int kSplashScene = 0;
inline constexpr int kGameScene = 1;

// Limits on what a data file may ask for, so that a bad file is refused rather than exhausting
// the stack or the memory: arrays and objects nested in a file, objects nested in one another
// (through children and template copies), and objects made for one scene or one template copy.
inline constexpr std::size_t kMaxDataDepth = 64;
inline constexpr std::size_t kMaxObjectNesting = 32;
inline constexpr std::size_t kMaxSceneObjects = 50000;

// The data files as text, each with the path its messages name.
struct DataText {
  std::string path;
  std::string text;
};
struct GameDataTexts {
  DataText game;
  DataText splash;
  std::vector<std::optional<DataText>> levels;  // index 0 = level 1; missing layouts are empty levels
};

class GameData {
 public:
  // Reads every file; on a bad one returns nullptr with "file: field: reason" in `error`.
  static std::shared_ptr<const GameData> load(const std::string& dataDir, const std::string& levelsDir,
                                              std::string& error);
  static std::shared_ptr<const GameData> fromTexts(const GameDataTexts& texts, std::string& error);
  static std::string defaultDataDir();

  // Registers both scenes with the engine; the engine's builders keep the data alive. The game
  // scene is made by buildGameToPlay.
  static void addScenes(Engine& engine, std::shared_ptr<const GameData> data);
  // Builds one of them into an empty scene (false with a reason when the data cannot be built);
  // the game scene with every level's layout in it.
  bool buildSplash(Scene& scene, std::string& error) const;
  bool buildGame(Scene& scene, std::string& error) const;
  // The game scene as a run loads it: when nothing in the data reaches into a layout from
  // outside it, with the objects of the layout of the level its store leads to and no other
  // (the scene plays the same; a load costs a fraction); else as buildGame.
  bool buildGameToPlay(Scene& scene, std::string& error) const;
  // The level whose layout the game scene shows for this store, or kNoLevel.
  static constexpr int kNoLevel = -1;
  static int levelToShow(const PreferenceStore& store);
  bool layoutsApart() const { return layoutsApart_; }
  int layoutCount() const;  // level layouts present

  ~GameData();
  GameData();

 private:
  std::shared_ptr<const GameDataFiles> files_;
  bool layoutsApart_ = false;
};

}  // namespace crowdrun
