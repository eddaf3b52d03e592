// exploding sphere: a blast at start, one 4 s later at where it is then, gone at 4.1 s
#include "track/spherescript.h"

#include <vector>

#include <gtest/gtest.h>

#include "track_scene.h"

namespace crowdrun {
namespace {

using namespace tracktest;

TEST(Sphere, BlastsAtStartAndFourSecondsLaterThenGoes) {
  CrowdWorld w;
  GameObject* sphere = nullptr;
  int blasts = 0;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    s.registerTemplate(kBlast.name, [&blasts](Scene& sc) -> GameObject& {
      ++blasts;
      return sc.create("blast");
    });
    sphere = &s.create("sphere");
    sphere->setPosition(Vec3{2.0f, 1.0f, 40.0f});
    sphere->addBehaviour<spherescript>().blast = kBlast;
  });
  const ObjectRef sphereRef(sphere);
  auto placed = [&] {
    std::vector<const GameObject*> out;
    for (const auto& o : w.scene().objects())
      if (o->name() == "blast") out.push_back(o.get());
    return out;
  };
  EXPECT_TRUE(placed().empty());
  w.frames(1);  // the layout's first frame: the sphere starts
  const double start = now(w);
  ASSERT_EQ(placed().size(), 1u) << "one blast before its first frame tick";
  EXPECT_EQ(placed()[0]->position(), (Vec3{2.0f, 1.0f, 40.0f}));
  EXPECT_EQ(placed()[0]->rotation(), kIdentity);
  EXPECT_EQ(w.played("explosion"), 0);

  // Moved meanwhile: the second blast goes off where the sphere is at that moment.
  sphere->setPosition(Vec3{-3.0f, 1.0f, 44.0f});
  runUntil(w, start + 3.98);
  EXPECT_EQ(placed().size(), 1u);
  runUntil(w, start + 4.0);
  ASSERT_EQ(placed().size(), 2u);
  EXPECT_EQ(placed()[1]->position(), (Vec3{-3.0f, 1.0f, 44.0f}));
  EXPECT_EQ(w.played("explosion"), 1);
  runUntil(w, start + 4.08);
  EXPECT_TRUE(sphereRef.get());
  runUntil(w, start + 4.1);
  EXPECT_FALSE(sphereRef.get());
  runUntil(w, 10.0);
  EXPECT_EQ(blasts, 2) << "exactly two blasts";
  EXPECT_EQ(w.played("explosion"), 1);
}

// Game time: with the game stopped the second blast waits.
TEST(Sphere, TheSecondBlastWaitsWhileTheGameIsStopped) {
  CrowdWorld w;
  int blasts = 0;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    s.registerTemplate(kBlast.name, [&blasts](Scene& sc) -> GameObject& {
      ++blasts;
      return sc.create("blast");
    });
    s.create("sphere").addBehaviour<spherescript>().blast = kBlast;
  });
  w.frames(1);
  const double start = now(w);
  runUntil(w, start + 2.0);
  w.engine->context().time.timeScale = 0.0f;
  w.frames(300);
  EXPECT_EQ(blasts, 1);
  w.engine->context().time.timeScale = 1.0f;
  runUntil(w, start + 3.98);
  EXPECT_EQ(blasts, 1);
  runUntil(w, start + 4.0);
  EXPECT_EQ(blasts, 2);
}

}  // namespace
}  // namespace crowdrun
