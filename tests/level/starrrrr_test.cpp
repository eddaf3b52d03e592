// splash scene: the game scene follows after 2 seconds of game time
#include "level/starrrrr.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace crowdrun {
namespace {

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.addScene(0, "splash", [](Scene& s, std::string&) {
      s.create("splash").addBehaviour<starrrrr>();
      return true;
    });
    engine.addScene(1, "game", [](Scene& s, std::string&) {
      s.create("game");
      return true;
    });
    ASSERT_TRUE(engine.loadNow(0)) << engine.lastError();
  }
  void run(int frames, double dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }

  static constexpr double kDt = 0.25;  // exact in binary: the 2 s fall on a frame
  Engine engine{Services{}};
};

TEST_F(Splash, MovesOnToTheGameSceneTwoSecondsAfterItsFirstFrame) {
  // The routine starts in the first frame (t = 0.25) and is due at t = 2.25.
  run(8);
  EXPECT_EQ(engine.activeSceneIndex(), 0) << "at t = 2.0";
  run(1);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  ASSERT_NE(engine.scene()->findByName("game"), nullptr);
  run(20);
  EXPECT_EQ(engine.activeSceneIndex(), 1) << "moves on once";
}

TEST_F(Splash, WaitsInGameTime) {
  run(4);
  engine.time().timeScale = 0.0f;
  run(40);
  EXPECT_EQ(engine.activeSceneIndex(), 0) << "frozen at time scale 0";
  engine.time().timeScale = 1.0f;
  run(4);
  EXPECT_EQ(engine.activeSceneIndex(), 0) << "one second of game time still left";
  run(5);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
}

}  // namespace
}  // namespace crowdrun
