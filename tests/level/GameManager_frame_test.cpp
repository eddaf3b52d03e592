// level housekeeping: upgrade labels, the back key, the cannon-level view and the manager's buttons
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "rewards/Testing.h"

namespace crowdrun {
namespace {

// Runs the level manager in a small engine scene, with a store in memory, a recording device and
// input set by hand, and checks what it leaves behind. build makes store, engine and scene anew
// for a level number, and populate creates the objects and wires them to the manager and the arena
// through their fields. A test then changes the store, the input or an object, or invokes a
// button's operation by name. What the manager does on its tick shows only after frames has run,
// so such tests step the engine between the change and the check.
constexpr double kFrame = 1.0 / 60.0;

// Answers to the class name by which steering looks behaviours up, and does nothing else, so its
// enabled flag is all there is to observe.
class SteeringStub : public Behaviour {
 public:
  std::string_view className() const override { return "SwipeDetector"; }
};

// The level manager with the objects its frame tick and buttons work on, beside a bare arena.
class ManagerScene : public ::testing::Test {
 protected:
  // Can be called repeatedly in one test. The old engine goes first because it holds a plain
  // pointer to the store that is replaced next.
  void build(int level) {
    engine_.reset();
    std::string error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::First, 1);
    // Written before the scene is loaded, so that the level number is already there when its
    // behaviours first look for it.
    store_->setInt(keys::LevelNo, level);
    Services services;
    services.store = store_.get();
    services.input = &input_;
    services.device = &device_;
    engine_ = std::make_unique<Engine>(services);
    engine_->addScene(1, "game", [](Scene& s, std::string&) {
      populate(s);
      return true;
    });
    ASSERT_TRUE(engine_->loadNow(1)) << engine_->lastError();
    frames(1);
  }

  // Uses nothing of the fixture, so the loader needs no captures and each load starts from the
  // same values.
  static void populate(Scene& s) {
    auto camera = [&s](const char* name, bool on) -> GameObject& {
      GameObject& o = s.create(name);
      o.add<Camera>().enabled = on;
      return o;
    };
    GameObject& maincam = camera("maincam", true);
    GameObject& cam = camera("cam", true);
    GameObject& cam2 = camera("cam2", false);
    GameObject& camback = camera("camback", false);
    GameObject& canvas = s.create("canvas");
    canvas.add<Canvas>().mode = Canvas::Mode::CameraSpace;
    auto widget = [&s, &canvas](const char* name) -> GameObject& { return s.create(name, &canvas); };
    GameObject& fog = widget("fog");
    fog.add<Image>();
    GameObject& fog2 = widget("fog2");
    fog2.add<Image>();
    GameObject& weapon = widget("levelofweapon");
    weapon.add<Text>();
    GameObject& shield = widget("levelofshield");
    shield.add<Text>();
    GameObject& menu = widget("menu");
    GameObject& startbtn = s.create("startbtn", &menu);

    GameObject& player = s.create("Player");
    player.setTag(tags::Player);
    // Order matters: the cannon test expects the member made first to be held and the second left
    // to run.
    for (const char* name : {"first", "second"}) {
      GameObject& member = s.create(name, &player);
      member.setTag(tags::Companion);
      member.addBehaviour<SteeringStub>();
    }
    s.create("ads").addBehaviour<Testing>();

    auto& level = s.create("GameManager").addBehaviour<GameManager>();
    level.maincam = &maincam;
    level.cam = &cam;
    level.cam2 = &cam2;
    level.camback = &camback;
    level.zxcasd = &canvas;
    level.fog = &fog;
    level.fog2 = &fog2;
    level.levelofweapon = &weapon;
    level.levelofshield = &shield;
    level.obj = &menu;
    level.btn = &startbtn;

    auto& arena = s.create("arena").addBehaviour<platorm>();
    // Baselines for the tests: the weaker-enemy button takes 3 and 0.5 down to 2 and 0.25, and an
    // upgrade during play must leave 0.7 alone.
    arena.noofenemy = 3;
    arena.opponetpower = 0.5f;
    arena.playerpower = 0.7f;
    arena.playerrrr = &player;
    arena.enemys = &s.create("enemys");
  }

