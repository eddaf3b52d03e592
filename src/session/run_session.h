// run session: one run of the game between a front end (the window, the headless run) and the
// scenes — its options checked once, the store, the services and the engine, input applied
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/time.h"
#include "session/input_script.h"
#include "session/run_start.h"

namespace crowdrun {

struct SessionOptions {
  int level = 0;            // 0: start at the splash scene with whatever the store holds
  bool levelGiven = false;  // --level was given: 0 is then no level either
  std::uint64_t seed = 1;
  std::string store;      // empty: the player's own store
  std::string dataDir;    // empty: the game's data folder
  std::string levelsDir;  // empty: <dataDir>/levels
  std::vector<StoreSetting> sets;
  AdsMode ads = AdsMode::Watched;  // how the simulated advertising service behaves
  std::string input;               // an input script to play (see input_script.h)
};

// The --level check every command makes: 1 to the last level, or 0 (the splash scene) when the
// option was left out. False with a one-line reason naming the option.
bool checkLevelOption(int level, bool given, std::string& error);

// What a front end brings of its own; the session's recording services stand in for what it leaves
// null (a headless run brings nothing).
struct FrontEndServices {
  Input* input = nullptr;
  Device* device = nullptr;
  ShareBridge* share = nullptr;
  AudioOut* audio = nullptr;
};

// While one lives, the run's events go under the number of the frame that comes next: input given
// between two frames is part of the frame it is applied to, and is reported with it.
class ComingFrameEvents {
 public:
  explicit ComingFrameEvents(Engine& engine);
  ~ComingFrameEvents();
  ComingFrameEvents(const ComingFrameEvents&) = delete;
  ComingFrameEvents& operator=(const ComingFrameEvents&) = delete;

 private:
  EventLog* events_;
  const Time* before_ = nullptr;
  Time coming_;
};

// Applies a touch, the back key or a switch flip between two frames, as either front end gives
// them (a flip's "switch" event goes under the coming frame). Presses by name are RunSession's.
void applyInput(const InputEvent& event, TouchTracker& touches, Engine& engine);

class RunSession {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  RunSession();
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Checks the options, reads the input script, loads the data and opens the store with the
  // settings and the chosen level written into it. False with a one-line reason when any of it
  // cannot be had; when only the store failed, storeMissing() says so and the front end may
  // settle it (through start()) and call prepareStore().
  bool open(const SessionOptions& options, std::string& error);
  bool storeMissing() const { return !start_.store; }
  RunStart& start() { return start_; }
  void prepareStore();  // the settings and the chosen level into the store the front end settled on

  // The services (the front end's where it has them) and the engine, then the first scene: the
  // game scene when a level was chosen or `gameScene`, else the splash. False with the reason.
  bool begin(const FrontEndServices& front, bool gameScene, std::string& error);

  PreferenceStore& store() { return *start_.store; }
  Engine& engine() { return *engine_; }
  EventLog& events() { return events_; }  // what the run's report is made of
  Log& log() { return log_; }
  SimulatedAdvertising& ads() { return *ads_; }
  RecordingDevice& recordingDevice() { return device_; }
  // The number the coming frame will have, counting from 1.
  std::uint64_t comingFrame() const;

  // Called with the frame count once a game scene's values can be read: after its first frame
  // has run its starts.
  std::function<void(std::uint64_t frame)> onLevelReady;

  // The script's events for the coming frame, in order (a lift without a position where the finger
  // last was); each still to be applied.
  std::vector<InputEvent> scriptInput();
  // Applies one event for the coming frame: a press queued for pressQueued(), the rest through
  // applyInput.
  void apply(const InputEvent& event, TouchTracker& touches);
  std::vector<std::string>& queuedPresses() { return presses_; }
  // Presses the queued buttons in order; one that finds nothing is a "press failed" event.
  void pressQueued();

  // The headless frame: the queued presses, `touches` into the input, the engine's frame of 1/60 s.
  // False when there is no scene left to run (engine().lastError() says why).
  bool frame(TouchTracker& touches);
  // After a frame the front end ran itself: sees whether a level's values can be read now.
  void afterFrame();

 private:
  RunSetup setup() const;  // what the options say of data, store and level

  SessionOptions options_;
  RunStart start_;
  InputScript script_;
  std::unique_ptr<ScriptPlayer> player_;
  Input input_;
  Random random_;
  Log log_;
  EventLog events_;
  RecordingDevice device_;
  RecordingShare share_;
  SilentAudio audio_;
  std::unique_ptr<SimulatedAdvertising> ads_;
  Services services_;
  std::unique_ptr<Engine> engine_;
  std::vector<std::string> presses_;
  bool capturePending_ = false;
  std::uint64_t loadedAt_ = 0;
};

}  // namespace crowdrun
