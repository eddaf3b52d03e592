// level map: a top-down picture of one level's layout, to scale, with a legend, for the designer
#pragma once

#include <iosfwd>
#include <string>

namespace crowdrun {

struct MapOptions {
  int level = 0;
  std::string png;        // the picture to write
  std::string dataDir;    // empty: the game's data folder
  std::string levelsDir;  // empty: <dataDir>/levels
};

// `crowdrun map --level N --png FILE`: 0 when the picture is written, 2 (after a one-line
// message on `err`) for a bad level, bad data or a file that cannot be written.
int runMap(const MapOptions& options, std::ostream& err);

}  // namespace crowdrun
