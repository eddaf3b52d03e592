// frame cost: a running crowd on a straight track with idle characters, and an arena battle
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/keys.h"
#include "core/tags.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"
#include "sim/input_script.h"

namespace crowdrun {
namespace {

// Level 1 of the game's own data, started from its menu, with `members` crowd members.
struct Run {
  std::unique_ptr<PreferenceStore> store;
  Input input;
  TouchTracker touches;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;

  Run(int members, bool endlessTrack) {
    std::string error;
    auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    if (!data) fail(error);
    store = openSqliteStore(":memory:", error);
    store->setInt(keys::First, 1);
    store->setInt(keys::LevelNo, 1);
    store->setInt(keys::Hello, 1);
    Services s;
    s.store = store.get();
    s.input = &input;
    engine = std::make_unique<Engine>(s);
    GameData::addScenes(*engine, data);
    if (!engine->loadNow(kGameScene)) fail(engine->lastError());
    scene = engine->scene();
    if (endlessTrack) {
      // A track that does not end, with the level's idle characters standing beside it all the
      // way (out of the crowd's reach, so the crowd keeps its size while they keep looking).
      GameObject* path = scene->findByName("Path");
      path->setLocalScale({10.0f, 0.5f, 200000.0f});
      path->setPosition({0.0f, -0.25f, 99990.0f});
      scene->collidersChanged(*path);
      for (const char* far : {"arena", "finish", "castle", "castle2", "side1", "side2"}) {
        GameObject* o = scene->findByName(far);
        o->setPosition(o->position() + Vec3{0.0f, 0.0f, 300000.0f});
        scene->collidersChanged(*o);
      }
      int i = 0;
      for (GameObject* root = scene->findByName("level01"); GameObject * idle : root->children())
        if (idle->behaviourNamed("asissstans")) {
          idle->setPosition({i % 2 ? 20.0f : -20.0f, 1.0f, 12.0f + 40.0f * static_cast<float>(i)});
          ++i;
        }
    }
    GameObject* crowd = scene->findWithTag(tags::Player);
    for (int i = static_cast<int>(crowd->childCount()); i < members; ++i) {
      const float x = static_cast<float>(i % 9) - 4.0f;
      const float z = -static_cast<float>(i / 9) * 0.9f;
      scene->instantiate(TemplateRef{"companion"}, Vec3{x, 1.0f, z + 2.0f}, kIdentity, crowd);
    }
    frame();
    std::string why;
    if (!pressButton(*scene, "startbtn", why)) fail(why);
    for (int f = 0; f < 150; ++f) frame();  // the opening camera move
    touches.down(0, {360.0f, 400.0f});
    frame();
  }
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "frame_bench: %s\n", why.c_str());
    std::exit(1);
  }
  void frame() {
    touches.emit(input);
    engine->frame(1.0 / 60.0);
  }
  int crowdSize() const { return static_cast<int>(scene->findWithTag(tags::Player)->childCount()); }
};

void RunningCrowd(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)), true);
  float x = 360.0f;
  int n = 0;
  for (auto _ : state) {
    // A gentle weave, so the crowd slides as well as runs.
    x += (n++ / 30) % 2 == 0 ? 2.0f : -2.0f;
    run.touches.move(0, {x, 400.0f});
    run.frame();
  }
  state.counters["members"] = run.crowdSize();
  state.counters["front_z"] = run.scene->findWithTag(tags::Player)->child(0)->position().z;
  state.counters["us/member"] = benchmark::Counter(static_cast<double>(state.iterations()) * run.crowdSize(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RunningCrowd)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ArenaBattle(benchmark::State& state) {
  Run run(1000, false);
  platorm::instance->noofenemy = 20;
  // Run until the enemies have met the crowd and the race is on.
  int guard = 0;
  while (platorm::instance->attack == 0 && ++guard < 2000) run.frame();
  if (platorm::instance->attack == 0) Run::fail("the battle never started");
  const int before = run.crowdSize();
  for (auto _ : state) run.frame();
  state.counters["members"] = before;
  state.counters["enemies"] = platorm::instance->noofenemy;
}
// 200 frames: a little over three seconds of a battle that lasts ten.
BENCHMARK(ArenaBattle)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace crowdrun

BENCHMARK_MAIN();
