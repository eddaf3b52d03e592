// run report: what a headless run writes at its end — the levels played, the events, the log,
// the store and where the crowd stands
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace crowdrun {

class CampaignTracker;
class EventLog;
class PreferenceStore;
class RunTrace;
class Scene;

// A level as the game holds it once its level start has run.
struct LevelRecord {
  int level = 0;
  std::uint64_t frame = 0;
  nlohmann::ordered_json values;
};

// Reads the running game's level values (GameManager's and the arena's) at `frame`.
LevelRecord captureLevel(std::uint64_t frame);

// Everything the report is made of, gathered by the run.
struct ReportParts {
  std::uint64_t seed = 0;
  std::int64_t frames = 0;  // frames run
  double gameTime = 0.0;    // the game's clock at the end
  const std::vector<LevelRecord>* levels = nullptr;
  const CampaignTracker* campaign = nullptr;  // null: not a campaign
  const EventLog* events = nullptr;
  const std::vector<Log::Line>* logLines = nullptr;  // null: no --log
  PreferenceStore* store = nullptr;
  bool saved = true;  // every value reached the disk
  bool quit = false;
  Scene* scene = nullptr;           // the scene at the end, for the crowd's place
  const RunTrace* trace = nullptr;  // null: no --trace
};

// The report as JSON text (two-space indent, a newline at the end).
std::string reportText(const ReportParts& parts);

// Writes the report to `path` ("-" for `out`); false after a one-line message on `err`.
bool writeReport(const std::string& path, const std::string& text, std::ostream& out, std::ostream& err);

}  // namespace crowdrun
