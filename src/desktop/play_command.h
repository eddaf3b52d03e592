// `crowdrun play`: the game in a window with the player's own store, or a fixed number of frames
// ending in a screenshot
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/store.h"
#include "session/run_start.h"

namespace crowdrun {

struct PlayOptions {
  int level = 0;            // 0: start at the splash scene with whatever the store holds
  bool levelGiven = false;  // --level was given: it is then 1 or more
  std::uint64_t seed = 1;
  std::string store;      // empty: the player's own store
  std::string dataDir;    // empty: the game's data folder
  std::string levelsDir;  // empty: <dataDir>/levels
  std::vector<StoreSetting> sets;
  std::int64_t frames = -1;        // stop after this many frames; -1: play until the window closes
  std::string screenshot;          // after the last frame, save the window here as PNG (needs frames >= 1)
  std::string input;               // an input script to play, as `crowdrun sim --input` does
  std::string record;              // write what the player did here as an input script
  AdsMode ads = AdsMode::Watched;  // how the simulated advertising service behaves
  bool stats = false;              // print the frame, update and draw times every second and at the end
  int multisample = 4;             // samples per pixel for smooth edges; 0 for none
  int crowd = 0;                   // with a level: start it with this many crowd members (for measuring)
};

// How a session ended: its run events (the recent ones) and the store's values.
struct PlayOutcome {
  std::vector<Event> events;
  std::vector<StoreEntry> store;
};

// Runs the game in a window. Returns the process exit status: 0 when it ran, 2 for a bad option,
// data file or store, or a window that cannot be opened (after a one-line message on `err`).
// With `outcome`, what the session ended with goes there.
int runPlay(const PlayOptions& options, std::ostream& err, PlayOutcome* outcome = nullptr);

}  // namespace crowdrun
