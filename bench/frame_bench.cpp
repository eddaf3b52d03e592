// frame cost: a running crowd on a straight track with idle characters, an arena battle, a
// game-scene load and an autopilot campaign
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>

#include "core/keys.h"
#include "core/levels.h"
#include "core/tags.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "session/input_script.h"
#include "sim/autopilot.h"
#include "support/counted_heap.h"
#include "support/running_track.h"

namespace crowdrun {
namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "frame_bench: %s\n", why.c_str());
  std::exit(1);
}

std::shared_ptr<const GameData> gameData() {
  static std::shared_ptr<const GameData> data = [] {
    std::string error;
    auto d = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    if (!d) fail(error);
    return d;
  }();
  return data;
}

// Level 1 of the game's own data, started from its menu, with `members` crowd members.
std::unique_ptr<RunningLevel> startLevel(int members, bool endlessTrack) {
  auto level = std::make_unique<RunningLevel>();
  std::string error;
  if (!level->start(gameData(), members, endlessTrack, error)) fail(error);
  return level;
}

// Every measured frame is one of the same 240 (four seconds of running over the same stretch of
// track, past the same barriers), so that sizes compare frame for frame and runs repeat what they
// measure: when the benchmark wants more frames than that, the run starts again from the top.
constexpr int kRunningFrames = 240;

