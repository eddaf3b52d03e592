// cannon-level runner: its run down the lane, the 20 coins a ball pays for it, and the cannon
// that takes it for nothing
#include "crowd/run.h"

#include <string>

#include <gtest/gtest.h>

#include "crowd/cannon_level.h"

namespace crowdrun {
namespace {

using cannontest::CannonWorld;
using cannontest::kBall;
using cannontest::kRunner;
using cannontest::makeVolume;

Quat heading(float yDegrees) { return quatFromEuler(Vec3{0.0f, yDegrees, 0.0f}); }

TEST(Run, HalfAUnitPerFrameAlongItsOwnForwardWhateverTheFrameTime) {
  CannonWorld w;
  w.load();
  GameObject& straight = w.scene().instantiate(kRunner, Vec3{1090.0f, 1.0f, 0.0f}, kIdentity);
  GameObject& turned = w.scene().instantiate(kRunner, Vec3{1080.0f, 1.0f, 0.0f}, heading(90.0f));
  w.frames();
  const Animator& a = *straight.get<Animator>();
  EXPECT_TRUE(a.getBool(anim::Grounded));
  EXPECT_EQ(a.getFloat(anim::MoveSpeed), 2.0f);
  w.frames(10, 0.01);
  w.frames(10, 0.05);
  EXPECT_NEAR(glm::distance(straight.position(), Vec3{1090.0f, 1.0f, 10.5f}), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(turned.position(), Vec3{1090.5f, 1.0f, 0.0f}), 0.0f, 1e-4f);
}

// A runner heading for a ball (or anything tagged) that stands in its way along +z.
struct Lane {
  CannonWorld w;
  GameObject* runner = nullptr;

  explicit Lane(int cash) {
    w.load();
    w.store().setInt(keys::Cash, cash);
    runner = &w.scene().instantiate(kRunner, Vec3{1090.0f, 1.0f, 0.0f}, kIdentity);
  }
  // A still ball `ahead` units up the lane.
  GameObject& ballAhead(float ahead) { return w.scene().instantiate(kBall, Vec3{1090.0f, 1.0f, ahead}, kIdentity); }
  // Frames until the runner is gone, or -1 if it is still there after `limit` frames.
  int framesUntilGone(int limit = 100) {
    ObjectRef self = runner;
    for (int frame = 1; frame <= limit; ++frame) {
      w.frames();
      if (!self) return frame;
    }
    return -1;
  }
};

TEST(Run, AShotRunnerPaysTwentyAtOnceShowsItsEffectsAndGoes) {
  Lane lane(130);
  CannonWorld& w = lane.w;
  lane.ballAhead(6.0f);
  ObjectRef self = lane.runner;
  Vec3 hitAt{0.0f}, pointAt{0.0f};
  for (int frame = 0; frame < 40 && self; ++frame) {
    hitAt = self->position();
    pointAt = self->findChild("hitpoint")->position();
    w.frames();
  }
  // Gone within the frame of the hit, and paid in that same frame.
  EXPECT_FALSE(self);
  EXPECT_EQ(w.store().getInt(keys::Cash), 150);
  const auto shot = w.events.ofKind("runner shot");
  ASSERT_EQ(shot.size(), 1u);
  EXPECT_EQ(shot[0].value("cash"), 150);
  EXPECT_EQ(shot[0].frame, w.time().frameCount);
  const auto hits = w.named("hit");
  const auto splashes = w.named("splash");
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_EQ(splashes.size(), 1u);
  // The effect where its hit point was, turned half round; the splash where it stood, unturned.
  EXPECT_LT(glm::distance(hits[0]->position(), pointAt), 0.51f);
  EXPECT_NEAR(hits[0]->position().y, 2.2f, 1e-4f);
  EXPECT_GT(std::fabs(glm::dot(hits[0]->rotation(), heading(180.0f))), 0.99999f);
  EXPECT_LT(glm::distance(splashes[0]->position(), hitAt), 0.51f);
  EXPECT_GT(std::fabs(glm::dot(splashes[0]->rotation(), kIdentity)), 0.99999f);
  EXPECT_EQ(w.played("enemydeath"), 1);
}

TEST(Run, TwoBallsInOneStepPayForTheRunnerOnce) {
  Lane lane(0);
  // Side by side across the runner's path, clear of each other: both touch it in one step.
  lane.w.scene().instantiate(kBall, Vec3{1089.45f, 1.0f, 4.0f}, kIdentity);
  lane.w.scene().instantiate(kBall, Vec3{1090.55f, 1.0f, 4.0f}, kIdentity);
  EXPECT_GT(lane.framesUntilGone(), 0);
  EXPECT_EQ(lane.w.store().getInt(keys::Cash), 20);
  EXPECT_EQ(lane.w.named("hit").size(), 1u);
  EXPECT_EQ(lane.w.played("enemydeath"), 1);
}

TEST(Run, ReachingTheCannonPaysNothing) {
  Lane lane(75);
  CannonWorld& w = lane.w;
  // The cannon's volume, 2 units deep along the lane: a 0.5-unit stride cannot step over it.
  makeVolume(w.scene(), tags::Cannon, Vec3{1090.0f, 1.0f, 20.0f}, Vec3{20.0f, 2.0f, 1.0f}, true);
  const int gone = lane.framesUntilGone();
  EXPECT_GT(gone, 30);  // it ran there first
  EXPECT_LT(gone, 45);
  EXPECT_EQ(w.store().getInt(keys::Cash), 75);
  EXPECT_TRUE(w.named("hit").empty());
  EXPECT_TRUE(w.named("splash").empty());
  EXPECT_EQ(w.played("enemydeath"), 0);
  EXPECT_TRUE(w.events.ofKind("runner shot").empty());
}

TEST(Run, OtherVolumesLetItRunOn) {
  Lane lane(10);
  CannonWorld& w = lane.w;
  for (std::string_view tag : {tags::Companion, tags::Ground, tags::Enemy})
    makeVolume(w.scene(), tag, Vec3{1090.0f, 1.0f, 10.0f}, Vec3{3.0f, 2.0f, 1.0f}, true);
  EXPECT_EQ(lane.framesUntilGone(60), -1);
  EXPECT_GT(lane.runner->position().z, 29.0f);
  EXPECT_EQ(w.store().getInt(keys::Cash), 10);
}

}  // namespace
}  // namespace crowdrun
