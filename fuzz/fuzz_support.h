// fuzz support: the game's own data files read once, for targets that change one of them
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "scenes/game_data.h"

namespace crowdrun::fuzz {

inline std::string readDataFile(const std::string& name) {
  const std::string path = GameData::defaultDataDir() + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz: cannot read %s\n", path.c_str());
    std::abort();
  }
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A refusal must be one line that names the file it is about: "path: field: reason".
inline void checkRefusal(const std::string& error, const std::string& path) {
  if (error.empty() || error.rfind(path + ": ", 0) != 0 || error.find('\n') != std::string::npos) {
    std::fprintf(stderr, "fuzz: refusal without a file or on several lines: %s\n", error.c_str());
    std::abort();
  }
}

}  // namespace crowdrun::fuzz