void runningCrowd(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  std::unique_ptr<RunningLevel> run;
  auto begin = [&] {
    run.reset();  // one game at a time: the game's shared instances are claimed by one scene
    run = startLevel(members, true);
    // The first running frames do once-only work (every member starts its running sound): not
    // what a frame of a running crowd costs, so they go before the measured ones.
    for (int f = 0; f < 10; ++f) {
      run->weaveFinger();
      run->frame();
    }
  };
  begin();
  std::uint64_t allocations = 0, quietAllocations = 0;
  std::int64_t quietFrames = 0, lost = 0, memberFrames = 0;
  bool first = true;
  while (state.KeepRunningBatch(kRunningFrames)) {
    if (!std::exchange(first, false)) {
      state.PauseTiming();
      begin();
      state.ResumeTiming();
    }
    for (int f = 0; f < kRunningFrames; ++f) {
      run->weaveFinger();
      const int sizeBefore = run->crowdSize();
      memberFrames += sizeBefore;
      const std::uint64_t before = heapAllocations();
      run->frame();
      const std::uint64_t made = heapAllocations() - before;
      allocations += made;
      // A frame in which no member was knocked out (barriers still stand on the track).
      if (const int sizeAfter = run->crowdSize(); sizeAfter >= sizeBefore) {
        quietAllocations += made;
        ++quietFrames;
      } else {
        lost += sizeBefore - sizeAfter;
      }
    }
  }
  GameObject* crowd = run->scene->findWithTag(tags::Player);
  int onTrack = 0;  // members standing on the track (not fallen off it, not in the air)
  for (GameObject* m : crowd->children())
    if (std::abs(m->position().y - 1.0f) < 0.05f) ++onTrack;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["members"] = run->crowdSize();
  state.counters["on_track"] = onTrack;
  state.counters["front_z"] = crowd->child(0)->position().z;
  state.counters["allocs/frame"] = static_cast<double>(allocations) / iterations;
  // Allocations of the frames without a knock-out, and members knocked out per frame.
  state.counters["allocs/quiet"] =
      quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0.0;
  state.counters["lost/frame"] = static_cast<double>(lost) / iterations;
  state.counters["solved"] = static_cast<double>(run->scene->physics().solvedBodyCount());
  // Per member and frame, over the members each measured frame began with.
  state.counters["us/member"] =
      benchmark::Counter(static_cast<double>(memberFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void RunningCrowd(benchmark::State& state) {
  setenv("CROWDRUN_PHYSICS", "fast", 1);
  runningCrowd(state);
}
// The same with every body in the full rigid-body solver, for the ratio.
void RunningCrowdBullet(benchmark::State& state) {
  setenv("CROWDRUN_PHYSICS", "plain", 1);
  runningCrowd(state);
  unsetenv("CROWDRUN_PHYSICS");
}
BENCHMARK(RunningCrowd)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK(RunningCrowdBullet)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void ArenaBattle(benchmark::State& state) {
  const std::unique_ptr<RunningLevel> run = startLevel(1000, false);
  platorm::instance->noofenemy = 20;
  // Run until the enemies have met the crowd and the race is on.
  int guard = 0;
  while (platorm::instance->attack == 0 && ++guard < 2000) run->frame();
  if (platorm::instance->attack == 0) fail("the battle never started");
  const int before = run->crowdSize();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t at = heapAllocations();
    run->frame();
    allocations += heapAllocations() - at;
  }
  state.counters["members"] = before;
  state.counters["enemies"] = platorm::instance->noofenemy;
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
// 200 frames: a little over three seconds of a battle that lasts ten.
BENCHMARK(ArenaBattle)->Unit(benchmark::kMillisecond)->Iterations(200);

// Loading the game scene of level 1 (what a level start, a retry and a next level cost).
void GameSceneLoad(benchmark::State& state) {
  std::string error;
  auto store = openSqliteStore(":memory:", error);
  store->setInt(keys::First, 1);
  store->setInt(keys::LevelNo, 1);
  store->setInt(keys::Hello, 1);
  Services s;
  s.store = store.get();
  Engine engine(s);
  GameData::addScenes(engine, gameData());
  for (auto _ : state)
    if (!engine.loadNow(kGameScene)) fail(engine.lastError());
}
BENCHMARK(GameSceneLoad)->Unit(benchmark::kMillisecond);

// The autopilot plays the levels one after another from level 1 until it has finished all of
// them (the campaign wraps back to level 1), the way `crowdrun sim --autopilot` plays.
void Campaign(benchmark::State& state) {
  double levels = 0.0, cpu = 0.0, gameSeconds = 0.0;
  for (auto _ : state) {
    std::string error;
    auto store = openSqliteStore(":memory:", error);
    store->setInt(keys::LevelNo, 1);
    Input input;
    Services s;
    s.store = store.get();
    s.input = &input;
    Engine engine(s);
    GameData::addScenes(engine, gameData());
    int loadsOfLevel = 0;
    bool wrapped = false;
    engine.onSceneLoaded = [&](Scene& scene, EventFields&) {
      if (scene.index() != kGameScene) return;
      GameManager* gm = GameManager::instance.get();
      const int level = gm ? gm->levelNo : 0;
      if (level == 1 && loadsOfLevel > 0) wrapped = true;
      ++loadsOfLevel;
    };
    const double start = cpuSeconds();
    if (!engine.loadNow(kGameScene)) fail(engine.lastError());
    TouchTracker touches;
    Autopilot pilot;
    std::int64_t frames = 0;
    const std::int64_t limit = 60LL * 60 * 60;  // an hour of game time
    while (!wrapped && frames < limit) {
      std::vector<std::string> presses;
      pilot.decide(*engine.scene(), engine.context(), touches, presses);
      for (const std::string& p : presses) {
        std::string why;
        pressButton(*engine.scene(), p, why);
      }
      touches.emit(input);
      engine.frame(1.0 / 60.0);
      ++frames;
    }
    cpu += cpuSeconds() - start;
    if (!wrapped) fail("the autopilot did not finish the campaign in an hour of game time");
    levels += kLevelCount;
    gameSeconds += static_cast<double>(frames) / 60.0;
  }
  state.counters["levels"] = kLevelCount;
  state.counters["levels/cpu_s"] = levels / cpu;
  state.counters["x_real_time"] = gameSeconds / cpu;
}
BENCHMARK(Campaign)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace crowdrun

BENCHMARK_MAIN();
