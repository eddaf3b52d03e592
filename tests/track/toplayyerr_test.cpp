// chasing runner: the chase through its sensing volume, one member per chaser, going down with it
#include "track/toplayyerr.h"

#include <cmath>

#include <gtest/gtest.h>

#include "track_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using namespace tracktest;

// Both members of a pair touch it in the same step: the first contact is the only one. Its
// box and capsule go off at once; a further solid collider a layout may give it stays on and
// still reports the second member, and the spent chaser ignores that too.
class ChaserPair : public testing::TestWithParam<bool> {};

TEST_P(ChaserPair, TouchingTwoMembersInOneStepTakesOne) {
  const bool extraSolid = GetParam();
  CrowdWorld w;
  GameObject* chaser = nullptr;
  // Members 0 and 1 stand either side of the chaser's box; member 2 is far away.
  w.load({Vec3{-0.6f, 0.0f, 0.0f}, Vec3{0.6f, 0.0f, 0.0f}, Vec3{30.0f, 0.0f, 0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    chaser = &makeChaser(s, Vec3{0.0f, 0.0f, 0.6f}, 0.5f);
    chaser->colliders()[0].shape.halfExtents = Vec3{1.5f, 0.9f, 0.5f};
    if (extraSolid) chaser->addCollider(ball(1.0f), false);
  });
  const ObjectRef chaserRef(chaser);
  GameObject* a = &w.member(0);
  GameObject* b = &w.member(1);
  w.frames(1);

  ASSERT_EQ(lost(w).size(), 1u);
  EXPECT_EQ(lost(w)[0].value("left"), 2);
  EXPECT_EQ(w.crowd().childCount(), 2u);
  const bool aTaken = a->parent() == nullptr;
  GameObject* taken = aTaken ? a : b;
  GameObject* spared = aTaken ? b : a;
  EXPECT_EQ(spared->parent(), &w.crowd());
  EXPECT_EQ(w.played("enemydeath"), 1);
  EXPECT_EQ(countNamed(w.scene(), "splash"), 1);
  EXPECT_EQ(countNamed(w.scene(), "splash2"), 1);
  EXPECT_TRUE(animator(*taken).getBool(anim::Knocked));
  EXPECT_FALSE(animator(*spared).getBool(anim::Knocked));
  EXPECT_TRUE(animator(*chaser).getBool(anim::Knocked));
  // Spent: solid colliders off, body kinematic.
  EXPECT_FALSE(chaser->colliders()[0].enabled);
  EXPECT_FALSE(chaser->colliders()[1].enabled);
  EXPECT_TRUE(chaser->rigidBody()->kinematic());

  // Both go 0.3 s later; the spared member stays in the crowd.
  const ObjectRef takenRef(taken);
  runUntil(w, 0.28);
  EXPECT_TRUE(takenRef.get());
  EXPECT_TRUE(chaserRef.get());
  runUntil(w, 0.36);
  EXPECT_FALSE(takenRef.get());
  EXPECT_FALSE(chaserRef.get());
  EXPECT_EQ(spared->parent(), &w.crowd());
  EXPECT_EQ(lost(w).size(), 1u);
  EXPECT_EQ(w.played("enemydeath"), 1);
}

INSTANTIATE_TEST_SUITE_P(Chaser, ChaserPair, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "WithAFurtherSolidCollider" : "BoxAndCapsule");
});

// In range it turns to the member and steps 0.1 along its new heading, once per member per step.
TEST(Chaser, StepsTowardsEachMemberInItsSensingVolume) {
  for (int members : {1, 2}) {
    SCOPED_TRACE(std::to_string(members) + " in range");
    CrowdWorld w;
    GameObject* chaser = nullptr;
    std::vector<Vec3> spots{Vec3{0.0f}};
    if (members == 2) spots.push_back(Vec3{-0.8f, 0.0f, 0.0f});
    spots.push_back(Vec3{60.0f, 0.0f, 0.0f});  // out of range
    w.load(spots, [&](Scene& s) {
      arenaExtras(s);
      chaser = &makeChaser(s, Vec3{6.0f, 0.0f, 8.0f}, 12.0f);
    });
    w.frames(1);  // the sensing volume's first report is an enter
    EXPECT_FALSE(animator(*chaser).getFloat(anim::MoveSpeed) > 0.0f);
    const Vec3 before = chaser->position();
    w.frames(5);
    const Vec3 moved = chaser->position() - before;
    EXPECT_NEAR(glm::length(moved), 0.1f * 5 * static_cast<float>(members), 0.01f);
    // Towards the members: it faces them.
    const Vec3 towards = glm::normalize(w.member(0).position() - chaser->position());
    EXPECT_GT(glm::dot(chaser->forward(), towards), 0.99f);
    EXPECT_FLOAT_EQ(animator(*chaser).getFloat(anim::MoveSpeed), 1.5f);
    EXPECT_TRUE(animator(*chaser).getBool(anim::Grounded));
    EXPECT_TRUE(lost(w).empty());
  }
}

}  // namespace
}  // namespace crowdrun
