// fuzz target: any bytes as data/game.json, with the game's own splash.json and no layouts
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crowdrun;
  static const std::string splash = fuzz::readDataFile("splash.json");
  GameDataTexts texts;
  texts.game = {"game.json", std::string(reinterpret_cast<const char*>(data), size)};
  texts.splash = {"splash.json", splash};
  std::string error;
  if (!GameData::fromTexts(texts, error)) fuzz::checkRefusal(error, "game.json");
  return 0;
}
