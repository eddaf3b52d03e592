// campaign: level after level in one run, as the panels' buttons lead; one entry per level played
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace crowdrun {

class EventLog;
class PreferenceStore;

// One level as it was played: from the game scene's load to the next load (or the run's end).
struct CampaignLevel {
  int level = 0;
  std::string kind;
  std::string outcome = "unfinished";  // "won", "lost" or "unfinished"
  int crowdAtArena = -1;               // members on the first entry into the arena; -1: never entered
  int membersLost = 0;                 // crowd members knocked out on the track
  int cashBefore = 0, cashAfter = 0;   // "cash" at the load and at the end
  std::uint64_t firstFrame = 0, lastFrame = 0;
};

// Watches a run's events frame by frame and cuts it into levels. It only reads: the run itself
// goes on through the buttons the player presses (next level after a win, retry after a loss).
class CampaignTracker {
 public:
  // levelsPlayed: stop once this many levels have been decided and left (0: no limit).
  // progress: where a line per level goes when it is left (may be null).
  CampaignTracker(int levelsPlayed, std::ostream* progress);

  // After each frame. True once the levels asked for have been played; the level just loaded
  // after the last of them is not counted and is left out of levels().
  bool afterFrame(const EventLog& events, const PreferenceStore& store, std::uint64_t frame);
  // At the run's end: closes the level still running (as "unfinished" when undecided).
  void finish(const PreferenceStore& store, std::uint64_t frame);

  const std::vector<CampaignLevel>& levels() const { return levels_; }
  int decided() const { return decided_; }

  static std::string progressLine(const CampaignLevel& l);

 private:
  void close(const PreferenceStore& store, std::uint64_t frame);

  int levelsPlayed_;
  std::ostream* progress_;
  std::vector<CampaignLevel> levels_;
  bool open_ = false;
  bool done_ = false;
  int decided_ = 0;
  std::size_t seen_ = 0;  // events already read
};

}  // namespace crowdrun
