// headless run: drives the engine frame by frame and writes the run's report
#include "sim/sim_run.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/engine.h"
#include "platform/store.h"
#include "session/recording_header.h"
#include "session/run_session.h"
#include "session/text_escape.h"
#include "sim/autopilot.h"
#include "sim/campaign.h"
#include "sim/run_report.h"
#include "sim/run_trace.h"
#include "sim/shopper.h"

namespace crowdrun {

// Settles the options, opens the session, runs the frame loop, then saves and reports. Options are
// checked before the session opens, so a bad one leaves the store untouched. Values taken from a
// recording's header are merged before those checks and must pass them as well.
int runSim(const SimOptions& given, std::ostream& out, std::ostream& err) {
  SimOptions o = given;
  if (!o.input.empty()) {
    RecordingHeader header;
    std::string error;
    // An unreadable header in an existing file is refused here. A folder or a missing path passes
    // through with no header and is left to session.open, which gets the same path.
    if (std::error_code ec; !std::filesystem::is_directory(o.input, ec) &&
                            !RecordingHeader::load(o.input, header, error) && std::filesystem::exists(o.input, ec)) {
      err << "crowdrun sim: " << error << "\n";
      return 2;
    }
    if (header.present) {
      // Level, seed and ads have valid defaults, so separate flags tell whether they were given;
      // for the folders and the store an empty text says so.
      if (!o.levelGiven) o.level = header.level;
      if (!o.seedGiven) o.seed = header.seed;
      if (!o.adsGiven) o.ads = header.ads;
      if (o.dataDir.empty()) o.dataDir = header.dataDir;
      if (o.levelsDir.empty()) o.levelsDir = header.levelsDir;
      if (o.store.empty()) o.store = ":memory:";
      // The header's values go in front and the caller's own after them, so that the caller's come
      // last for a key named in both.
      std::vector<StoreSetting> sets = header.store;
      sets.insert(sets.end(), o.sets.begin(), o.sets.end());
      o.sets = std::move(sets);
    }
  }
  if (o.frames > kMaxSimFrames) {
    err << "crowdrun sim: --frames must be from 0 to " << kMaxSimFrames << ", got " << o.frames << "\n";
    return 2;
  }
  // NaN compares false with everything, so the range test alone would let it through to the
  // rounding below.
  if (std::isnan(o.seconds) || o.seconds > kMaxSimSeconds) {
    err << "crowdrun sim: --seconds must be a number from 0 to " << kMaxSimSeconds << ", got " << o.seconds << "\n";
    return 2;
  }
  std::int64_t frames = o.frames;
  // Negative frames mean "not given". 2.5 seconds become 150 frames; with no seconds either, a
  // campaign gets 648000 frames and a plain run 600.
  if (frames < 0)
    frames = o.seconds >= 0.0 ? static_cast<std::int64_t>(std::llround(o.seconds * 60.0))
                              : (o.campaign ? kCampaignFrames : 600);
  if (o.campaign && !o.autopilot) {
    err << "crowdrun sim: --campaign needs --autopilot (someone has to press the buttons)\n";
    return 2;
  }
  // 0 passes and means no trace; the upper bound matches the longest run.
  if (o.traceEvery < 0 || o.traceEvery > kMaxSimFrames) {
    err << "crowdrun sim: --trace must be from 1 to " << kMaxSimFrames << ", got " << o.traceEvery << "\n";
    return 2;
  }
  if (o.levelsPlayed < 0) {
    err << "crowdrun sim: --levels-played must be 0 or more, got " << o.levelsPlayed << "\n";
    return 2;
  }
  if (!o.input.empty() && o.autopilot) {
    err << "crowdrun sim: --input and --autopilot cannot be used together\n";
    return 2;
  }
  AutopilotSkill skill;
  if (!parseAutopilotSkill(o.skill, skill)) {
    err << "crowdrun sim: --skill must be careful or casual, got '" << printable(o.skill) << "'\n";
    return 2;
  }
  std::string error;
  // Tested before the run, so a bad path is reported at once and not after hours of simulated
  // play.
  if (!o.report.empty() && o.report != "-" && !checkOutputPath("--report", o.report, error)) {
    err << "crowdrun sim: " << error << "\n";
    return 2;
  }
  RunSession session;
  const SessionOptions options{o.level, o.levelGiven, o.seed, o.store, o.dataDir, o.levelsDir, o.sets, o.ads, o.input};
  if (!session.open(options, error)) {
    err << "crowdrun sim: " << error << "\n";
    return 2;
  }
  for (const std::string& notice : session.start().storeOpening.notices) err << "crowdrun sim: " << notice << "\n";
  // The log keeps only its recent lines; the report asked for with --log gets every one.
  std::vector<Log::Line> logLines;
  // This sink and the level hook below are set before session.begin, so lines logged and levels
  // made ready during the start are recorded too.
  if (o.log) session.log().setSink([&logLines](const Log::Line& l) { logLines.push_back(l); });
  std::vector<LevelRecord> levels;
  session.onLevelReady = [&levels](std::uint64_t frame) { levels.push_back(captureLevel(frame)); };
  if (!session.begin({}, o.campaign, error)) {
    err << "crowdrun sim: " << error << "\n";
    return 2;
  }
  PreferenceStore& store = session.store();
  EventLog& events = session.events();

  Engine& engine = session.engine();
  TouchTracker touches;
  // The pilot takes the run's own seed, so one number sets both the game and its player.
  std::unique_ptr<Autopilot> pilot = o.autopilot ? std::make_unique<Autopilot>(skill, o.seed) : nullptr;
  Shopper shopper;
  if (pilot && o.shop) pilot->setShopper(&shopper);
  std::unique_ptr<CampaignTracker> campaign =
      o.campaign ? std::make_unique<CampaignTracker>(o.levelsPlayed, &err) : nullptr;
  std::unique_ptr<RunTrace> trace = o.traceEvery > 0 ? std::make_unique<RunTrace>(o.traceEvery) : nullptr;
  std::int64_t ran = 0;
  // Scripted input is applied first, then the pilot looks at the scene as the last frame left it
  // and queues its presses, then the frame consumes both. Trace and campaign look afterwards, at
  // the finished frame.
  for (; ran < frames; ++ran) {
    for (const InputEvent& e : session.scriptInput()) session.apply(e, touches);
    if (pilot) pilot->decide(*engine.scene(), engine.context(), touches, session.queuedPresses());
    // A failed frame ends the run with status 2 and no report.
    if (!session.frame(touches)) {
      err << "crowdrun sim: " << engine.lastError() << "\n";
      return 2;
    }
    if (trace) trace->afterFrame(*engine.scene(), engine.time().frameCount, engine.time().time);
    if (session.recordingDevice().quitRequested ||
        (campaign && campaign->afterFrame(events, store, engine.time().frameCount))) {
      // break skips the loop's own increment, so the frame just run is counted here: a quit in the
      // first frame reports 1 frame, not 0.
      ++ran;
      break;
    }
  }
  // Reached by time limit, quit and campaign end alike, so the tracker can close its account in
  // each case.
  if (campaign) campaign->finish(store, engine.time().frameCount);

  // One more try for whatever could not be saved; what is still only in memory is not saved, and
  // the run says so in the report and its exit status.
  const bool saved = store.retryUnsaved();
  if (!saved) {
    const std::vector<std::string> unsaved = store.unsavedKeys();
    err << "crowdrun sim: " << unsaved.size() << " value(s) not saved: " << store.lastError() << "\n";
  }
  const int status = saved ? 0 : kSimStatusUnsaved;
  if (o.report.empty()) return status;
  // The parts mostly point at locals of this function; reportText turns them into text before any
  // of these go out of scope.
  ReportParts parts;
  parts.seed = o.seed;
  parts.frames = ran;
  parts.gameTime = engine.time().time;
  parts.levels = &levels;
  parts.campaign = campaign.get();
  parts.events = &events;
  parts.logLines = o.log ? &logLines : nullptr;
  parts.store = &store;
  parts.saved = saved;
  parts.quit = session.recordingDevice().quitRequested;
  parts.scene = engine.scene();
  parts.trace = trace.get();
  // A report that cannot be written gives 2 even when values are unsaved, so it hides
  // kSimStatusUnsaved.
  if (!writeReport(o.report, reportText(parts), out, err)) return 2;
  return status;
}

}  // namespace crowdrun