  void frames(int n) {
    for (int f = 0; f < n; ++f) engine_->frame(kFrame);
  }
  GameObject& object(std::string_view name) const {
    GameObject* o = engine_->scene()->findByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  bool cameraOn(std::string_view name) const { return object(name).get<Camera>()->enabled; }
  bool steering(std::string_view member) const { return object(member).behaviourNamed("SwipeDetector")->enabled(); }
  // Looked up on each call, since every build makes a new manager and a kept reference would point
  // at the old one.
  GameManager& manager() const { return *GameManager::instance.get(); }
  // Runs an operation by its "Class.method" name with empty arguments; a refused call fails the
  // test with the scene's error text.
  void press(std::string_view op) const {
    std::string error;
    EXPECT_TRUE(engine_->scene()->invoke(op, "", "", error)) << error;
  }

  Input input_;
  RecordingDevice device_;
  std::unique_ptr<PreferenceStore> store_;
  // Declared last and so destroyed first, while the store, input and device it points to still
  // exist.
  std::unique_ptr<Engine> engine_;
};

class Housekeeping : public ManagerScene {};

// The integer keys feed the two labels and the float keys the manager's upgrade fields. All four
// must follow the store within one frame, while the arena keeps the playerpower it started with.
TEST_F(Housekeeping, UpgradeLevelsShowInTheNextFrameWhileTheBattleKeepsItsStartValues) {
  build(1);
  EXPECT_EQ(object("levelofweapon").get<Text>()->text, "0");
  EXPECT_EQ(object("levelofshield").get<Text>()->text, "0");
  // A shop upgrade during the level.
  store_->setInt(keys::Weapon, 3);
  store_->setInt(keys::Sheild, 2);
  store_->setFloat(keys::PlayerWeapon, 0.06f);
  store_->setFloat(keys::PlayerShield, 0.04f);
  frames(1);
  EXPECT_EQ(object("levelofweapon").get<Text>()->text, "3");
  EXPECT_EQ(object("levelofshield").get<Text>()->text, "2");
  EXPECT_FLOAT_EQ(manager().playerweaponupgrade, 0.06f);
  EXPECT_FLOAT_EQ(manager().playershieldupgrade, 0.04f);
  EXPECT_FLOAT_EQ(platorm::instance->playerpower, 0.7f) << "the crowd's interval changes at the next start";
}

TEST_F(Housekeeping, TheBackKeyQuitsFromAnyScreen) {
  // A time scale of 0 stops game time, so the key has to be noticed without any scaled time
  // passing.
  for (float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale == 0.0f ? "frozen panel" : "running level");
    // The device belongs to the fixture and outlives build, so the first round's request has to be
    // cleared by hand.
    device_.quitRequested = false;
    build(2);
    engine_->time().timeScale = timeScale;
    // Thirty frames without the key show that the request comes from the key alone.
    frames(30);
    EXPECT_FALSE(device_.quitRequested);
    input_.backKeyDown = true;
    frames(1);
    input_.backKeyDown = false;
    EXPECT_TRUE(device_.quitRequested);
  }
}

class CannonView : public ManagerScene {};

TEST_F(CannonView, HeldOnCannonLevelsUntilTheRunnerWaveIsDone) {
  struct Case {
    int level;
    bool cannon;
  };
  // The view is expected on at 5, 10 and 30; 9 and 11 check both neighbours of a cannon level.
  const Case cases[] = {{10, true}, {5, true}, {30, true}, {9, false}, {11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    build(c.level);
    frames(1);
    EXPECT_EQ(cameraOn("cam2"), c.cannon);
    EXPECT_EQ(cameraOn("maincam"), !c.cannon);
    for (const char* hidden : {"fog", "fog2", "startbtn", "menu"})
      EXPECT_EQ(object(hidden).activeSelf(), !c.cannon) << hidden;
    EXPECT_EQ(steering("first"), !c.cannon) << "the first member does not run";
    EXPECT_TRUE(steering("second"));
    // The other levels hold nothing, so the rest does not apply to them.
    if (!c.cannon) continue;

    // Held every frame, whatever else switches.
    object("maincam").get<Camera>()->enabled = true;
    object("first").behaviourNamed("SwipeDetector")->setEnabled(true);
    object("menu").setActive(true);
    // One frame has to undo all three switches made above, which shows that the hold is renewed
    // and not set just once at the start.
    frames(1);
    EXPECT_FALSE(cameraOn("maincam"));
    EXPECT_FALSE(steering("first"));
    EXPECT_FALSE(object("menu").activeSelf());

    // The runner spawner completes the level and switches the cameras back itself.
    manager().complete = true;
    object("maincam").get<Camera>()->enabled = true;
    object("cam2").get<Camera>()->enabled = false;
    object("first").behaviourNamed("SwipeDetector")->setEnabled(true);
    frames(60);
    EXPECT_TRUE(cameraOn("maincam"));
    EXPECT_FALSE(cameraOn("cam2"));
    EXPECT_TRUE(steering("first"));
  }
}

class ManagerButtons : public ManagerScene {};

TEST_F(ManagerButtons, TheCameraButtonTogglesMenuAndPlayViews) {
  build(1);
  struct Step {
    Canvas::Mode canvas;
    bool camback, maincam;
  };
  // Three presses, so that the toggle is seen to go there, back and there again; camback and
  // maincam are never on together.
  const Step steps[] = {{Canvas::Mode::ScreenOverlay, true, false},  // the menu view first
                        {Canvas::Mode::CameraSpace, false, true},    // and back to play
                        {Canvas::Mode::ScreenOverlay, true, false}};
  for (const Step& s : steps) {
    press("GameManager.camerachange");
    frames(1);
    EXPECT_EQ(object("canvas").get<Canvas>()->mode, s.canvas);
    EXPECT_EQ(cameraOn("camback"), s.camback);
    EXPECT_EQ(cameraOn("maincam"), s.maincam);
  }
}

TEST_F(ManagerButtons, HidePanelHidesTheMenu) {
  build(1);
  // Checked without running a frame: the operation itself hides the menu.
  press("GameManager.hidepanal");
  EXPECT_FALSE(object("menu").activeSelf());
}

TEST_F(ManagerButtons, WeakerEnemyButtonActsAtTheNextStartOnly) {
  build(1);
  press("GameManager.asdzxc");
  // The press only leaves a mark in the store, which the next start uses up.
  EXPECT_EQ(store_->getInt(keys::Check), 1);
  frames(5);
  EXPECT_EQ(platorm::instance->noofenemy, 3) << "nothing changes in the level being played";
  EXPECT_FLOAT_EQ(platorm::instance->opponetpower, 0.5f);

  press("platorm.btnreload");
  // Time for the reload to take place and the new arena to start; the checks read
  // platorm::instance afresh for that reason.
  frames(2);
  EXPECT_EQ(platorm::instance->noofenemy, 2);
  EXPECT_FLOAT_EQ(platorm::instance->opponetpower, 0.25f);
  // Cleared by the start that used it, which is why the second reload below gives the full 3
  // enemies again.
  EXPECT_EQ(store_->getInt(keys::Check), 0);

  // Once only.
  press("platorm.btnreload");
  frames(2);
  EXPECT_EQ(platorm::instance->noofenemy, 3);
}

}  // namespace
}  // namespace crowdrun
