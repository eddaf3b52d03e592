// follow camera: track-only following, picking the next member, the lost run of an emptied crowd
#include "runner/camfolloww.h"

#include <gtest/gtest.h>

#include "core/keys.h"
#include "platform/store.h"
#include "runner/runner_harness.h"

namespace crowdrun {
namespace {

using runnertest::began;
using runnertest::moved;
using runnertest::RunnerScene;

constexpr float kEps = 1e-4f;

// The follow camera on the running camera, following the first member; members stand at
// z 2, 7 and 12 so that each has its own place on the track.
class FollowCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    r.load({.members = 3, .extra = [this](Scene&, RunnerScene& rs) {
              follow = &rs.runCam->addBehaviour<camfolloww>();
              follow->player = rs.members[0];
              for (std::size_t i = 0; i < rs.members.size(); ++i) {
                const Vec3 p = rs.members[i]->position();
                rs.members[i]->setPosition({p.x, p.y, 2.0f + 5.0f * static_cast<float>(i)});
              }
            }});
    offset = r.runCam->position() - r.members[0]->position();
  }

  // Where the camera must be when it follows `m`.
  Vec3 followed(GameObject* m) const { return {offset.x, offset.y, m->position().z + offset.z}; }
  void expectAt(Vec3 expected) const {
    const Vec3 p = r.runCam->position();
    EXPECT_NEAR(p.x, expected.x, kEps);
    EXPECT_NEAR(p.y, expected.y, kEps);
    EXPECT_NEAR(p.z, expected.z, kEps);
  }

  RunnerScene r;
  camfolloww* follow = nullptr;
  Vec3 offset{0.0f};
};

TEST_F(FollowCamera, KeepsItsTrackOffsetToTheFirstMemberAndIgnoresSideways) {
  r.frame();
  expectAt(followed(r.members[0]));
  r.frame({began({300, 300})});
  // The steering pushes this camera every frame; the follow rule has the last word.
  for (int i = 0; i < 10; ++i) r.frame({moved({300.0f + 10.0f * i, 300}, {310.0f + 10.0f * i, 300})});
  EXPECT_NEAR(r.members[0]->position().x, -3.0f + 5.0f, kEps);  // slid 5 units right
  EXPECT_NEAR(r.members[0]->position().z, 2.0f + 10 * 0.85f, kEps);
  expectAt(followed(r.members[0]));
  EXPECT_EQ(r.runCam->eulerAngles(), Vec3(32.0f, 0.0f, 0.0f));
  EXPECT_FALSE(r.lose->activeSelf());
}

TEST_F(FollowCamera, DestroyedMemberHandsOverToTheNewFirstOneOnTheNextFrame) {
  r.frame();
  r.scene().destroy(*r.members[0]);
  r.frame();  // gone at the end of this frame
  GameObject* next = r.members[1];
  r.frame();
  expectAt(followed(next));
  EXPECT_NEAR(r.runCam->position().z - next->position().z, offset.z, kEps);
  EXPECT_TRUE(follow->player == next);
  // And on to the next one.
  r.scene().destroy(*next);
  r.frames(2);
  expectAt(followed(r.members[2]));
}

TEST_F(FollowCamera, DeactivatedMemberIsStillFollowedWhereItStands) {
  r.frame({began({300, 300})});
  r.members[0]->setActive(false);
  r.frames(10);
  EXPECT_NEAR(r.members[0]->position().z, 2.0f, kEps);
  EXPECT_GT(r.members[1]->position().z, 7.0f + 5.0f);
  expectAt(followed(r.members[0]));
  EXPECT_FALSE(r.lose->activeSelf());
}

TEST_F(FollowCamera, EmptiedCrowdLosesTheRunOnTheNextFrame) {
  r.engine.context().store().setInt(keys::LevelNo, 7);
  r.frame({began({300, 300})});
  r.frame();
  for (GameObject* m : r.members) r.scene().destroy(*m);
  r.frame();  // all gone at the end of this frame
  EXPECT_FALSE(r.lose->activeSelf());
  EXPECT_EQ(r.time().timeScale, 1.0f);
  r.frame();
  EXPECT_TRUE(r.lose->activeSelf());
  EXPECT_EQ(r.time().timeScale, 0.0f);
  EXPECT_EQ(r.crowd->childCount(), 0u);
  // Time stays stopped and the camera where it was; the loss is reported once.
  const Vec3 at = r.runCam->position();
  r.frames(5);
  EXPECT_TRUE(r.lose->activeSelf());
  EXPECT_EQ(r.time().timeScale, 0.0f);
  const auto lost = r.engine.context().events().ofKind("level lost");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].value("level"), 7);
  EXPECT_EQ(r.runCam->position(), at);
}

TEST_F(FollowCamera, SwitchedOffUntilTheOpeningMoveEndsThenMeasuresItsOffset) {
  // The game starts it switched off; the opening camera move switches it on.
  follow->setEnabled(false);
  r.frame({began({300, 300})});
  r.frames(10);
  const Vec3 pushed = r.runCam->position();
  EXPECT_GT(pushed.z, -9.0f + 10.0f);  // only the steering moved it
  const Vec3 measured = pushed - r.members[0]->position();
  follow->setEnabled(true);
  r.frame();
  const Vec3 m = r.members[0]->position();
  expectAt({measured.x, measured.y, m.z + measured.z});
}

}  // namespace
}  // namespace crowdrun
