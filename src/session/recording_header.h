// recording header: what a recorded session started from (the level, the seed, the adverts'
// mode, the data folders and every store value), written at the top of its input script
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/store.h"
#include "session/run_start.h"

namespace crowdrun {

// The header is a block of "#:" lines, comments to any reader of input scripts:
//
//   #: crowdrun recording 1
//   #: level 3                 0: the session started at the splash screen
//   #: seed 1
//   #: ads watched
//   #: data /path/to/data      only when the session was given one (the rest of the line)
//   #: levels /path/to/levels
//   #: int levelNo 3           one line per store value at the start of the session
//   #: float speed 0.5
struct RecordingHeader {
  bool present = false;  // the script had a header
  int level = 0;
  std::uint64_t seed = 1;
  AdsMode ads = AdsMode::Watched;
  std::string dataDir, levelsDir;
  std::vector<StoreSetting> store;

  // Every value of the store (keys that are not printable words are left out and named in
  // `skipped`).
  void takeStore(const PreferenceStore& from, std::vector<std::string>* skipped = nullptr);
  std::string toText() const;
  // Reads the header lines of a script's text; a script without them gives present = false.
  // False with "name:line: reason" on a header line that cannot be read.
  static bool parse(const std::string& text, const std::string& name, RecordingHeader& out, std::string& error);
  static bool load(const std::string& path, RecordingHeader& out, std::string& error);
};

}  // namespace crowdrun
