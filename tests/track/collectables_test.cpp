// power-up: every member invincible for half a second per member running in; overlapping runs;
// "MoveSpeed" back to 0 at the end; the pick-up stays
#include "track/collectables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pickup_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using pickuptest::CrowdWorld;

constexpr Vec3 kPowerUpAt{0.0f, 1.0f, 20.0f};

class PowerUp : public ::testing::Test {
 protected:
  void SetUp() override {
    w.load({Vec3{-4.0f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{4.0f, 1.0f, 0.0f}}, [this](Scene& s) {
      auto& p = pickuptest::makePickup<collectables>(s, "powerup", kPowerUpAt);
      p.player = s.findByName("crowd");
      pickup = &p.gameObject();
    });
    w.frames(1);
  }

  std::vector<bool> invincible() const {
    std::vector<bool> out;
    for (GameObject* m : w.crowd().children()) out.push_back(m->behaviour<SwipeDetector>()->invincible);
    return out;
  }
  void running() {
    for (GameObject* m : w.crowd().children()) m->get<Animator>()->setFloat(anim::MoveSpeed, 1.0f);
  }
  std::vector<float> moveSpeeds() const {
    std::vector<float> out;
    for (GameObject* m : w.crowd().children()) out.push_back(animator(*m).getFloat(anim::MoveSpeed));
    return out;
  }

  CrowdWorld w;
  GameObject* pickup = nullptr;
};

TEST_F(PowerUp, HalfASecondForEveryMemberThenStandingAndItStays) {
  running();
  pickuptest::walkInto(w, w.member(1), kPowerUpAt);
  EXPECT_EQ(invincible(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(w.scene().findByName("powerup")) << "the power-up is not used up";

  w.frames(22);  // 0.46 s after the touch
  EXPECT_EQ(invincible(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(moveSpeeds(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  w.frames(4);  // 0.54 s
  EXPECT_EQ(invincible(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(moveSpeeds(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// A second member running in 0.3 s later starts its own run; the first run's end clears every
// member even though the second has 0.3 s to go, and the second's end changes nothing more.
TEST_F(PowerUp, OverlappingRunsTheFirstToEndClearsForAll) {
  pickuptest::walkInto(w, w.member(0), kPowerUpAt - Vec3{0.6f, 0.0f, 0.0f});
  w.frames(14);  // 0.3 s after the first touch
  pickuptest::walkInto(w, w.member(2), kPowerUpAt + Vec3{0.6f, 0.0f, 0.0f});
  EXPECT_EQ(invincible(), (std::vector<bool>{true, true, true}));

  w.frames(11);  // 0.54 s after the first touch
  EXPECT_EQ(invincible(), (std::vector<bool>{false, false, false}));
  running();
  w.frames(8);  // 0.7 s
  EXPECT_EQ(invincible(), (std::vector<bool>{false, false, false}));
  w.frames(6);  // 0.82 s: the second run ends
  EXPECT_EQ(moveSpeeds(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(invincible(), (std::vector<bool>{false, false, false}));
}

// The power-up takes "Companion" only: a shielded crowd does not start a run.
TEST_F(PowerUp, AShieldedMemberPassesThroughWithoutARun) {
  w.arena().shield = true;
  w.frames(1);
  ASSERT_TRUE(w.member(1).compareTag(tags::Shielded));
  pickuptest::walkInto(w, w.member(1), kPowerUpAt);
  EXPECT_EQ(invincible(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(pickup->behaviour<collectables>()->routineRunning("powerup"));
}

}  // namespace
}  // namespace crowdrun
