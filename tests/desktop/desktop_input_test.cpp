// the window's input as the game gets it: mouse presses on buttons click them and are no touch,
// other presses and drags are finger 0, a touch screen's fingers are touches of their own, Escape
// pauses and a device's back key is the back key, closing the window quits; the recorder sees what
// the game got
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "desktop/input_recorder.h"
#include "desktop_harness.h"

namespace crowdrun {
namespace {

using namespace desktoptest;

// Counts the presses of its button.
class Clicker : public Behaviour {
 public:
  std::string_view className() const override { return "Clicker"; }
  void bindOperations(OperationTable& ops) override {
    ops.add("hit", [this](std::string_view arg) { hits.emplace_back(arg); });
  }
  std::vector<std::string> hits;
};

// Writes down the touches of every frame.
class TouchLog : public Behaviour {
 public:
  std::string_view className() const override { return "TouchLog"; }
  void onFrame() override {
    frames.push_back(input().touches);
    backs += input().backKeyDown ? 1 : 0;
  }
  std::vector<std::vector<Touch>> frames;
  int backs = 0;
  std::vector<Touch> all() const {
    std::vector<Touch> out;
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
  }
};

class DesktopInput : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    makeEngine([this](Scene& s, std::string&) {
      s.create("camera").add<Camera>();
      GameObject& canvas = s.create("canvas");
      canvas.add<Canvas>();
      canvas.add<Widget>().size = {1.0f, 1.0f};
      auto button = [&](const char* name, Vec2 anchor, bool interactable) -> GameObject& {
        GameObject& b = s.create(name, &canvas);
        Widget& w = b.add<Widget>();
        w.anchor = anchor;
        w.size = {0.4f, 0.08f};
        Button& btn = b.add<Button>();
        btn.operation = "Clicker.hit";
        btn.argument = name;
        btn.label = name;
        btn.interactable = interactable;
        return b;
      };
      go_ = &button("go", {0.5f, 0.25f}, true);  // 216..504 x 269..371 in game pixels
      button("off", {0.5f, 0.5f}, false);
      clicker_ = &s.create("logic").addBehaviour<Clicker>();
      log_ = &s.create("log").addBehaviour<TouchLog>();
      return true;
    });
    shoot(1);  // the buttons are on screen before anybody presses them
  }

  // Window points are game pixels with y down.
  void mouse(Uint32 type, Vec2 game, bool held) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(game.x), y = static_cast<int>(1280.0f - game.y);
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(app_->window());
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    } else {
      e.button.windowID = SDL_GetWindowID(app_->window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void press(Vec2 at) {
    mouse(SDL_MOUSEMOTION, at, false);
    mouse(SDL_MOUSEBUTTONDOWN, at, true);
  }
  void release(Vec2 at) { mouse(SDL_MOUSEBUTTONUP, at, false); }
  void finger(Uint32 type, SDL_FingerID id, Vec2 game) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = game.x / 720.0f;
    e.tfinger.y = 1.0f - game.y / 1280.0f;
    e.tfinger.pressure = 1.0f;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  GameObject* go_ = nullptr;
  Clicker* clicker_ = nullptr;
  TouchLog* log_ = nullptr;
};

TEST_F(DesktopInput, AClickOnAButtonCallsItsOperationAndIsNoTouch) {
  const Vec2 onGo{360, 320};
  const RgbImage idle = shoot(1);
  press(onGo);
  const RgbImage held = shoot(1);
  EXPECT_TRUE(clicker_->hits.empty()) << "a press alone clicks nothing";
  const Vec2 face{230, 330};
  EXPECT_LT(distance(pixel(held, face), Colour{0.0f}), distance(pixel(idle, face), Colour{0.0f}))
      << "a held button is drawn pressed in";
  release(onGo);
  shoot(2);
  EXPECT_EQ(clicker_->hits, std::vector<std::string>{"go"});

  // The button that takes no presses does nothing; neither press was a touch.
  press({360, 640});
  release({360, 640});
  shoot(2);
  EXPECT_EQ(clicker_->hits.size(), 1u);
  EXPECT_TRUE(log_->all().empty());
}

TEST_F(DesktopInput, PressAndDragElsewhereAreFingerZeroFromTheBottomLeft) {
  press({100, 1000});
  shoot(1);
  mouse(SDL_MOUSEMOTION, {130, 980}, true);
  shoot(1);
  shoot(1);
  release({130, 980});
  shoot(2);
  const auto touches = log_->all();
  ASSERT_EQ(touches.size(), 4u);
  const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(touches[i].phase, phases[i]) << i;
    EXPECT_EQ(touches[i].fingerId, 0) << i;
  }
  EXPECT_NEAR(touches[0].position.x, 100.0f, 1.0f);
  EXPECT_NEAR(touches[0].position.y, 1000.0f, 1.0f);
  EXPECT_NEAR(touches[1].deltaPosition.x, 30.0f, 1.0f);
  EXPECT_NEAR(touches[1].deltaPosition.y, -20.0f, 1.0f);
  EXPECT_TRUE(clicker_->hits.empty()) << "dragging across nothing clicks nothing";
}

TEST_F(DesktopInput, TouchScreenFingersEscapeAndClosingTheWindow) {
  finger(SDL_FINGERDOWN, 555, {200, 700});
  finger(SDL_FINGERDOWN, 777, {500, 700});
  shoot(1);
  finger(SDL_FINGERUP, 555, {200, 700});
  finger(SDL_FINGERDOWN, 888, {360, 320});  // a tap on the button, by finger
  shoot(1);
  finger(SDL_FINGERUP, 888, {360, 320});
  finger(SDL_FINGERUP, 777, {500, 700});
  shoot(2);
  ASSERT_GE(log_->frames.size(), 3u);
  const auto& first = log_->frames[log_->frames.size() - 4];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].fingerId, 1);
  EXPECT_EQ(first[1].fingerId, 2);
  EXPECT_NEAR(first[1].position.x, 500.0f, 1.0f);
  EXPECT_NEAR(first[1].position.y, 700.0f, 1.0f);
  EXPECT_EQ(clicker_->hits, std::vector<std::string>{"go"});

  auto pushKey = [this](SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(app_->window());
    key.key.keysym.sym = sym;
    key.key.keysym.scancode = code;
    key.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
  };
  // Escape opens the pause panel, and gives the game no back key.
  pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  shoot(2);
  EXPECT_TRUE(app_->paused());
  EXPECT_EQ(log_->backs, 0);
  pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  shoot(1);
  EXPECT_FALSE(app_->paused());
  // A device's own back key is the game's back key, once.
  pushKey(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
  shoot(2);
  EXPECT_EQ(log_->backs, 1) << "the back key, once";
  EXPECT_FALSE(app_->quitRequested());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  shoot(1);
  EXPECT_TRUE(app_->quitRequested());
}

TEST_F(DesktopInput, TheRecorderGetsWhatTheGameGot) {
  InputRecorder recorder;
  app_->setRecorder(&recorder);
  press({100, 1000});
  shoot(1);
  release({100, 1000});
  press({360, 320});
  release({360, 320});
  shoot(2);
  app_->setRecorder(nullptr);
  const std::string text = recorder.text();
  EXPECT_NE(text.find("began 0 100 1000"), std::string::npos) << text;
  EXPECT_NE(text.find("ended 0"), std::string::npos) << text;
  EXPECT_NE(text.find("press "), std::string::npos) << text;
}

}  // namespace
}  // namespace crowdrun
