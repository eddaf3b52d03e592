// balance: a table of every level — the battle's numbers, the crowd it takes to win by the
// race's rules, what the track offers and takes, and how the built-in player fares
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace crowdrun {

// The arena's race: one crowd member falls every `playerpower` seconds from the battle's start,
// one enemy every `opponetpower` seconds (a boss lasts `opponetpower` seconds); once the crowd
// is down to its last member, every enemy step that starts after that waits 9999 seconds.
struct RaceOutcome {
  bool won = false;
  bool tie = false;    // both sides run out within a frame of each other: the frames decide
  int crowdLost = 0;   // members knocked out by the end
  double seconds = 0;  // from the first contact to the end
};
RaceOutcome battleRace(int crowd, float playerpower, int enemies, float opponetpower);
// The smallest crowd that wins for sure (no tie), or -1 when none does.
int smallestWinningCrowd(float playerpower, int enemies, float opponetpower);

// What a typical player has bought by a level: every coin of the levels before it (the wins'
// coins, a cannon wave's 10 runners at 20, the track's coins at 20) spent on weapon and shield
// upgrades as soon as it can, the cheaper first, each adding 0.02 seconds to the crowd's interval.
struct Upgrades {
  int bought = 0;
  float bonus = 0.0f;  // added to playerpower
  int coinsLeft = 0;   // what is left in hand after shopping
};

struct BalanceOptions {
  std::string dataDir, levelsDir;  // empty: the game's own
  int runs = 0;                    // casual runs per level, seeds 1..runs (0: none)
  int workers = 0;                 // parallel processes (0: one per core)
  bool csv = false;
  std::string png;  // a chart of the difficulty curve
};

struct LevelBalance {
  int level = 0;
  std::string kind;
  int enemies = 0;
  float opponetpower = 0, playerpower = 0;
  int minCrowd = -1;
  Upgrades upgrades;
  float playerpowerUpgraded = 0;
  int minCrowdUpgraded = -1;
  int recruits = 0;
  std::string hazards;  // "barrier 3, chaser 1"
  int hazardCount = 0;
  int coinsOnTrack = 0;
  // The careful built-in player, seed 1.
  std::string outcome;
  int crowd = -1, lost = 0;
  // The casual one, seeds 1..runs.
  int runs = 0, wins = 0;
  int lostCasual = 0;  // members the casual runs lost on the track, all together
  int crowdMin = -1, crowdMedian = -1, crowdMax = -1;
};

// Works out the table (running the levels in child processes). False with a reason.
bool balanceTable(const BalanceOptions& options, std::vector<LevelBalance>& out, std::string& error,
                  std::ostream* progress);

// `crowdrun balance`: prints the table (or CSV) on `out`, progress on `err`. 0, or 2 on failure.
int runBalance(const BalanceOptions& options, std::ostream& out, std::ostream& err);

}  // namespace crowdrun
