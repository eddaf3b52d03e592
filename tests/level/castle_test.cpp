// finish castle: counts the runners tagged "run" that enter it
#include "level/castle.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace crowdrun {
namespace {

ShapeDesc box(Vec3 half) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = half;
  return s;
}

TEST(FinishCastle, CountsOnlyRunners) {
  Engine engine{Services{}};
  engine.addScene(1, "game", [](Scene& s, std::string&) {
    auto& c = s.create("castle");
    c.addCollider(box(Vec3{2.0f}), true);
    c.addBehaviour<castle>();
    return true;
  });
  ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
  Log& log = engine.context().log();
  auto lastLine = [&] { return log.lines().empty() ? std::string() : log.lines().back().text; };
  engine.frame(1.0 / 60);
  EXPECT_EQ(lastLine(), "castle 0");

  // Two runners and a crowd member arrive one after the other and stay inside.
  const char* arrivals[] = {"run", "Companion", "run"};
  int n = 0;
  for (const char* tag : arrivals) {
    auto& o = engine.scene()->create(std::string("visitor ") + std::to_string(n++));
    o.setTag(tag);
    o.addCollider(box(Vec3{0.3f}), false);
    o.addRigidBody().setKinematic(true);
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
  }
  EXPECT_EQ(lastLine(), "castle 2");
}

}  // namespace
}  // namespace crowdrun
