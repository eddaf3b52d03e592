// run start: data, store and settings for a run, and the presses and switches of input events
#include "session/run_start.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "core/keys.h"
#include "menus/setting.h"
#include "platform/context.h"
#include "platform/log.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/input_script.h"
#include "session/text_escape.h"

namespace crowdrun {

// Turns a run's options into a loaded start, and carries out the presses and switch flips asked
// for during it. Parsed settings and the chosen level reach the store last in startRun, once the
// data has loaded and the store is open, so a failure before that writes no settings. Failures
// come back as false with a message in `error`. Parsing splits at the first '=', so a value may
// hold more of them, and `out` can be partly filled when it fails.
bool parseStoreSetting(const std::string& text, StoreSetting& out, std::string& error) {
  const auto eq = text.find('=');
  // An '=' at the start is refused here because isPrintableAsciiWord accepts an empty key.
  if (eq == std::string::npos || eq == 0) {
    error = "--set expects KEY=VALUE, got '" + printable(text) + "'";
    return false;
  }
  out.key = text.substr(0, eq);
  // Keys are names: a control byte, a newline or a byte outside ASCII is a mistake.
  if (!isPrintableAsciiWord(out.key)) {
    error = "--set: the key '" + printable(out.key) + "' must be printable ASCII without spaces";
    return false;
  }
  const std::string value = text.substr(eq + 1);
  const char* b = value.data();
  const char* e = b + value.size();
  // The spelling picks the type: "2" is an integer, while "2.0" and "2e0" are floats.
  if (value.find_first_of(".eE") != std::string::npos) {
    float f = 0.0f;
    auto [p, ec] = std::from_chars(b, e, f);
    if (ec != std::errc() || p != e || !std::isfinite(f)) {
      error = "--set " + out.key + ": '" + printable(value) + "' is not a number";
      return false;
    }
    out.isFloat = true;
    out.floatValue = f;
  } else {
    std::int32_t i = 0;
    auto [p, ec] = std::from_chars(b, e, i);
    // from_chars reports overflow instead of wrapping, so 2147483648 is refused; `p != e` refuses
    // trailing text such as "12x".
    if (ec != std::errc() || p != e || value.empty()) {
      error = "--set " + out.key + ": '" + printable(value) + "' is not a 32-bit integer";
      return false;
    }
    out.intValue = i;
  }
  return true;
}

bool checkOutputPath(const std::string& option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  // The error_code overloads do not throw; a query that fails counts as "no".
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = option + ": '" + path + "' is a folder, not a file";
    return false;
  }
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    error = option + ": the folder of '" + path + "' is not there";
    return false;
  }
  const bool exists = fs::exists(path, ec);
  // A new file needs write and search permission on its folder, an existing one only write
  // permission on itself. For a missing "out/run.txt" the check is on "out", for a bare "run.txt"
  // on ".".
  const std::string where = exists ? path : (folder.empty() ? std::string(".") : folder.string());
  if (::access(where.c_str(), exists ? W_OK : W_OK | X_OK) != 0) {
    error = option + ": '" + path + "' cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool startRun(const RunSetup& setup, RunStart& out, std::string& error) {
  const std::string dataDir = setup.dataDir.empty() ? GameData::defaultDataDir() : setup.dataDir;
  const std::string levelsDir = setup.levelsDir.empty() ? dataDir + "/levels" : setup.levelsDir;
  // A missing layout file is an empty level, but a layouts folder asked for by name must be there.
  if (std::error_code ec; !setup.levelsDir.empty() && !std::filesystem::is_directory(setup.levelsDir, ec)) {
    error = "--levels: '" + setup.levelsDir + "' is not a folder";
    return false;
  }
  // Data loads before the store is opened, so bad data ends the start with the store untouched.
  out.data = GameData::load(dataDir, levelsDir, error);
  if (!out.data) return false;
  out.store = openSqliteStore(setup.store.empty() ? defaultStorePath() : setup.store, out.storeOpening);
  if (!out.store) {
    error = out.storeOpening.error;
    return false;
  }
  prepareStore(setup, *out.store);
  return true;
}

void prepareStore(const RunSetup& setup, PreferenceStore& store) {
  for (const auto& s : setup.sets) {
    if (s.isFloat)
      store.setFloat(s.key, s.floatValue);
    else
      store.setInt(s.key, s.intValue);
  }
  // Comes after the `sets` loop so that the chosen level wins over a setting for the same key.
  if (setup.level != 0) {
    // Playing a chosen level: that level is where the next load of the game scene goes.
    store.setInt(keys::LevelNo, setup.level);
    store.setInt(keys::First, 1);
  }
}

// The stored value works as an off flag: 1 is off, any other value is on.
bool switchOn(InputEvent::Kind which, const Context& ctx) {
  const bool sound = which == InputEvent::Kind::Sound;
  return ctx.store().getInt(sound ? keys::Sound : keys::Vib) != 1;
}

void flipSwitch(InputEvent::Kind which, Context& ctx) {
  const bool sound = which == InputEvent::Kind::Sound;
  assert((sound || which == InputEvent::Kind::Vibration) && "flipSwitch: sound or vibration");
  if (setting* s = setting::instance.get()) {
    if (sound)
      s->settingss();
    else
      s->vibra();
  } else {
    // A switch that is on gets 1 stored, which turns it off; for sound, the same `on` pauses the
    // audio.
    const bool on = switchOn(which, ctx);
    ctx.store().setInt(sound ? keys::Sound : keys::Vib, on ? 1 : 0);
    if (sound) ctx.pauseAudio(on);
  }
  // switchOn reads the store again here, so the event carries the state after the flip.
  if (ctx.services.events)
    ctx.events().record("switch", {{"switch", sound ? "sound" : "vibration"}, {"on", switchOn(which, ctx)}});
}

void pressButtons(Scene& scene, const std::vector<std::string>& presses, EventLog& events, Log& log) {
  for (const auto& what : presses) {
    std::string why;
    if (!pressButton(scene, what, why)) {
      events.record("press failed", {{"press", what}, {"reason", why}});
      log.write("press " + what + " failed: " + why);
    }
  }
}

}  // namespace crowdrun
