// run start: what a run needs before its first frame — the scene data, the store, the `--set`
// values and the chosen level — and the presses and switch flips input events ask for
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/store.h"

namespace crowdrun {

struct Context;
class EventLog;
class GameData;
class Log;
class Scene;

struct StoreSetting {
  std::string key;
  bool isFloat = false;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
};

// Parses "KEY=VALUE": an integer, or a float when the value has a '.' or an exponent.
bool parseStoreSetting(const std::string& text, StoreSetting& out, std::string& error);

struct RunSetup {
  int level = 0;          // 0: start at the splash scene with whatever the store holds
  std::string store;      // empty: the player's own store
  std::string dataDir;    // empty: the game's data folder
  std::string levelsDir;  // empty: <dataDir>/levels
  std::vector<StoreSetting> sets;
};

struct RunStart {
  std::shared_ptr<const GameData> data;
  std::unique_ptr<PreferenceStore> store;
  // How opening the store went: its problem when `store` is null, notices when it opened.
  StoreOpening storeOpening;
};

// Whether a file can be made or overwritten at `path` (checked before a run, so that a run's
// output does not find out at the end that it has nowhere to go). False with a one-line
// reason naming `option` and the path: a folder, a folder that is not there, no permission.
bool checkOutputPath(const std::string& option, const std::string& path, std::string& error);

// Loads the data, opens the store and writes the settings and the chosen level into it. False
// with a one-line reason (naming the folder, file or store) when any of it cannot be had; when
// only the store failed, `out.data` is loaded and `out.storeOpening` says what went wrong.
bool startRun(const RunSetup& setup, RunStart& out, std::string& error);

// Writes the settings and the chosen level into a store opened for the run.
void prepareStore(const RunSetup& setup, PreferenceStore& store);

// The sound and vibration switches as the window's pause panel flips them, between two frames:
// through the game's settings when the scene has them (their pictures change too), else in the
// store (and, for the sound, the sound's pause) directly, as the settings would at their next start.
// `which` is InputEvent::Kind::Sound or ::Vibration; each flip is a "switch" event.
void flipSwitch(InputEvent::Kind which, Context& ctx);
// Whether the switch is on now (as the store has it).
bool switchOn(InputEvent::Kind which, const Context& ctx);

// Presses each button named in `presses` (see pressButton); one that finds nothing to press is
// recorded as a "press failed" event and a log line, and the run goes on.
void pressButtons(Scene& scene, const std::vector<std::string>& presses, EventLog& events, Log& log);

}  // namespace crowdrun
