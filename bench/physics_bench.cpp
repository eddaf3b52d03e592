// physics step cost on its own: a crowd of capsules run along a track past gates and sensing volumes
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/physics.h"

namespace crowdrun {
namespace {

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

BodyDesc made(ShapeKind kind, BodyKind body, bool trigger) {
  BodyDesc d;
  d.shape.kind = kind;
  d.kind = body;
  d.trigger = trigger;
  return d;
}

// The game's crowd as the physics world sees it: members are upright dynamic capsules that never
// turn, set to their place every step (rows of nine, 1 apart across and 0.9 along), on a long
// ground box, with gates across the track every 40 units and twenty sensing volumes (enemies)
// coming the other way.
struct Crowd {
  PhysicsWorld world;
  std::vector<BodyId> members;
  std::vector<glm::vec3> at;
  std::vector<BodyId> enemies;
  std::vector<glm::vec3> enemyAt;
  int steps = 0;

  Crowd(int n, bool fastPath) : world(PhysicsOptions{fastPath}) {
    const float back = static_cast<float>(n / 9 + 1) * 0.9f + 10.0f;
    BodyDesc ground = made(ShapeKind::Box, BodyKind::Static, false);
    ground.shape.halfExtents = {8.0f, 0.25f, 100000.0f};
    world.add(ground, {0.0f, -0.25f, 100000.0f - back});
    BodyDesc gate = made(ShapeKind::Box, BodyKind::Static, true);
    gate.shape.halfExtents = {2.0f, 1.5f, 0.5f};
    for (float z = -back; z < 2000.0f; z += 40.0f) world.add(gate, {z / 40.0f - std::floor(z / 80.0f) * 4.0f, 1.0f, z});
    BodyDesc member = made(ShapeKind::Capsule, BodyKind::Dynamic, false);
    member.shape.radius = 0.35f;
    member.shape.height = 2.0f;
    member.freezeRotation = true;
    for (int i = 0; i < n; ++i) {
      at.push_back({static_cast<float>(i % 9) - 4.0f, 1.0f, 2.0f - static_cast<float>(i / 9) * 0.9f});
      members.push_back(world.add(member, at.back()));
    }
    BodyDesc enemy = made(ShapeKind::Box, BodyKind::Kinematic, true);
    enemy.shape.halfExtents = {0.6f, 1.0f, 2.6f};
    enemy.gravity = false;
    for (int i = 0; i < 20; ++i) {
      enemyAt.push_back({static_cast<float>(i % 5) * 1.5f - 3.0f, 1.0f, 300.0f + 3.0f * static_cast<float>(i)});
      enemies.push_back(world.add(enemy, enemyAt.back()));
    }
  }

  void step() {
    // Forward 0.3 a step with a gentle weave, as the steering moves the crowd.
    const float dx = (steps / 30) % 2 == 0 ? 0.03f : -0.03f;
    for (std::size_t i = 0; i < members.size(); ++i) {
      at[i] += glm::vec3(dx, 0.0f, 0.3f);
      world.setTransform(members[i], at[i], kIdentity);
    }
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      enemyAt[i].z -= 0.1f;
      world.setTransform(enemies[i], enemyAt[i], kIdentity);
    }
    world.step(0.02f);
    ++steps;
  }
};

void crowdSteps(benchmark::State& state, bool fastPath) {
  Crowd crowd(static_cast<int>(state.range(0)), fastPath);
  crowd.step();
  std::size_t reports = 0;
  for (auto _ : state) {
    crowd.step();
    reports += crowd.world.events().size();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["reports/step"] = static_cast<double>(reports) / iterations;
  state.counters["solved"] = static_cast<double>(crowd.world.solvedBodyCount());
  state.counters["per member"] = benchmark::Counter(iterations * static_cast<double>(crowd.members.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PhysicsCrowd(benchmark::State& state) { crowdSteps(state, true); }
void PhysicsCrowdBullet(benchmark::State& state) { crowdSteps(state, false); }
BENCHMARK(PhysicsCrowd)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(PhysicsCrowdBullet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crowdrun

BENCHMARK_MAIN();
