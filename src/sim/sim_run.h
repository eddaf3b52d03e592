// headless run: the game's frame loop at a fixed 60 frames per second, no window, a JSON report
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/services.h"
#include "session/run_session.h"

namespace crowdrun {

struct SimOptions {
  int level = 0;             // 0: start at the splash scene with whatever the store holds
  std::int64_t frames = -1;  // how long to run; -1 with seconds < 0 means 600 frames
  double seconds = -1.0;
  std::uint64_t seed = 1;
  std::string store;         // empty: the player's own store
  std::string dataDir;       // empty: the game's data folder
  std::string levelsDir;     // empty: <dataDir>/levels
  std::string report = "-";  // "-" for standard output, empty for none
  bool log = false;
  std::int64_t traceEvery = 0;     // > 0: the report's "trace" samples the crowd every this many frames
  std::string input;               // an input script to play (see input_script.h)
  bool autopilot = false;          // the built-in player
  bool shop = false;               // ... which spends its coins in the shop at each start menu
  std::string skill = "careful";   // ... and plays this well (see AutopilotSkill)
  AdsMode ads = AdsMode::Watched;  // how the simulated advertising service behaves
  std::vector<StoreSetting> sets;
  // Level after level from the stored one (or --level) on, as the panels' buttons lead, with a
  // progress line per level on `err` and a "campaign" entry per level in the report; the run
  // ends once `levelsPlayed` levels have been decided (0: no limit) or at the time limit.
  bool campaign = false;
  int levelsPlayed = 0;
  // Given on the command line: these win over what a recording's header says (see below); a level
  // given is 1 or more.
  bool levelGiven = false, seedGiven = false, adsGiven = false;
};

inline constexpr double kSimFrameSeconds = RunSession::kFrameSeconds;
// The longest run asked for: 100 million frames, about 463 hours of game time.
inline constexpr std::int64_t kMaxSimFrames = 100'000'000;
inline constexpr double kMaxSimSeconds = static_cast<double>(kMaxSimFrames) / 60.0;
// A campaign with no --frames or --seconds stops after three hours of game time.
inline constexpr std::int64_t kCampaignFrames = 3 * 3600 * 60;

// The exit status of a run that went through while some store values never reached the disk.
inline constexpr int kSimStatusUnsaved = 3;

// An input script recorded by `crowdrun play --record` starts from what its header says: the
// level, the seed, the adverts' mode and data folders unless given here, and the store's values
// at the start of the session written into the store before `sets` — a throwaway store unless
// `store` names one, so a replay leaves the player's own alone.
//
// Runs the game headless. Returns the process exit status: 0 when the run went through, 2 for a
// bad option, file or store (after a one-line message on `err`), kSimStatusUnsaved when the run
// went through but the store could not save everything (the report's "storeProblem" lists the
// keys and the error).
int runSim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace crowdrun
