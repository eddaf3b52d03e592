// what the shield and the last member mean for each hazard that removes crowd members
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "track_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CaseName;
using namespace tracktest;

enum class Hazard { Barrier, Chaser };

// The hazard stands 8 units ahead of member 0, which runs into it.
void placeHazard(Scene& s, Hazard h) {
  if (h == Hazard::Barrier)
    makeBarrier(s, Vec3{0.0f, 1.0f, 8.0f});
  else
    makeChaser(s, Vec3{0.0f, 0.0f, 8.0f}, 3.0f);
}

struct ShieldCase {
  const char* name;
  Hazard hazard;
  bool shield;
  bool lost;
};

class ShieldAgainstHazards : public testing::TestWithParam<ShieldCase> {};

// The shield re-tags every member "asd": barriers look for "Companion" only, chasers for both.
TEST_P(ShieldAgainstHazards, PassesBarriersButNotChasers) {
  const ShieldCase& c = GetParam();
  CrowdWorld w;
  // Member 1 runs far off to the side and stays, so the crowd never empties.
  w.load({Vec3{0.0f}, Vec3{30.0f, 0.0f, 0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    placeHazard(s, c.hazard);
  });
  w.arena().shield = c.shield;
  GameObject* runner = &w.member(0);
  const ObjectRef runnerRef(runner);
  w.fingerDown();
  w.frames(1);
  ASSERT_EQ(runner->tag(), c.shield ? tags::Shielded : tags::Companion);
  w.fingerHeld();
  w.frames(30);

  EXPECT_EQ(runnerRef.get() == nullptr, c.lost);
  EXPECT_EQ(w.crowd().childCount(), c.lost ? 1u : 2u);
  EXPECT_EQ(w.played("enemydeath"), c.lost ? 1 : 0);
  EXPECT_EQ(countNamed(w.scene(), "splash2"), c.lost ? 1 : 0);
  const auto events = lost(w);
  ASSERT_EQ(events.size(), c.lost ? 1u : 0u);
  if (c.lost) {
    EXPECT_EQ(events[0].field("cause"), c.hazard == Hazard::Barrier ? "barrier" : "chaser");
    EXPECT_EQ(events[0].value("left"), 1);
  }
  if (!c.lost) {
    EXPECT_GT(runner->position().z, 12.0f) << "ran on through";
  }
}

INSTANTIATE_TEST_SUITE_P(Hazards, ShieldAgainstHazards,
                         testing::Values(ShieldCase{"BarrierTakesAnUnshieldedMember", Hazard::Barrier, false, true},
                                         ShieldCase{"BarrierLetsAShieldedMemberPass", Hazard::Barrier, true, false},
                                         ShieldCase{"ChaserTakesAnUnshieldedMember", Hazard::Chaser, false, true},
                                         ShieldCase{"ChaserTakesAShieldedMemberToo", Hazard::Chaser, true, true}),
                         CaseName{});

struct LastCase {
  const char* name;
  Hazard hazard;
  bool losePanel;
};

class LastMember : public testing::TestWithParam<LastCase> {};

// Only a chaser checks for an empty crowd: it shows the lose panel and stops the game.
TEST_P(LastMember, OnlyAChaserEndsTheRun) {
  const LastCase& c = GetParam();
  CrowdWorld w;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    placeHazard(s, c.hazard);
  });
  w.fingerDown();
  w.frames(1);
  w.fingerHeld();
  for (int i = 0; i < 30 && lost(w).empty(); ++i) w.frames(1);
  ASSERT_EQ(lost(w).size(), 1u);
  EXPECT_EQ(lost(w)[0].value("left"), 0);
  w.frames(30);

  EXPECT_EQ(w.arena().lose->activeSelf(), c.losePanel);
  EXPECT_EQ(timeScale(w), c.losePanel ? 0.0f : 1.0f);
  EXPECT_EQ(w.engine->context().events().ofKind("level lost").size(), c.losePanel ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Hazards, LastMember,
                         testing::Values(LastCase{"Barrier", Hazard::Barrier, false},
                                         LastCase{"Chaser", Hazard::Chaser, true}),
                         CaseName{});

}  // namespace
}  // namespace crowdrun
