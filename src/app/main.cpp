// the crowdrun command: play, sim and their options
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#ifndef CROWDRUN_HEADLESS
#include "desktop/bench_crowd.h"
#include "desktop/play_command.h"
#endif
#include "platform/services.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/text_escape.h"
#include "sim/balance.h"
#include "sim/level_map.h"
#include "sim/sim_run.h"
#include "sim/store_reset.h"
#include "sim/validate.h"

namespace {

// "--frames: expected a whole number from 0 to 100000000, got '-1'" rather than the library's
// range text with its 300-digit upper bound. The text is read exactly: no 2^70 cut down to fit,
// no "inf", no "1e400".
CLI::Validator wholeNumber(std::uint64_t max) {
  return CLI::Validator(
      [max](std::string& text) -> std::string {
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v > max)
          return "expected a whole number, 0 or more (at most " + std::to_string(max) + "), got '" +
                 crowdrun::printable(text) + "'";
        return {};
      },
      "0 to " + std::to_string(max));
}

CLI::Validator numberUpTo(double max) {
  return CLI::Validator(
      [max](std::string& text) -> std::string {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || !(v >= 0.0) || v > max) {
          std::ostringstream m;
          m.precision(10);
          m << "expected a finite number, 0 or more (at most " << max << "), got '" << crowdrun::printable(text) << "'";
          return m.str();
        }
        return {};
      },
      "NUMBER >= 0");
}

constexpr const char* kAdsHelp =
    "how the simulated adverts behave: watched (videos are watched to the end, the default), closed (videos are "
    "closed before their end), none (no advert of any kind can be had)";

CLI::Validator adsModeCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        crowdrun::AdsMode mode;
        if (crowdrun::parseAdsMode(text, mode)) return {};
        return "expected watched, closed or none, got '" + text + "'";
      },
      "watched|closed|none");
}

// Where the player's own store is, as the store opens it, without making its folder.
std::string playerStorePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/crowdrun/crowdrun.db";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "~") + "/.local/share/crowdrun/crowdrun.db";
}

#ifndef CROWDRUN_HEADLESS
std::string controlsHelp() {
  return "\nControls in the window:\n"
         "  run: hold the left mouse button, a finger on a touch screen, or Space\n"
         "  steer: drag while holding, or the left and right arrow keys (A and D)\n"
         "  gamepad: hold A (or the right shoulder) to run, the left stick or the d-pad steers, Start pauses\n"
         "  Escape (or the window losing focus) pauses: resume, sound, vibration, quit\n"
         "  quit on the pause panel, or a device's back key, is the game's back key\n"
         "  F11 or Alt+Enter: fullscreen\n"
         "\nProgress is stored in " +
         crowdrun::printable(playerStorePath()) +
         "\n  (--store PATH for another file, --store :memory: for none).\n"
         "To start over: crowdrun reset (your progress is moved aside and kept as a backup).\n";
}
#endif

