// opening camera move: 2 seconds from the start control, then the follow camera and the
// steering take over; the one-time hint; the finish marker
#include "level/camanimation.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "menus/checktoactivepanal.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "rewards/Testing.h"

namespace crowdrun {
namespace {

// Stands in for a behaviour of another folder that is only switched on and off here.
class StandIn : public Behaviour {
 public:
  explicit StandIn(std::string name) : name_(std::move(name)) {}
  std::string_view className() const override { return name_; }

 private:
  std::string name_;
};

ShapeDesc box(Vec3 half) {
  ShapeDesc s;
  s.kind = ShapeKind::Box;
  s.halfExtents = half;
  return s;
}

// The game camera with its opening move, the start menu holding one member's steering, and the
// managers they reach.
class OpeningMove : public ::testing::Test {
 protected:
  static constexpr double kDt = 0.25;  // exact in binary: the move's end falls on a frame

  void SetUp() override {
    std::string error;
    store = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store) << error;
    boot();
  }

  // A fresh start of the application on the same store.
  void boot() {
    Services s;
    s.store = store.get();
    engine = std::make_unique<Engine>(s);
    engine->addScene(1, "game", [](Scene& sc, std::string&) {
      auto& canvas = sc.create("canvas");
      canvas.add<Canvas>().mode = Canvas::Mode::CameraSpace;
      // The managers are here for their shared fields; their own steps are not under test.
      auto& gm = sc.create("GameManager").addBehaviour<GameManager>();
      gm.zxcasd = &canvas;
      gm.setEnabled(false);
      sc.create("arena").addBehaviour<platorm>().setEnabled(false);
      sc.create("ads").addBehaviour<Testing>();

      auto& leader = sc.create("leader");
      leader.addBehaviour<StandIn>("SwipeDetector");
      // The start menu is created before the camera: it sees the cleared flag one frame later.
      auto& menu = sc.create("startmenu").addBehaviour<checktoactivepanal>();
      menu.asd = &leader;

      auto hidden = [&sc](const char* name) {
        auto& o = sc.create(name);
        o.setActive(false);
        return &o;
      };
      auto& cam = sc.create("camera");
      cam.add<Camera>();
      cam.add<Animator>().declare(std::string(anim::CamToMove), Animator::Kind::Bool);
      cam.addCollider(box(Vec3{1.0f}), true);
      cam.addBehaviour<StandIn>("camfolloww").setEnabled(false);
      auto& move = cam.addBehaviour<camanimation>();
      move.keypanal = hidden("keypanal");
      move.bt22 = hidden("bt22");
      move.btn = hidden("finishbtn");
      return true;
    });
    ASSERT_TRUE(engine->loadNow(1)) << engine->lastError();
    run(1);
  }
  void reload() {
    engine->loadScene(1);  // at the end of this frame; the new scene's first frame follows
    run(2);
  }
  void run(int frames, double dt = kDt) {
    for (int i = 0; i < frames; ++i) engine->frame(dt);
  }
  void press() {
    std::string error;
    ASSERT_TRUE(engine->scene()->invoke("camanimation.sattart", "", "", error)) << error;
  }
  GameObject& object(std::string_view name) const {
    GameObject* o = engine->scene()->findByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  bool following() const { return object("camera").behaviourNamed("camfolloww")->enabled(); }
  bool steering() const { return object("leader").behaviourNamed("SwipeDetector")->enabled(); }
  bool shown(std::string_view name) const { return object(name).activeSelf(); }

  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<Engine> engine;
};

TEST_F(OpeningMove, RunsTwoSecondsThenHandsOverCameraAndSteering) {
  EXPECT_FALSE(steering()) << "held off from the start";
  press();  // at t = 0.25: the move ends after t = 2.25
  EXPECT_TRUE(object("camera").get<Animator>()->getBool(anim::CamToMove));
  EXPECT_TRUE(shown("keypanal"));

  run(8);  // to t = 2.25: not yet past the end
  EXPECT_FALSE(following());
  EXPECT_FALSE(steering());
  EXPECT_TRUE(checktoactivepanal::instance->check);
  EXPECT_FALSE(engine->context().log().contains("playyyyyy"));

  run(1);  // t = 2.5
  EXPECT_TRUE(engine->context().log().contains("playyyyyy"));
  EXPECT_TRUE(following());
  EXPECT_FALSE(checktoactivepanal::instance->check);
  EXPECT_FALSE(steering()) << "the menu lets go in its next frame tick";

  run(1);
  EXPECT_TRUE(steering());
  EXPECT_EQ(object("canvas").get<Canvas>()->mode, Canvas::Mode::ScreenOverlay);
  EXPECT_FALSE(checktoactivepanal::instance->enabled()) << "handed over once";
}

TEST_F(OpeningMove, TheHintIsShownAtTheEndOfTheFirstMoveEverOnly) {
  EXPECT_EQ(store->getInt(keys::Hello), 0);
  press();
  run(7);
  EXPECT_FALSE(shown("bt22")) << "not before the move ends";
  run(2);
  EXPECT_TRUE(shown("bt22"));
  EXPECT_EQ(store->getInt(keys::Hello), 1);

  // The next level, and a later start of the application: the hint stays hidden.
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "after a reload");
    if (restart)
      boot();
    else
      reload();
    press();
    run(12);
    EXPECT_TRUE(following());
    EXPECT_FALSE(shown("bt22"));
    EXPECT_EQ(store->getInt(keys::Hello), 1);
  }
}

TEST_F(OpeningMove, StandsStillWhileTimeIsStopped) {
  press();
  run(4);  // t = 1.25
  engine->time().timeScale = 0.0f;
  run(40);
  EXPECT_FALSE(following());
  EXPECT_FALSE(steering());
  engine->time().timeScale = 1.0f;
  run(4);  // t = 2.25
  EXPECT_FALSE(following());
  run(1);
  EXPECT_TRUE(following());
}

TEST_F(OpeningMove, ASecondPressRestartsTheTiming) {
  press();
  run(4);   // t = 1.25
  press();  // now ends after t = 3.25
  run(4);
  EXPECT_FALSE(following()) << "the first press's end has passed";
  run(4);
  EXPECT_FALSE(following());
  run(1);
  EXPECT_TRUE(following());
}

TEST_F(OpeningMove, WithoutThePressNothingIsHandedOver) {
  run(40);
  EXPECT_FALSE(following());
  EXPECT_FALSE(steering());
  EXPECT_FALSE(shown("keypanal"));
  EXPECT_FALSE(shown("bt22"));
}

TEST_F(OpeningMove, OnlyTheFinishMarkerShowsTheFinishButton) {
  const struct {
    const char* tag;
    bool shows;
  } cases[] = {{"Companion", false}, {"Player", false}, {"finish", false}, {"Finish", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    reload();
    ASSERT_FALSE(shown("finishbtn"));
    auto& marker = engine->scene()->create("marker");
    marker.setTag(c.tag);
    marker.setPosition(Vec3{0.0f, 0.0f, -10.0f});
    marker.addCollider(box(Vec3{0.5f}), false);
    marker.addRigidBody().setKinematic(true);
    run(2, 1.0 / 60);
    EXPECT_FALSE(shown("finishbtn")) << "not yet touching";
    marker.setPosition(object("camera").position());
    run(3, 1.0 / 60);
    EXPECT_EQ(shown("finishbtn"), c.shows);
  }
}

}  // namespace
}  // namespace crowdrun
