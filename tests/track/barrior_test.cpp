// barrier: the knock-out with its splash, sound and vibration, and the cause the run records
#include "track/barrior.h"

#include <gtest/gtest.h>

#include "track_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CaseName;
using namespace tracktest;

struct VibrationCase {
  const char* name;
  bool vibration;
  int vibrations;
};

class BarrierVibration : public testing::TestWithParam<VibrationCase> {};

// The switch decides the vibration only: splash, sound and removal come either way.
TEST_P(BarrierVibration, FollowsTheSwitchAndRemovesTheMemberEitherWay) {
  const VibrationCase& c = GetParam();
  CrowdWorld w;
  w.load({Vec3{0.0f}, Vec3{30.0f, 0.0f, 0.0f}}, [](Scene& s) {
    arenaExtras(s);
    makeBarrier(s, Vec3{0.0f, 1.0f, 8.0f});
  });
  w.settings().vibration = c.vibration;
  const ObjectRef runner(&w.member(0));
  w.fingerDown();
  w.frames(1);
  w.fingerHeld();
  for (int i = 0; i < 30 && runner.get(); ++i) w.frames(1);

  EXPECT_FALSE(runner.get());
  EXPECT_EQ(w.device.vibrations, c.vibrations);
  EXPECT_EQ(w.played("enemydeath"), 1);
  ASSERT_EQ(countNamed(w.scene(), "splash2"), 1);
  // The splash stands where the member was, inside the barrier's volume.
  const GameObject* splash = w.scene().findByName("splash2");
  EXPECT_NEAR(splash->position().z, 8.0f, 1.5f);
  EXPECT_EQ(splash->rotation(), kIdentity);
  EXPECT_EQ(w.crowd().childCount(), 1u);
  EXPECT_TRUE(w.scene().findByName("barrier")) << "the barrier stays";
}

INSTANTIATE_TEST_SUITE_P(Barrier, BarrierVibration,
                         testing::Values(VibrationCase{"On", true, 1}, VibrationCase{"Off", false, 0}), CaseName{});

struct CarrierCase {
  const char* name;
  const char* tag;  // of the object carrying the barrier
  const char* cause;
};

class BarrierCarrier : public testing::TestWithParam<CarrierCase> {};

// Anything can carry a barrier; a moving ball with a trigger around it, like a cannonball, too.
// The record names the cause after the carrier's tag.
TEST_P(BarrierCarrier, KnocksOutAMemberItRunsIntoAndNamesTheCause) {
  const CarrierCase& c = GetParam();
  CrowdWorld w;
  GameObject* carrier = nullptr;
  w.load({Vec3{0.0f}, Vec3{30.0f, 0.0f, 0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    carrier = &s.create("carrier");
    carrier->setTag(c.tag);
    carrier->setPosition(Vec3{0.0f, 1.0f, 10.0f});
    carrier->addCollider(ball(0.5f), false);
    carrier->addCollider(ball(0.7f), true);
    crowdtest::floatingBody(*carrier);
    carrier->addBehaviour<barrior>();
  });
  const ObjectRef standing(&w.member(0));
  w.frames(1);
  carrier->rigidBody()->setVelocity(Vec3{0.0f, 0.0f, -20.0f});
  for (int i = 0; i < 60 && standing.get(); ++i) w.frames(1);

  EXPECT_FALSE(standing.get());
  ASSERT_EQ(lost(w).size(), 1u);
  EXPECT_EQ(lost(w)[0].field("cause"), c.cause);
  EXPECT_EQ(lost(w)[0].value("left"), 1);
}

INSTANTIATE_TEST_SUITE_P(Barrier, BarrierCarrier,
                         testing::Values(CarrierCase{"Projectile", "sphare", "projectile"},
                                         CarrierCase{"Blast", "blast", "blast"},
                                         CarrierCase{"Barrier", "Untagged", "barrier"}),
                         CaseName{});

// Two barriers met in the same step: the member is knocked out once.
TEST(Barrier, OverlappingBarriersKnockAMemberOutOnce) {
  CrowdWorld w;
  w.load({Vec3{0.0f}, Vec3{30.0f, 0.0f, 0.0f}}, [](Scene& s) {
    arenaExtras(s);
    makeBarrier(s, Vec3{0.0f, 1.0f, 8.0f});
    makeBarrier(s, Vec3{0.0f, 1.0f, 8.5f});
  });
  const ObjectRef runner(&w.member(0));
  w.fingerDown();
  w.frames(1);
  w.fingerHeld();
  w.frames(30);
  EXPECT_FALSE(runner.get());
  EXPECT_EQ(lost(w).size(), 1u);
  EXPECT_EQ(w.played("enemydeath"), 1);
  EXPECT_EQ(countNamed(w.scene(), "splash2"), 1);
  EXPECT_EQ(w.device.vibrations, 1);
}

// A row abreast runs into a barrier together: each loss of that step reports one fewer left, and
// a loss in a later frame counts again from who is there then (a recruit has joined meanwhile).
TEST(Barrier, EveryLossReportsWhoIsLeftAtThatMoment) {
  CrowdWorld w;
  w.load(
      {Vec3{-1.0f, 0.0f, 0.0f}, Vec3{0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -6.0f}, Vec3{30.0f, 0.0f, 0.0f}},
      [](Scene& s) {
        arenaExtras(s);
        makeBarrier(s, Vec3{0.0f, 1.0f, 8.0f});
      });
  w.fingerDown();
  w.frames(1);
  w.fingerHeld();
  for (int i = 0; i < 30 && lost(w).size() < 3; ++i) w.frames(1);
  std::vector<Event> row = lost(w);
  ASSERT_EQ(row.size(), 3u);
  for (std::size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(row[i].frame, row[0].frame) << "the row goes in one step";
    EXPECT_EQ(row[i].value("left"), static_cast<int>(4 - i)) << i;
  }
  // Before the last runner reaches the barrier, one more member joins far off the track.
  w.scene().instantiate(crowdtest::kRecruit, Vec3{-30.0f, 1.0f, 0.0f}, kIdentity, &w.crowd());
  for (int i = 0; i < 30 && lost(w).size() < 4; ++i) w.frames(1);
  const std::vector<Event> all = lost(w);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_GT(all[3].frame, row[0].frame);
  EXPECT_EQ(all[3].value("left"), 2) << "the far member and the recruit";
  EXPECT_EQ(w.crowd().childCount(), 2u);
}

}  // namespace
}  // namespace crowdrun