// The --set values as the store takes them; false after a one-line message on a bad one.
bool storeSettings(const char* command, const std::vector<std::string>& texts,
                   std::vector<crowdrun::StoreSetting>& out) {
  for (const auto& text : texts) {
    crowdrun::StoreSetting setting;
    std::string error;
    if (!crowdrun::parseStoreSetting(text, setting, error)) {
      std::cerr << "crowdrun " << command << ": " << error << "\n";
      return false;
    }
    out.push_back(setting);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace crowdrun;
  CLI::App app{"crowdrun: run a crowd down the track"};
#ifdef CROWDRUN_HEADLESS
  app.require_subcommand(1, 1);  // no window to play in: a command is needed
#else
  app.require_subcommand(0, 1);
  app.footer(controlsHelp());
#endif

  SimOptions sim;
  std::vector<std::string> sets;
  auto* simCmd = app.add_subcommand("sim", "run the game headless at 60 frames per second and report what happened");
  auto* levelOpt =
      simCmd->add_option("--level", sim.level, "level to play, 1 to 32 (default: start at the splash screen)");
  auto* framesOpt = simCmd->add_option("--frames", sim.frames, "frames to run")->check(wholeNumber(kMaxSimFrames));
  simCmd->add_option("--seconds", sim.seconds, "game seconds to run (60 frames each)")
      ->check(numberUpTo(kMaxSimSeconds))
      ->excludes(framesOpt);
  auto* seedOpt = simCmd->add_option("--seed", sim.seed, "seed of the random source")
                      ->check(wholeNumber(std::numeric_limits<std::uint64_t>::max()));
  simCmd->add_option("--store", sim.store, "preference store file (':memory:' for none; default: the player's own)");
  simCmd->add_option("--set", sets, "write KEY=VALUE into the store before the run (repeatable)");
  simCmd->add_option("--data", sim.dataDir, "folder of game.json and splash.json");
  simCmd->add_option("--levels", sim.levelsDir, "folder of the level layouts 01.json .. 32.json");
  simCmd->add_option("--report", sim.report, "where the JSON report goes ('-' for standard output)");
  simCmd->add_flag("--log", sim.log, "include the diagnostic log in the report");
  simCmd->add_option("--trace", sim.traceEvery, "every N frames, the camera and each crowd member in the report")
      ->check(CLI::Range(std::int64_t{1}, kMaxSimFrames));
  auto* inputOpt =
      simCmd->add_option("--input", sim.input,
                         "an input script to play (frame-numbered touches and presses); a recording made by "
                         "play --record starts from its level, seed, adverts and store values");
  auto* autopilotOpt =
      simCmd->add_flag("--autopilot", sim.autopilot, "let the built-in player play")->excludes(inputOpt);
  simCmd->add_flag("--shop", sim.shop, "the built-in player spends its coins in the shop at each start menu")
      ->needs(autopilotOpt);
  simCmd->add_option("--skill", sim.skill, "how well the built-in player plays: careful (the default) or casual")
      ->needs(autopilotOpt);
  auto* campaignOpt =
      simCmd->add_flag("--campaign", sim.campaign, "play level after level from the stored one on, as the buttons do")
          ->needs(autopilotOpt);
  simCmd->add_option("--levels-played", sim.levelsPlayed, "with --campaign: stop after this many levels")
      ->check(wholeNumber(1'000'000))
      ->needs(campaignOpt);
  std::string simAds = "watched";
  auto* simAdsOpt = simCmd->add_option("--ads", simAds, kAdsHelp)->check(adsModeCheck());
  bool noAds = false;
  simCmd->add_flag("--no-ads", noAds, "no advert of any kind can be had (the same as --ads none)")->excludes(simAdsOpt);

#ifndef CROWDRUN_HEADLESS
  PlayOptions play;
  std::vector<std::string> playSets;
  auto* playCmd = app.add_subcommand("play", "play the game in a window (the default)");
  playCmd->footer(controlsHelp() +
                  "\nWith --screenshot (and --frames) the frames run as fast as they can be drawn, not at 60 per "
                  "second, and adverts close at once as in sim (a video counts as --ads says).\n");
  auto* playLevelOpt =
      playCmd->add_option("--level", play.level, "level to play, 1 to 32 (default: start at the splash screen)");
  playCmd->add_option("--seed", play.seed, "seed of the random source")
      ->check(wholeNumber(std::numeric_limits<std::uint64_t>::max()));
  playCmd->add_option("--store", play.store, "preference store file (':memory:' for none; default: the player's own)");
  playCmd->add_option("--set", playSets, "write KEY=VALUE into the store before playing (repeatable)");
  playCmd->add_option("--data", play.dataDir, "folder of game.json and splash.json");
  playCmd->add_option("--levels", play.levelsDir, "folder of the level layouts 01.json .. 32.json");
  playCmd->add_option("--frames", play.frames, "stop after this many frames")->check(wholeNumber(kMaxSimFrames));
  playCmd->add_option("--screenshot", play.screenshot, "after the last frame, save the window as this PNG file");
  playCmd->add_option("--input", play.input, "an input script to play (frame-numbered touches and presses)");
  auto* playRecordOpt =
      playCmd->add_option("--record", play.record,
                          "write the session to this file as an input script: what it started from, then what the "
                          "player (and --input) did");
  playCmd->add_flag("--stats", play.stats,
                    "print the frame, update and draw times (mean and worst) every second and for the whole run");
  playCmd
      ->add_option("--crowd", play.crowd,
                   "start the level with this many crowd members, in rows across the track (to measure the "
                   "window's drawing; not a rule of the game, and not recorded)")
      ->check(wholeNumber(crowdrun::BenchCrowd::kMost))
      ->needs(playLevelOpt)
      ->excludes(playRecordOpt);
  std::string playAds = "watched";
  auto* playAdsOpt = playCmd->add_option("--ads", playAds, kAdsHelp)->check(adsModeCheck());
  bool playNoAds = false;
  playCmd->add_flag("--no-ads", playNoAds, "no advert of any kind can be had (the same as --ads none)")
      ->excludes(playAdsOpt);

#else
  auto* playCmd = app.add_subcommand("play", "not in this command: it has no window (use crowdrun play)");
  playCmd->allow_extras();
#endif

  std::string validateDir;
  auto* validateCmd = app.add_subcommand("validate", "check every data file and the rules that keep a level playable");
  validateCmd->add_option("DIR", validateDir,
                          "folder of game.json, splash.json and levels/ (default: the game's data)");

  MapOptions map;
  auto* mapCmd = app.add_subcommand("map", "draw a level's layout from above as a PNG picture");
  mapCmd->add_option("--level", map.level, "level to draw, 1 to 32")->required();
  mapCmd->add_option("--png", map.png, "the picture to write")->required();
  mapCmd->add_option("--data", map.dataDir, "folder of game.json and splash.json");
  mapCmd->add_option("--levels", map.levelsDir, "folder of the level layouts");

  BalanceOptions balance;
  auto* balanceCmd = app.add_subcommand("balance", "a table of every level's difficulty");
  balanceCmd->add_flag("--csv", balance.csv, "CSV instead of the table");
  balanceCmd->add_option("--png", balance.png, "also draw the difficulty curve as this PNG picture");
  balanceCmd->add_option("--runs", balance.runs, "play each level N times (seeds 1 to N) with a casual built-in player")
      ->check(wholeNumber(10000));
  balanceCmd->add_option("--jobs", balance.workers, "processes at once (default: one per core)")
      ->check(wholeNumber(1024));
  balanceCmd->add_option("--data", balance.dataDir, "folder of game.json and splash.json");
  balanceCmd->add_option("--levels", balance.levelsDir, "folder of the level layouts");
  std::string resetStore;
  bool resetYes = false;
  auto* resetCmd = app.add_subcommand("reset", "start over: move your saved progress aside, kept as a backup");
  resetCmd->add_option("--store", resetStore, "the store to reset (default: the player's own)");
  resetCmd->add_flag("--yes,-y", resetYes, "do not ask first");
  resetCmd->footer("\nYour progress is in " + printable(playerStorePath()) +
                   ". It is renamed to <store>.backup (or .backup.1, .backup.2 ...), never deleted; a game "
                   "that has the store open is left alone.\n");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = printable(e.what());
    std::cerr << "crowdrun: " << what << " (see crowdrun --help)\n";
    return 2;
  }

  if (*validateCmd)
    return runValidate(validateDir.empty() ? GameData::defaultDataDir() : validateDir, std::cout, std::cerr);
  if (*mapCmd) return runMap(map, std::cerr);
  if (*balanceCmd) return runBalance(balance, std::cout, std::cerr);
  if (*simCmd) {
    if (!storeSettings("sim", sets, sim.sets)) return 2;
    parseAdsMode(noAds ? "none" : simAds, sim.ads);
    sim.levelGiven = levelOpt->count() > 0;
    sim.seedGiven = seedOpt->count() > 0;
    sim.adsGiven = simAdsOpt->count() > 0 || noAds;
    return runSim(sim, std::cout, std::cerr);
  }
  if (*resetCmd)
    return runReset(resetStore.empty() ? defaultStorePath() : resetStore, resetYes, std::cin, std::cout, std::cerr);
#ifndef CROWDRUN_HEADLESS
  if (*playCmd || app.get_subcommands().empty()) {
    if (!storeSettings("play", playSets, play.sets)) return 2;
    parseAdsMode(playNoAds ? "none" : playAds, play.ads);
    play.levelGiven = playLevelOpt->count() > 0;
    return runPlay(play, std::cerr);
  }
#else
  if (*playCmd) {
    std::cerr << "crowdrun-sim: play needs the window, which this command is built without: use crowdrun play\n";
    return 2;
  }
#endif
  return 0;
}
