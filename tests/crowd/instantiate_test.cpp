// cannon-level spawner: ten runners three seconds apart across the lane, and the win 36
// seconds after the start whatever became of them
#include "crowd/instantiate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crowd/cannon_level.h"

namespace crowdrun {
namespace {

using cannontest::CannonWorld;
using cannontest::kFrame;
using cannontest::kRunner;

struct Wave {
  CannonWorld w;
  GameObject* spawner = nullptr;

  explicit Wave(std::uint64_t seed) {
    w.random.reseed(seed);
    w.load([this](Scene& s) {
      spawner = &s.create("spawner");
      spawner->setPosition(Vec3{1090.0f, 1.0f, 0.0f});
      spawner->setEulerAngles(Vec3{0.0f, 30.0f, 0.0f});  // its heading is not theirs
      spawner->addBehaviour<instantiate>().enemyy = kRunner;
    });
    w.frames();  // the spawner starts before its first frame
  }
  // Game time of the spawner's start: its first runner comes at once.
  double start() const { return w.events.ofKind("runner spawned").at(0).time; }
};

TEST(Instantiate, TenRunnersThreeSecondsApartAcrossTheLaneThenNoMore) {
  for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Wave wave(seed);
    CannonWorld& w = wave.w;
    w.until(wave.start() + 60.0);
    const auto spawned = w.events.ofKind("runner spawned");
    const auto runners = w.named("runner");
    ASSERT_EQ(spawned.size(), 10u);
    ASSERT_EQ(runners.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
      SCOPED_TRACE("runner " + std::to_string(i));
      EXPECT_NEAR(spawned[i].time - wave.start(), 3.0 * static_cast<double>(i), kFrame + 1e-6);
      const GameObject& r = *runners[i];
      const float x = static_cast<float>(spawned[i].value("x").number());
      EXPECT_GE(x, 1075.0f);
      EXPECT_LE(x, 1105.0f);
      // Top level, at the spawner's height, gone straight up the lane along +z from the
      // spawner's z (its heading is not theirs).
      EXPECT_EQ(r.parent(), nullptr);
      EXPECT_NEAR(r.position().x, x, 1e-3f);
      EXPECT_NEAR(r.position().y, 1.0f, 1e-5f);
      EXPECT_GT(r.position().z, 0.0f);
      EXPECT_NEAR(glm::dot(r.forward(), Vec3{0.0f, 0.0f, 1.0f}), 1.0f, 1e-6f);
    }
  }
}

TEST(Instantiate, TheLevelIsWonThirtySixSecondsInAndTheButtonFourRealSecondsLater) {
  Wave wave(5);
  CannonWorld& w = wave.w;
  // The camera view is the cannon's until then.
  w.cam2().get<Camera>()->enabled = true;
  w.maincam().get<Camera>()->enabled = false;
  w.until(wave.start() + 36.0 - kFrame);
  EXPECT_FALSE(w.level().complete);
  EXPECT_FALSE(w.win().activeSelf());
  EXPECT_FALSE(w.cameraOn(&w.maincam()));
  w.until(wave.start() + 36.0);
  EXPECT_TRUE(w.level().complete);
  EXPECT_TRUE(w.cameraOn(&w.maincam()));
  EXPECT_FALSE(w.cameraOn(&w.cam2()));
  EXPECT_TRUE(w.win().activeSelf());
  EXPECT_FALSE(w.winbtn().activeSelf());
  // The continue button waits in real time: the game may well be frozen meanwhile.
  w.time().timeScale = 0.0f;
  const double shownAt = w.time().realTime;
  while (!w.winbtn().activeSelf() && w.time().realTime < shownAt + 10.0) w.frames();
  EXPECT_NEAR(w.time().realTime - shownAt, 4.0, kFrame + 1e-6);
  EXPECT_EQ(w.events.ofKind("level won").size(), 1u);
}

TEST(Instantiate, TheWinComesOnTimeWhateverBecameOfTheRunners) {
  Wave wave(8);
  CannonWorld& w = wave.w;
  w.until(wave.start() + 10.0);
  for (GameObject* r : w.named("runner")) w.scene().destroy(*r);
  w.until(wave.start() + 36.0 - kFrame);
  EXPECT_FALSE(w.win().activeSelf());
  w.until(wave.start() + 36.0);
  EXPECT_TRUE(w.win().activeSelf());
  EXPECT_EQ(w.events.ofKind("runner spawned").size(), 10u);
}

}  // namespace
}  // namespace crowdrun
