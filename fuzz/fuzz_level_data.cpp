// fuzz target: any bytes as the layout of level 1, with the game's own game.json and splash.json
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/levels.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crowdrun;
  static const std::string game = fuzz::readDataFile("game.json");
  static const std::string splash = fuzz::readDataFile("splash.json");
  GameDataTexts texts;
  texts.game = {"game.json", game};
  texts.splash = {"splash.json", splash};
  texts.levels.resize(kLevelCount);
  texts.levels[0] = DataText{"levels/01.json", std::string(reinterpret_cast<const char*>(data), size)};
  std::string error;
  if (!GameData::fromTexts(texts, error)) fuzz::checkRefusal(error, "levels/01.json");
  return 0;
}
