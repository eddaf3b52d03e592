// a crowd member's reactions: joining a running crowd on the run, the fight pose on enemy contact
#include "crowd/comaaaa.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crowd/asissstans.h"
#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using crowdtest::CrowdWorld;

// An idle character this far ahead of the crowd is touched by a member 0.8 units short of it:
// inside its trigger, clear of the new member's body.
constexpr float kIdleZ = 20 * SwipeDetector::kRunStep + 0.8f;

GameObject& makeIdle(Scene& s, Vec3 position) {
  GameObject& idle = s.create("idle");
  idle.setPosition(position);
  crowdtest::declareCharacter(idle.add<Animator>());
  crowdtest::floatingBody(idle, true);
  // This radius of 0.6 and a member's 0.35 touch at up to 0.95 apart, while two solid members
  // overlap below 0.7. At a gap of 0.8 the idle character is recruited without the bodies pushing
  // each other, which would spoil the exact positions.
  idle.addCollider(crowdtest::capsule(0.6f, 1.8f), true);
  idle.addBehaviour<asissstans>().assistanGenerate = crowdtest::kRecruit;
  return idle;
}

TEST(Comaaaa, AMemberRecruitedWhileTheCrowdRunsRunsFromItsFirstFrame) {
  CrowdWorld w;
  GameObject* idle = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) { idle = &makeIdle(s, Vec3{0.0f, 0.0f, kIdleZ}); });
  w.fingerDown();
  w.frames();
  w.fingerHeld();
  // Stops in the very frame the idle character is switched off, because the next check reads where
  // the recruit is in that frame. The limit of 40 leaves room beyond the 20 steps the run needs.
  for (int i = 0; i < 40 && idle->activeSelf(); ++i) w.frames();
  ASSERT_EQ(w.crowd().childCount(), 2u);
  const GameObject& recruit = w.member(1);
  EXPECT_TRUE(recruit.behaviour<SwipeDetector>()->move);
  EXPECT_NEAR(recruit.position().z, kIdleZ + SwipeDetector::kRunStep, 1e-4f) << "moved in the frame it joined";
  w.frames();
  // One more frame must add exactly one more step, so the recruit neither pauses nor moves twice.
  EXPECT_NEAR(recruit.position().z, kIdleZ + 2 * SwipeDetector::kRunStep, 1e-4f);
  EXPECT_EQ(animator(recruit).getFloat(anim::MoveSpeed), 1.0f);
}

TEST(Comaaaa, AMemberRecruitedWhileTheCrowdStandsWaitsForTheNextTouch) {
  CrowdWorld w;
  GameObject* idle = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) { idle = &makeIdle(s, Vec3{0.0f, 0.0f, 30.0f}); });
  w.frames();
  // The member is placed by hand, without a touch, so the crowd is standing when the contact
  // happens.
  w.member(0).setPosition(Vec3{0.0f, 0.0f, 30.0f - 0.8f});
  // The extra frames would reveal a recruit that starts running by itself.
  w.frames(5);
  ASSERT_FALSE(idle->activeSelf());
  ASSERT_EQ(w.crowd().childCount(), 2u);
  GameObject& recruit = w.member(1);
  EXPECT_FALSE(recruit.behaviour<SwipeDetector>()->move);
  EXPECT_NEAR(recruit.position().z, 30.0f, 1e-4f);

  w.fingerDown();
  w.frames();
  w.fingerHeld();
  // The touch frame and the held frame together move the recruit by a single step.
  w.frames();
  EXPECT_TRUE(recruit.behaviour<SwipeDetector>()->move);
  EXPECT_NEAR(recruit.position().z, 30.0f + SwipeDetector::kRunStep, 1e-4f);
}

struct Hit {
  std::string name;
  std::string tag;
  bool fights;
  friend void PrintTo(const Hit& c, std::ostream* os) { *os << c.name; }
};

class ComaaaaContact : public ::testing::TestWithParam<Hit> {};

TEST_P(ComaaaaContact, AnEnemysTouchPutsTheMemberInTheFightPoseForGood) {
  const Hit& c = GetParam();
  CrowdWorld w;
  GameObject* other = nullptr;
  // The second member is a bystander 2 units away. The volume reaches 0.3 from its centre, so it
  // cannot touch both.
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) {
    other = &crowdtest::makeVolume(s, c.tag, Vec3{30.0f, 1.0f, 0.0f}, Vec3{0.3f}, true);
  });
  w.frames();
  const Vec3 at = w.member(0).position();
  other->setPosition(at + Vec3{0.0f, 1.0f, 0.0f});
  w.frames();
  const Animator& pose = animator(w.member(0));
  EXPECT_EQ(pose.getBool(anim::Fight), c.fights);
  EXPECT_EQ(pose.getFloat(anim::MoveSpeed), c.fights ? 1.0f : 0.0f);
  // The stop is looked for on the main camera's audio source, which carries the running sound.
  EXPECT_EQ(w.runningSoundStopped(), c.fights);
  EXPECT_FALSE(animator(w.member(1)).getBool(anim::Fight));

  // The contact's end changes nothing.
  other->setPosition(Vec3{30.0f, 1.0f, 0.0f});
  // Two frames apart from the volume: the pose must outlast the contact that caused it.
  w.frames(2);
  EXPECT_EQ(animator(w.member(0)).getBool(anim::Fight), c.fights);
}

// Contact with another crowd member must not start the fight pose, since members run close
// together.
INSTANTIATE_TEST_SUITE_P(Crowd, ComaaaaContact,
                         ::testing::Values(Hit{"Enemy", "enemy", true}, Hit{"CrowdMember", "Companion", false},
                                           Hit{"Scenery", "Untagged", false}),
                         CaseName{});

}  // namespace
}  // namespace crowdrun
