// frame cost: a running crowd on a straight track with idle characters, and an arena battle
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/keys.h"
#include "core/tags.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

// The game scene of level 1 with `members` crowd members and a finger held down.
struct Run {
  std::unique_ptr<PreferenceStore> store;
  Input input;
  TouchTracker touches;
  std::unique_ptr<Engine> engine;

  explicit Run(int members) {
    std::string error;
    auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    if (!data) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    store = openSqliteStore(":memory:", error);
    store->setInt(keys::First, 1);
    store->setInt(keys::LevelNo, 1);
    Services s;
    s.store = store.get();
    s.input = &input;
    engine = std::make_unique<Engine>(s);
    GameData::addScenes(*engine, data);
    if (!engine->loadNow(kGameScene)) std::abort();
    Scene& scene = *engine->scene();
    GameObject* crowd = scene.findWithTag(tags::Player);
    const int have = static_cast<int>(crowd->childCount());
    for (int i = have; i < members; ++i) {
      const float x = static_cast<float>(i % 9) - 4.0f;
      const float z = -static_cast<float>(i / 9) * 0.9f;
      scene.instantiate(TemplateRef{"companion"}, crowd->transformPoint(Vec3{x, 1.0f, z + 2.0f}), kIdentity, crowd);
    }
    frame();
    touches.down(0, {360.0f, 400.0f});
    frame();
  }
  void frame() {
    touches.emit(input);
    engine->frame(1.0 / 60.0);
  }
};

void RunningCrowd(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  float x = 360.0f;
  int n = 0;
  for (auto _ : state) {
    // A gentle weave, so the crowd slides as well as runs.
    x += (n++ / 30) % 2 == 0 ? 2.0f : -2.0f;
    run.touches.move(0, {x, 400.0f});
    run.frame();
  }
  state.counters["members"] = static_cast<double>(state.range(0));
}
BENCHMARK(RunningCrowd)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ArenaBattle(benchmark::State& state) {
  Run run(1000);
  platorm* arena = platorm::instance.get();
  arena->noofenemy = 20;
  // Put the crowd on the arena platform; the enemies come and the race starts.
  GameObject* crowd = run.engine->scene()->findWithTag(tags::Player);
  GameObject* platform = run.engine->scene()->findByName("arena");
  crowd->setPosition(platform->position() + Vec3{0.0f, 0.0f, -6.0f});
  for (int i = 0; i < 30; ++i) run.frame();
  for (auto _ : state) run.frame();
}
BENCHMARK(ArenaBattle)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace crowdrun

BENCHMARK_MAIN();
