// `crowdrun play`: the game in a window with the player's own store, or a fixed number of frames
// ending in a screenshot
#include "desktop/play_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "desktop/bench_crowd.h"
#include "desktop/desktop_app.h"
#include "desktop/desktop_device.h"
#include "desktop/desktop_share.h"
#include "desktop/frame_pacer.h"
#include "desktop/input_recorder.h"
#include "desktop/pointer_router.h"
#include "desktop/sdl_audio.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "session/recording_header.h"
#include "session/run_session.h"

namespace crowdrun {

namespace {

// Frame, update and draw times over some frames: the mean and the worst, in milliseconds.
struct FrameStats {
  int frames = 0;
  double frame = 0.0, update = 0.0, draw = 0.0;
  double worstFrame = 0.0, worstUpdate = 0.0, worstDraw = 0.0;

  void add(double frameMs, const FrameTimes& t) {
    ++frames;
    frame += frameMs;
    update += t.update;
    draw += t.draw;
    worstFrame = std::max(worstFrame, frameMs);
    worstUpdate = std::max(worstUpdate, t.update);
    worstDraw = std::max(worstDraw, t.draw);
  }
  std::string line(const char* over) const {
    char buf[200];
    const double n = frames;
    std::snprintf(buf, sizeof buf,
                  "stats (%s, %d frames): frame %.2f ms (worst %.2f), update %.2f ms (worst %.2f), draw %.2f ms "
                  "(worst %.2f)",
                  over, frames, frame / n, worstFrame, update / n, worstUpdate, draw / n, worstDraw);
    return buf;
  }
};

}  // namespace

namespace {

// The panel of a store that cannot be opened, until the player has a store to play on. False when
// they quit there or the frames of the run ran out (the picture then shows the panel).
bool settleStore(DesktopApp& app, const PlayOptions& o, RunStart& start, std::int64_t& ran, RgbImage& picture) {
  const std::string path = o.store.empty() ? defaultStorePath() : o.store;
  FramePacer pacer;
  while (!start.store) {
    if (app.quitRequested() || (o.frames >= 0 && ran >= o.frames)) return false;
    const bool last = !o.screenshot.empty() && ran + 1 == o.frames;
    const StoreNotice::Choice choice = app.askAboutStore(start.storeOpening, last ? &picture : nullptr);
    ++ran;
    switch (choice) {
      case StoreNotice::Choice::NewStore:
      case StoreNotice::Choice::TryAgain: {
        StoreOpening again;
        start.store = openSqliteStore(path, again);
        // Starting again after the damaged file was set aside needs no word about it.
        if (start.store && choice == StoreNotice::Choice::NewStore) again.notices.clear();
        start.storeOpening = std::move(again);
        break;
      }
      case StoreNotice::Choice::WithoutSaving: start.store = makeMemoryStore(); break;
      case StoreNotice::Choice::Quit: return false;
      case StoreNotice::Choice::None: break;
    }
    if (o.screenshot.empty()) pacer.wait();
  }
  return true;
}

}  // namespace

int runPlay(const PlayOptions& o, std::ostream& err, PlayOutcome* outcome) {
  auto fail = [&err](const std::string& why) {
    err << "crowdrun play: " << why << "\n";
    return 2;
  };
  std::string error;
  if (!checkLevelOption(o.level, o.levelGiven, error)) return fail(error);
  const bool shooting = !o.screenshot.empty();
  if (shooting && o.frames < 1) return fail("--screenshot needs --frames of 1 or more");

  // Find out now, not after the session, that the picture or the recording has nowhere to go.
  if (shooting && !checkOutputPath("--screenshot", o.screenshot, error)) return fail(error);
  if (!o.record.empty() && !checkOutputPath("--record", o.record, error)) return fail(error);
  // The window outlives the session: its engine's objects use the window's services to the end.
  std::unique_ptr<DesktopApp> app;
  RunSession session;
  // A store that cannot be opened is for the player to settle in the window; the rest stops here.
  if (!session.open({o.level, o.levelGiven, o.seed, o.store, o.dataDir, o.levelsDir, o.sets, o.ads, o.input}, error) &&
      !(session.start().data && session.storeMissing()))
    return fail(error);
  RunStart& start = session.start();

  // A screenshot run is a fixed picture of the screen at full size, as fast as it can be drawn;
  // a person's game fits the desktop and keeps to 60 frames per second.
  DesktopConfig config;
  config.fitToDisplay = !shooting;
  config.vsync = !shooting;
  config.multisampleInSoftware = shooting;
  config.multisample = o.multisample;
  // A picture is of the game itself: no scene coming up from black, no pause for a window that
  // never had the focus.
  config.fadeFrames = shooting ? 0 : config.fadeFrames;
  config.pauseOnFocusLoss = !shooting;
  std::string warning;
  app = DesktopApp::open(config, error, warning);
  if (!app) return fail(error);
  if (!warning.empty()) err << "crowdrun play: " << warning << "\n";
  std::int64_t ran = 0;
  RgbImage picture;
  if (session.storeMissing()) {
    err << "crowdrun play: " << start.storeOpening.error << "\n";
    if (!settleStore(*app, o, start, ran, picture)) {
      if (shooting && ran == o.frames && !Screenshot::writePng(picture, o.screenshot, error)) return fail(error);
      return 0;
    }
    session.prepareStore();
  }
  for (const std::string& notice : start.storeOpening.notices) err << "crowdrun play: " << notice << "\n";
  PreferenceStore& store = session.store();

  std::unique_ptr<InputRecorder> recorder;
  if (!o.record.empty()) {
    recorder = std::make_unique<InputRecorder>();
    recorder->note(
        "recorded by crowdrun play; replay with: crowdrun sim --input FILE (it starts from the level, seed, "
        "adverts and store values below, on a throwaway store unless given --store)");
    // What the session starts from, once the chosen level and the --set values are in the store.
    RecordingHeader header;
    header.level = o.level;
    header.seed = o.seed;
    header.ads = o.ads;
    header.dataDir = o.dataDir;
    header.levelsDir = o.levelsDir;
    std::vector<std::string> skipped;
    header.takeStore(store, &skipped);
    for (const std::string& key : skipped)
      err << "crowdrun play: the store value '" << key << "' is left out of the recording (its key is no word)\n";
    recorder->setPreamble(header.toText());
    app->setRecorder(recorder.get());
  }

  session.events().setKeep(1024);  // no report to write: recent events only, however long the game runs
  if (!session.begin({&app->input(), &app->device(), &app->share(), &app->audio()}, false, error)) return fail(error);
  Engine& engine = session.engine();
  // On screen a video plays until it is watched or closed; a screenshot run finishes adverts at
  // once, as the headless run does, so both go the same way with the same input.
  session.ads().autoFinish = shooting;
  app->setAdverts(&session.ads());
  app->setStore(&store, start.storeOpening.notices);
  if (o.crowd > 0 && !BenchCrowd::fill(*engine.scene(), o.crowd, error)) return fail(error);

  // The script's input goes where the player's goes: into the recording too.
  auto scripted = [&](std::uint64_t frame, TouchTracker& touches, Scene&) {
    for (InputEvent e : session.scriptInput()) session.apply(recorder ? recorder->record(frame, e) : e, touches);
    session.pressQueued();
  };
  FramePacer pacer;
  FrameStats second, whole;
  auto clock = std::chrono::steady_clock::now();
  for (; (o.frames < 0 || ran < o.frames) && !app->quitRequested(); ++ran) {
    const bool last = shooting && ran + 1 == o.frames;
    if (!app->step(engine, scripted, last ? &picture : nullptr)) {
      if (!engine.scene()) return fail(engine.lastError());
      break;
    }
    session.afterFrame();
    if (!shooting) pacer.wait();
    if (o.stats) {
      const auto now = std::chrono::steady_clock::now();
      const double frameMs = std::chrono::duration<double, std::milli>(now - clock).count();
      clock = now;
      second.add(frameMs, app->times());
      whole.add(frameMs, app->times());
      if (second.frames == 60) {
        err << second.line("last second") << "\n";
        second = {};
      }
    }
  }
  if (o.stats && whole.frames > 0) err << whole.line("whole run") << "\n";
  if (recorder && !recorder->save(o.record, error)) return fail(error);
  if (shooting && !Screenshot::writePng(picture, o.screenshot, error)) return fail(error);
  if (outcome) {
    outcome->events.assign(session.events().events().begin(), session.events().events().end());
    outcome->store = store.entries();
  }
  return 0;
}

}  // namespace crowdrun
