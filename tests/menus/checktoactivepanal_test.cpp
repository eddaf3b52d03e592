// start menu: the steering is held off until the intro has ended and handed over once; the
// start button leaves the menu
#include "menus/checktoactivepanal.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "rewards/Testing.h"

namespace crowdrun {
namespace {

// Stands in for the steering behaviour, which is only switched on and off here.
class StandIn : public Behaviour {
 public:
  explicit StandIn(std::string name) : name_(std::move(name)) {}
  std::string_view className() const override { return name_; }
  void onFrame() override { ++ticks; }
  int ticks = 0;

 private:
  std::string name_;
};

class StartMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.addScene(1, "game", [](Scene& s, std::string&) {
      auto camera = [&s](const char* name, bool on) {
        auto& o = s.create(name);
        o.add<Camera>().enabled = on;
        return &o;
      };
      auto& canvas = s.create("canvas");
      canvas.add<Canvas>().mode = Canvas::Mode::CameraSpace;
      // The managers are here for their shared fields; their own steps are not under test.
      auto& gm = s.create("GameManager").addBehaviour<GameManager>();
      gm.zxcasd = &canvas;
      gm.maincam = camera("maincam", false);
      gm.camback = camera("camback", true);
      gm.setEnabled(false);
      s.create("arena").addBehaviour<platorm>().setEnabled(false);
      s.create("ads").addBehaviour<Testing>();

      auto& leader = s.create("leader");
      leader.addBehaviour<StandIn>("SwipeDetector");
      auto& menuPanel = s.create("menu");
      auto& hold = s.create("startmenu").addBehaviour<checktoactivepanal>();
      hold.asd = &leader;
      hold.ui = &menuPanel;
      return true;
    });
    ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
    run(1);
    menu = checktoactivepanal::instance.get();
    ASSERT_NE(menu, nullptr);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60);
  }
  GameObject& object(std::string_view name) const { return *engine.scene()->findByName(name); }
  StandIn& steering() const { return *static_cast<StandIn*>(object("leader").behaviourNamed("SwipeDetector")); }
  Canvas::Mode canvasMode() const { return object("canvas").get<Canvas>()->mode; }

  Engine engine{Services{}};
  checktoactivepanal* menu = nullptr;
};

TEST_F(StartMenu, HoldsTheSteeringOffEveryFrameWhileTheIntroRuns) {
  EXPECT_TRUE(menu->check);
  EXPECT_FALSE(steering().enabled()) << "off before the first frame";
  EXPECT_EQ(steering().ticks, 0);
  for (int i = 0; i < 5; ++i) {
    steering().setEnabled(true);  // something else switches it on between frames
    run(1);
    EXPECT_FALSE(steering().enabled());
  }
  EXPECT_EQ(canvasMode(), Canvas::Mode::CameraSpace);
  EXPECT_TRUE(menu->enabled());
}

TEST_F(StartMenu, HandsTheSteeringOverOnceWhenTheIntroHasEnded) {
  run(3);
  menu->check = false;
  run(1);
  EXPECT_TRUE(steering().enabled());
  EXPECT_EQ(canvasMode(), Canvas::Mode::ScreenOverlay);
  EXPECT_FALSE(menu->enabled());
  // Later switches of the steering are other behaviours' business.
  steering().setEnabled(false);
  run(5);
  EXPECT_FALSE(steering().enabled());
}

TEST_F(StartMenu, NeverGivesTheSteeringBackOnceTheArenaIsReached) {
  platorm::instance->checkifequal = true;
  menu->check = false;
  run(10);
  EXPECT_FALSE(steering().enabled());
  EXPECT_EQ(canvasMode(), Canvas::Mode::CameraSpace);
  EXPECT_TRUE(menu->enabled()) << "keeps looking, and keeps doing nothing";
}

TEST_F(StartMenu, AHeldMemberKnockedOutBeforeTheHandOverLeavesNothingToHandOver) {
  engine.scene()->destroy(object("leader"));
  run(2);  // held off while it is gone
  menu->check = false;
  run(1);
  EXPECT_EQ(canvasMode(), Canvas::Mode::ScreenOverlay);
  EXPECT_FALSE(menu->enabled());
}

TEST_F(StartMenu, TheStartButtonLeavesTheMenu) {
  auto& ads = static_cast<SimulatedAdvertising&>(engine.context().ads());
  Testing::instance->showbannerbelow();
  ASSERT_TRUE(ads.bannerShown);
  std::string error;
  ASSERT_TRUE(engine.scene()->invoke("checktoactivepanal.btnpressed", "", "", error)) << error;
  EXPECT_TRUE(object("maincam").get<Camera>()->enabled);
  EXPECT_FALSE(object("camback").get<Camera>()->enabled);
  EXPECT_FALSE(ads.bannerShown);
  EXPECT_FALSE(object("menu").activeSelf());
  EXPECT_EQ(engine.scene()->mainCamera(), &object("maincam"));
  // It does not hand the steering over: that waits for the intro.
  run(3);
  EXPECT_FALSE(steering().enabled());
}

}  // namespace
}  // namespace crowdrun
