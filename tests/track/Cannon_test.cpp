// cannons: the 4-second beat with its fixed ball heading and push, and the touch cannon's one
// ball per press
#include "track/Cannon.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crowd/cannon_level.h"
#include "track/cannonfire.h"

namespace crowdrun {
namespace {

using cannontest::CannonWorld;
using cannontest::kBall;
using cannontest::kBallMass;
using cannontest::kFrame;

// Fires cannons in a simulated world and checks the balls that appear. The cannon tests build
// their scene in the load callback, then step frames and find shots by counting the objects named
// "ball". CannonBeat covers the cannon that fires by the clock, Cannonfire the one fired by
// pointer presses, and the last test makes balls from a template without a cannon to check their
// starting velocity. sameRotation takes the absolute dot product because q and -q are the same
// rotation.
bool sameRotation(Quat a, Quat b) { return std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) < 1e-5f; }

// ---- the beat -------------------------------------------------------------------------------------
struct Heading {
  std::string name;
  Vec3 cannon;  // the cannon's own Euler angles
  Vec3 muzzle;  // the muzzle's, in the world
  friend void PrintTo(const Heading& h, std::ostream* os) { *os << h.name; }
};

class CannonBeat : public testing::TestWithParam<Heading> {};

TEST_P(CannonBeat, ABallEveryFourSecondsHeadedTheSameWayAndPushedAgainstTheMuzzle) {
  const Heading h = GetParam();
  CannonWorld w;
  Cannon* cannon = nullptr;
  GameObject* muzzle = nullptr;
  w.load([&](Scene& s) {
    GameObject& body = s.create("cannon");
    body.setPosition(Vec3{5.0f, 1.0f, 40.0f});
    body.setEulerAngles(h.cannon);
    body.add<LegacyAnimation>().clips = {"zxczxc"};
    muzzle = &s.create("muzzle", &body);
    muzzle->setLocalPosition(Vec3{0.0f, 0.5f, 1.0f});
    muzzle->setEulerAngles(h.muzzle);
    cannon = &body.addBehaviour<Cannon>();
    cannon->ballPos = muzzle;
    cannon->Ball = kBall;
  });
  const LegacyAnimation& anim = *cannon->gameObject().get<LegacyAnimation>();
  const Vec3 muzzleAt = muzzle->position();
  const Vec3 away = -muzzle->forward();

  std::vector<double> shotAt;
  // Each shot steps two more frames inside the loop, so three shots stretch the run to 656 frames,
  // about 13.1 seconds: past the beat at 12 and well short of the one at 16.
  for (int frame = 0; frame < 650; ++frame) {  // 13 seconds
    const std::size_t before = w.named("ball").size();
    w.frames();
    const auto balls = w.named("ball");
    if (balls.size() == before) continue;
    ASSERT_EQ(balls.size(), before + 1);
    shotAt.push_back(w.time().time);
    // Taking the last entry as the new ball relies on named() listing objects in the order they
    // were made.
    GameObject& ball = *balls.back();
    SCOPED_TRACE("shot at " + std::to_string(w.time().time));
    // The ball's own rotation is a half turn about Y in every case, whatever the cannon's and the
    // muzzle's angles; those show only in where it starts and which way it is pushed.
    EXPECT_TRUE(sameRotation(ball.rotation(), quatFromEuler(Vec3{0.0f, 180.0f, 0.0f})));
    EXPECT_NEAR(glm::distance(ball.position(), muzzleAt), 0.0f, 1e-4f);
    EXPECT_EQ(anim.playing, "zxczxc");
    EXPECT_EQ(anim.crossFades, static_cast<int>(shotAt.size()));
    // The push lasts one physics step: 250050 units of force on the ball's mass for 0.02 s.
    w.frames();
    const Vec3 v = ball.rigidBody()->velocity();
    // 250050 * 0.02 gives an impulse of 5001, which divided by the ball's mass is the expected
    // speed.
    EXPECT_NEAR(glm::length(v), 250050.0f * kFrame / kBallMass, 0.5f);
    // A cosine above 0.9999 allows the direction to be off by about 0.8 degrees.
    EXPECT_GT(glm::dot(glm::normalize(v), away), 0.9999f);
    w.frames();
    EXPECT_NEAR(glm::length(ball.rigidBody()->velocity()), glm::length(v), 1e-3f);  // no more push
  }
  ASSERT_EQ(shotAt.size(), 3u);
  // Time moves in whole frames, so a shot may be seen up to one frame off the beat; the extra 1e-6
  // absorbs rounding.
  EXPECT_NEAR(shotAt[0], 4.0, kFrame + 1e-6);
  EXPECT_NEAR(shotAt[1], 8.0, kFrame + 1e-6);
  EXPECT_NEAR(shotAt[2], 12.0, kFrame + 1e-6);
  EXPECT_EQ(w.events.ofKind("cannon shot").size(), 3u);
}

// In the last two cases the muzzle faces another way than the cannon, so a push worked out from
// the cannon's heading would fail there.
INSTANTIATE_TEST_SUITE_P(Headings, CannonBeat,
                         testing::Values(Heading{"straight", Vec3{0.0f}, Vec3{0.0f}},
                                         Heading{"turned", Vec3{0.0f, 90.0f, 0.0f}, Vec3{0.0f, 90.0f, 0.0f}},
                                         Heading{"muzzleAimedBack", Vec3{0.0f, -30.0f, 0.0f}, Vec3{0.0f, 180.0f, 0.0f}},
                                         Heading{"tilted", Vec3{20.0f, 45.0f, 0.0f}, Vec3{-15.0f, 200.0f, 0.0f}}),
                         cannontest::CaseName{});

TEST(CannonBeat, StopsWithItsObjectAndWaitsWhileTheGameIsFrozen) {
  CannonWorld w;
  GameObject* body = nullptr;
  w.load([&](Scene& s) {
    body = &s.create("cannon");
    GameObject& muzzle = s.create("muzzle", body);
    auto& c = body->addBehaviour<Cannon>();
    c.ballPos = &muzzle;
    c.Ball = kBall;
  });
  w.until(3.0);
  // The freeze starts three seconds into the first beat. If real time counted, the ball would come
  // one second into it.
  w.time().timeScale = 0.0f;
  w.frames(200);  // four real seconds: game time stands still
  EXPECT_TRUE(w.named("ball").empty());
  w.time().timeScale = 1.0f;
  w.until(4.5);
  EXPECT_EQ(w.named("ball").size(), 1u);
  // Switched off after its first shot, the cannon must let the beats at 8 and 12 seconds pass.
  body->setActive(false);
  w.until(13.0);
  EXPECT_EQ(w.named("ball").size(), 1u);
}

// ---- the touch cannon ------------------------------------------------------------------------------
TEST(Cannonfire, EveryNewPressFiresOneStillBallFromItsPoint) {
  CannonWorld w;
  GameObject* point = nullptr;
  w.load([&](Scene& s) {
    GameObject& gun = s.create("gun");
    // The gun is turned so that the identity rotation expected of the ball below proves that it
    // doesn't take over the gun's heading.
    gun.setEulerAngles(Vec3{0.0f, 70.0f, 0.0f});
    point = &s.create("muzzle", &gun);
    point->setPosition(Vec3{1090.0f, 1.3f, 48.0f});
    auto& fire = gun.addBehaviour<cannonfire>();
    fire.ball = kBall;
    fire.point = point;
  });
  w.frames(5);
  EXPECT_TRUE(w.named("ball").empty());

  // Down (a press), held for a while, lifted: one ball.
  w.input().pointerPressed = true;
  w.input().pointerHeld = true;
  w.frames();
  // Only the press ends here; the pointer stays held for 20 more frames, so a cannon firing on the
  // hold would make more than one ball.
  w.input().pointerPressed = false;
  w.frames(20);
  w.input().pointerHeld = false;
  w.frames(5);
  auto balls = w.named("ball");
  ASSERT_EQ(balls.size(), 1u);
  EXPECT_EQ(w.played("explosion"), 1);
  EXPECT_TRUE(sameRotation(balls[0]->rotation(), kIdentity));
  // The copy gets no push of its own: it stays where it was made.
  EXPECT_NEAR(glm::distance(balls[0]->position(), point->position()), 0.0f, 1e-4f);

  // Two more presses, two more balls.
  for (int press = 0; press < 2; ++press) {
    // pointerHeld stays false here, so the press flag alone has to fire. The frames run with the
    // flag cleared make the next press a new one.
    w.input().pointerPressed = true;
    w.frames();
    w.input().pointerPressed = false;
    w.frames(3);
  }
  EXPECT_EQ(w.named("ball").size(), 3u);
  EXPECT_EQ(w.played("explosion"), 3);
  EXPECT_EQ(w.events.ofKind("cannon shot").size(), 3u);
}

TEST(Cannonfire, ABallWithAStartingVelocityLeavesAlongItsOwnAxes) {
  CannonWorld w;
  // The template's ball carries its own velocity of 35 units a second along its negative Z axis,
  // so no cannon or push is involved.
  w.load([&](Scene& s) {
    s.registerTemplate("fastball", [](Scene& sc) -> GameObject& {
      return cannontest::makeBall(sc, Vec3{0.0f, 0.0f, -35.0f});
    });
  });
  GameObject& straight = w.scene().instantiate(TemplateRef{"fastball"}, Vec3{0.0f, 1.0f, 50.0f}, kIdentity);
  GameObject& turned =
      w.scene().instantiate(TemplateRef{"fastball"}, Vec3{0.0f, 1.0f, 50.0f}, quatFromEuler(Vec3{0.0f, 90.0f, 0.0f}));
  w.frames(50);  // one second (within a step: the copy may sit out the step it was made in)
  // One second at 35 takes the straight ball from z = 50 to 15. The quarter turn about Y swings
  // the same velocity onto negative X, so the other goes from x = 0 to -35 and keeps its z. Both
  // stay at height 1, so a ball that fell would fail too.
  EXPECT_NEAR(glm::distance(straight.position(), Vec3{0.0f, 1.0f, 15.0f}), 0.0f, 0.25f);
  EXPECT_NEAR(glm::distance(turned.position(), Vec3{-35.0f, 1.0f, 50.0f}), 0.0f, 0.25f);
}

}  // namespace
}  // namespace crowdrun
