// game data: reads and validates data/game.json, data/splash.json and the level layouts, and
// turns them into the splash scene (index 0) and the game scene (index 1)
#pragma once

#include <memory>
#include <string>

namespace crowdrun {

class Engine;
class Scene;
struct GameDataFiles;

inline constexpr int kSplashScene = 0;
inline constexpr int kGameScene = 1;

class GameData {
 public:
  // Reads every file; on a bad one returns nullptr with "file: field: reason" in `error`.
  static std::shared_ptr<const GameData> load(const std::string& dataDir, const std::string& levelsDir,
                                              std::string& error);
  static std::string defaultDataDir();

  // Registers both scenes with the engine; the engine's builders keep the data alive.
  static void addScenes(Engine& engine, std::shared_ptr<const GameData> data);
  // Builds one of them into an empty scene (false with a reason when the data cannot be built).
  bool buildSplash(Scene& scene, std::string& error) const;
  bool buildGame(Scene& scene, std::string& error) const;
  int layoutCount() const;  // level layouts present

  ~GameData();
  GameData();

 private:
  std::shared_ptr<const GameDataFiles> files_;
};

}  // namespace crowdrun
