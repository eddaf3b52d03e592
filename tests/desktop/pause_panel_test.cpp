// the pause panel: Escape (or the window losing focus) holds the game still under it, its
// switches are the game's, its quit is the game's back key; the keyboard plays as a finger does
#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "core/keys.h"
#include "desktop/input_recorder.h"
#include "desktop/key_steering.h"
#include "desktop/window_icon.h"
#include "desktop_harness.h"
#include "menus/setting.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

using namespace desktoptest;

// Writes down the touches of every frame it runs.
class FrameLog : public Behaviour {
 public:
  std::string_view className() const override { return "FrameLog"; }
  void onFrame() override {
    // An entry is added even when there are no touches, so the size of frames is the number of
    // game frames run and tests can use it to tell whether the game stood still.
    frames.push_back(input().touches);
    backs += input().backKeyDown ? 1 : 0;
  }
  std::vector<std::vector<Touch>> frames;
  int backs = 0;
};

// Fixture that drives a real window through SDL's event queue. The helpers only queue events;
// nothing reacts until shoot runs frames, which also hands back the picture. Tests therefore queue
// input, shoot, and then look at the app, the frame log, the store or the pixels.
class PauseWindow : public WindowTest {
 protected:
  // One window per test where it can be: each one Mesa opens and closes costs time and memory.
  void SetUp() override {
    useOffscreenDrivers();
    open(false);
  }
  // A game scene on a store of its own, in a window that pauses on focus loss or not.
  void open(bool pauseOnFocusLoss, int fadeFrames = 0) {
    // The old engine and window go first. The engine was given a bare pointer to the store, which
    // is replaced further down.
    engine_.reset();
    app_.reset();
    DesktopConfig config;
    config.soundDevice = false;
    config.multisample = 0;
    // With 0 fade frames the scene has its true colours from the first frame, which the pixel
    // tests count on.
    config.fadeFrames = fadeFrames;
    config.pauseOnFocusLoss = pauseOnFocusLoss;
    std::string error, warning;
    app_ = DesktopApp::open(config, error, warning);
    ASSERT_TRUE(app_) << error;
    store_ = makeMemoryStore();
    Services s = services();
    s.store = store_.get();
    s.events = &events_;
    makeEngine(
        [this](Scene& scene, std::string&) {
          scene.create("camera").add<Camera>().background = Colour{0.9f, 0.6f, 0.2f, 1.0f};
          // The log belongs to the scene, so each call to open leaves log_ pointing at a new,
          // empty one.
          log_ = &scene.create("log").addBehaviour<FrameLog>();
          return true;
        },
        s);
    // One frame has already run when a test begins. Tests note the size of the log first and count
    // from there.
    shoot(1);
  }

  void key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(app_->window());
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void window(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(app_->window());
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Mouse events at window points (y down).
  void mouse(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so only the member that fits the type may be filled in.
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(app_->window());
      e.motion.x = static_cast<int>(x);
      e.motion.y = static_cast<int>(y);
    } else {
      e.button.windowID = SDL_GetWindowID(app_->window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(y);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Clicks the panel's button `index` (in the order PausePanel::buttons gives) as drawn last.
  void click(std::size_t index) {
    // The rectangles exist only once the panel has been drawn, so a test must shoot after pausing
    // and before clicking.
    const auto& rects = app_->pausePanel().buttonRects();
    ASSERT_LT(index, rects.size());
    // Copied, because the frames run below draw the panel again.
    const ScreenRect r = rects[index];
    const float x = r.x + r.w * 0.5f, y = r.y + r.h * 0.5f;
    mouse(SDL_MOUSEMOTION, x, y);
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    // Press and release fall into separate frames, as with a real click.
    shoot(1);
    mouse(SDL_MOUSEBUTTONUP, x, y);
    shoot(1);
  }
  std::size_t switchEvents() const {
    return static_cast<std::size_t>(std::count_if(events_.events().begin(), events_.events().end(),
                                                  [](const Event& e) { return e.kind == "switch"; }));
  }

  std::unique_ptr<PreferenceStore> store_;
  EventLog events_;
  FrameLog* log_ = nullptr;
};

TEST_F(PauseWindow, EscapeStopsTheFramesUntilResumeAndTakesTheFingerAway) {
  mouse(SDL_MOUSEMOTION, 100, 300);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 300);  // a finger on the game
  shoot(2);
  const RgbImage running = shoot(1);
  const std::size_t ran = log_->frames.size();
  // Two separate witnesses that the game stands still: the log of its behaviour and the engine's
  // own frame counter.
  const std::uint64_t frame = engine_->time().frameCount;
  ASSERT_FALSE(log_->frames.back().empty()) << "the finger is down";

  key(SDLK_ESCAPE, true);
  const RgbImage paused = shoot(10);
  EXPECT_TRUE(app_->paused());
  EXPECT_EQ(log_->frames.size(), ran) << "no game frame runs under the panel";
  EXPECT_EQ(engine_->time().frameCount, frame);
  EXPECT_EQ(app_->audio().paused(), false) << "the game's own sound switch is left alone";

  // The panel: four buttons down the middle, drawn over a game that is dimmed around them.
  const auto& rects = app_->pausePanel().buttonRects();
  ASSERT_EQ(rects.size(), 4u);
  // Window y grows downwards, so a larger y is further down the screen.
  for (std::size_t i = 1; i < rects.size(); ++i) EXPECT_GT(rects[i].y, rects[i - 1].y) << "one under another";
  // The point (20, 20) lies in a corner away from the buttons, so it shows the game itself before
  // and under the panel.
  const Rgb before = pixel(running, {20.0f, 20.0f}), after = pixel(paused, {20.0f, 20.0f});
  EXPECT_LT(after[0] + after[1] + after[2], before[0] + before[1] + before[2]) << "the game is dimmed";
  for (const ScreenRect& r : rects) {
    // Button rectangles count y from the top, pixel counts it from the bottom. A button at y 500
    // with height 80 has its middle at 540, which is read at 1280 - 540 = 740.
    const Rgb face = pixel(paused, {r.x + 6.0f, 1280.0f - (r.y + r.h * 0.5f)});
    EXPECT_GT(distance(face, after), 30.0f) << "a button stands out";
  }

  // A press on the game's screen under the panel is nobody's.
  mouse(SDL_MOUSEBUTTONUP, 100, 300);
  mouse(SDL_MOUSEBUTTONDOWN, 40, 1250);
  shoot(2);
  mouse(SDL_MOUSEBUTTONUP, 40, 1250);
  shoot(1);
  EXPECT_TRUE(app_->paused());
  EXPECT_EQ(log_->frames.size(), ran);

  click(0);  // resume
  EXPECT_FALSE(app_->paused());
  shoot(2);
  // Exactly two: the frame in which the resume click was released did not run the game yet.
  ASSERT_EQ(log_->frames.size(), ran + 2) << "the frames run again";
  const auto& first = log_->frames[ran];
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].phase, TouchPhase::Cancelled) << "the finger held when the panel came up is taken away";
  // The cancelled touch is reported for one frame only and then gone.
  EXPECT_TRUE(log_->frames[ran + 1].empty());
}

TEST_F(PauseWindow, TheSwitchesAreTheGamesAndQuitIsTheBackKey) {
  InputRecorder recorder;
  app_->setRecorder(&recorder);
  shoot(3);
  key(SDLK_ESCAPE, true);
  shoot(3);  // the panel takes a frame to find its size
  ASSERT_TRUE(app_->paused());
  // The frame counter stands still under the panel, so everything pressed there is recorded for
  // the same frame, the first one after it. If the counter is at 5, every expected line starts
  // with 6.
  const std::uint64_t next = engine_->time().frameCount + 1;

  click(1);  // sound
  // The store holds these switches the other way round: 1 means off and 0 means on.
  EXPECT_EQ(store_->getInt(keys::Sound), 1);
  EXPECT_TRUE(app_->audio().paused());
  click(2);  // vibration
  EXPECT_EQ(store_->getInt(keys::Vib), 1);
  EXPECT_EQ(switchEvents(), 2u);
  EXPECT_TRUE(app_->paused()) << "the switches leave the panel up";
  shoot(1);
  // Asks for the labels of a given state, sound and vibration both off. It checks the wording and
  // not what is on the screen.
  EXPECT_EQ(PausePanel::buttons({false, false})[1].second, "Sound: off");

  click(1);  // sound back on
  EXPECT_EQ(store_->getInt(keys::Sound), 0);
  EXPECT_FALSE(app_->audio().paused());

  EXPECT_EQ(log_->backs, 0);
  click(3);  // quit
  EXPECT_FALSE(app_->paused());
  shoot(1);
  EXPECT_EQ(log_->backs, 1) << "quit is the game's back key, in the first frame after the panel";

  const std::string n = std::to_string(next);
  std::istringstream text(recorder.script().toText());
  std::vector<std::string> lines;
  // Blank lines and lines starting with # are skipped, so only the recorded actions are compared.
  for (std::string l; std::getline(text, l);)
    if (!l.empty() && l[0] != '#') lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{n + " sound", n + " vibration", n + " sound", n + " back"}));
}

TEST_F(PauseWindow, LosingFocusPausesWhenTheWindowSaysSo) {
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  shoot(1);
  EXPECT_FALSE(app_->paused()) << "a window made not to pause on focus loss";
  // Builds the window, engine and store anew, since the setting is given when the window is
  // opened.
  open(true);
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  shoot(1);
  EXPECT_TRUE(app_->paused());
  // The same key that brings the panel up also takes it away.
  key(SDLK_ESCAPE, true);
  shoot(1);
  EXPECT_FALSE(app_->paused());
  window(SDL_WINDOWEVENT_MINIMIZED);
  shoot(1);
  EXPECT_TRUE(app_->paused());
}

// Space held runs, the arrow keys steer: the touches a finger would make, and the recorder's
// lines are those of a finger.
TEST_F(PauseWindow, TheKeyboardIsAFinger) {
  InputRecorder recorder;
  app_->setRecorder(&recorder);
  // Skips the frames already logged while the window was opened.
  const std::size_t from = log_->frames.size();
  key(SDLK_SPACE, true);
  shoot(2);
  key(SDLK_RIGHT, true);
  shoot(3);
  // Both events fall into one frame, so the finger goes straight from moving right to one step
  // left, with no still frame between.
  key(SDLK_RIGHT, false);
  key(SDLK_LEFT, true);
  shoot(1);
  key(SDLK_LEFT, false);
  shoot(1);
  key(SDLK_SPACE, false);
  shoot(2);
  std::vector<Touch> t;
  for (std::size_t i = from; i < log_->frames.size(); ++i)
    t.insert(t.end(), log_->frames[i].begin(), log_->frames[i].end());
  // Nine frames ran but only eight hold a touch, as the last comes after the finger has lifted.
  // Two frames of Space, three steps right, one step left, one frame still and the lift give x =
  // 360, 360, +1, +2, +3, +2, +2, +2 steps.
  const std::vector<TouchPhase> phases = {TouchPhase::Began,      TouchPhase::Stationary, TouchPhase::Moved,
                                          TouchPhase::Moved,      TouchPhase::Moved,      TouchPhase::Moved,
                                          TouchPhase::Stationary, TouchPhase::Ended};
  ASSERT_EQ(t.size(), phases.size());
  const float step = KeySteering::kPixelsPerFrame;
  const float xs[] = {360,           360, 360 + step, 360 + 2 * step, 360 + 3 * step, 360 + 2 * step, 360 + 2 * step,
                      360 + 2 * step};
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].phase, phases[i]) << i;
    EXPECT_EQ(t[i].fingerId, 0) << i;
    EXPECT_FLOAT_EQ(t[i].position.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(t[i].position.y, KeySteering::kStartY) << i;
  }
  const std::string text = recorder.script().toText();
  // The search text starts with a space and so leaves out the frame number, which depends on how
  // many frames ran before.
  EXPECT_NE(text.find(" began 0 360 320"), std::string::npos) << text;
  EXPECT_NE(text.find(" ended 0 " + std::to_string(static_cast<int>(360 + 2 * step)) + " 320"), std::string::npos)
      << text;
}

// Escape on the panel of a store that cannot be opened does not leave the game to start paused.
TEST_F(PauseWindow, EscapeOnTheStorePanelPausesNothing) {
  StoreOpening opening;
  opening.problem = StoreOpening::Problem::Unusable;
  opening.error = "store: cannot be opened";
  // Queued before the call, because the test has no chance to send a key while the panel is
  // waiting for its answer.
  key(SDLK_ESCAPE, true);
  EXPECT_EQ(app_->askAboutStore(opening), StoreNotice::Choice::None);
  EXPECT_FALSE(app_->paused());
  const std::uint64_t frame = engine_->time().frameCount;
  shoot(1);
  // The Escape was used up by the store panel. Had it been left in the queue, the game would have
  // paused here and no frame would have run.
  EXPECT_EQ(engine_->time().frameCount, frame + 1);
}

// A gamepad: A held runs, the stick steers, Start pauses and resumes.
TEST_F(PauseWindow, TheGamepadIsAFingerToo) {
  // The number is an axis or a button depending on the event type. Controller events carry no
  // window id, so none is set.
  auto pad = [this](Uint32 type, int what, Sint16 value = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_CONTROLLERAXISMOTION) {
      e.caxis.axis = static_cast<Uint8>(what);
      e.caxis.value = value;
    } else {
      e.cbutton.button = static_cast<Uint8>(what);
      e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };
  const std::size_t from = log_->frames.size();
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A);
  shoot(1);
  // The lowest value a 16-bit axis can have, which must move the finger by exactly one full step a
  // frame, like an arrow key.
  pad(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  shoot(2);
  pad(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A);
  shoot(1);
  std::vector<Touch> t;
  for (std::size_t i = from; i < log_->frames.size(); ++i)
    t.insert(t.end(), log_->frames[i].begin(), log_->frames[i].end());
  // One frame of A, two with the stick and one for the release: began, moved, moved, ended.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].phase, TouchPhase::Began);
  EXPECT_EQ(t[1].phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(t[2].position.x, KeySteering::kStartX - 2 * KeySteering::kPixelsPerFrame) << "all the way left";
  EXPECT_EQ(t[3].phase, TouchPhase::Ended);

  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START);
  shoot(1);
  EXPECT_TRUE(app_->paused());
  // The release does nothing by itself; only the second press ends the pause.
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_START);
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START);
  shoot(1);
  EXPECT_FALSE(app_->paused());
}

// Keys held when the window loses the keyboard are let go: the finger lifts.
TEST(KeySteering, LettingGoOfEverythingLiftsTheFingerAndTheStickHasADeadZone) {
  // No window is needed here: each update stands for one frame, and the router collects the
  // touches.
  PointerRouter router;
  KeySteering keys;
  keys.setStick(0.2f);
  keys.update(router);
  EXPECT_FALSE(keys.down()) << "inside the dead zone the stick does nothing";
  // The stick alone puts the finger down, without a run key. The first update only touches at the
  // start point and the second makes the first step.
  keys.setStick(1.0f);
  keys.update(router);
  EXPECT_TRUE(keys.down());
  keys.update(router);
  keys.releaseAll();
  keys.update(router);
  EXPECT_FALSE(keys.down());
  const auto events = router.takeEvents();
  // Began, moved and ended. A fourth event would mean that the stick had touched inside its dead
  // zone.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Began);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::Moved);
  EXPECT_FLOAT_EQ(events[1].position.x, KeySteering::kStartX + KeySteering::kPixelsPerFrame);
  EXPECT_EQ(events[2].kind, InputEvent::Kind::Ended);
}

// Over a level, the panel's switches are the game's own settings: the settings panel shows them
// switched, and the store keeps them for the next start.
TEST_F(PauseWindow, OverALevelTheSwitchesAreTheSettingsOfTheGame) {
  // Only the engine is replaced and the window stays. The old engine must go before the store it
  // points to is replaced.
  engine_.reset();
  std::string error;
  auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
  ASSERT_TRUE(data) << error;
  store_ = makeMemoryStore();
  // Written before the scene loads, so that it starts from these values.
  store_->setInt(keys::LevelNo, 1);
  store_->setInt(keys::First, 1);
  Services s = services();
  s.store = store_.get();
  s.events = &events_;
  engine_ = std::make_unique<Engine>(s);
  GameData::addScenes(*engine_, data);
  ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
  shoot(2);
  ASSERT_TRUE(pressButton(*engine_->scene(), "checktoactivepanal.btnpressed", error)) << error;
  shoot(200);
  key(SDLK_ESCAPE, true);
  const RgbImage img = shoot(3);
  expectNotBlank(img, "the panel over the level");
  ASSERT_TRUE(app_->paused());
  setting* settings = setting::instance.get();
  ASSERT_NE(settings, nullptr);
  // This flag is true while sound is on, the reverse of the stored value. After the click the flag
  // is false and the store holds 1.
  EXPECT_TRUE(settings->settings);

  click(1);
  EXPECT_FALSE(settings->settings) << "the game's sound switch is off";
  EXPECT_EQ(store_->getInt(keys::Sound), 1);
  EXPECT_TRUE(app_->audio().paused());
  const GameObject* picture = settings->sound.get();
  ASSERT_NE(picture, nullptr);
  // Switching from the pause panel must also swap the picture in the game's own settings panel, or
  // the two would disagree.
  EXPECT_EQ(picture->get<Image>()->picture, settings->settingsoff);
  click(2);
  EXPECT_FALSE(settings->vibration);
  EXPECT_EQ(store_->getInt(keys::Vib), 1);
  click(0);
  EXPECT_FALSE(app_->paused());
}

// A scene comes up from black over the window's fade frames, then shows as it is.
TEST_F(PauseWindow, ANewSceneFadesInFromBlack) {
  const Colour sky{0.9f, 0.6f, 0.2f, 1.0f};
  const RgbImage plain = shoot(1);
  EXPECT_LT(distance(pixel(plain, {360, 640}), sky), 4.0f) << "without a fade, the scene from its first frame";
  open(false, 4);  // loads the scene again, in a window with a fade of 4 frames
  // open() ran the first frame, all black; then each frame lighter, then the scene.
  float last = 0.0f;
  // With a fade of 4, open ran the black frame 1, these are frames 2 to 4, and the shot after the
  // loop is frame 5. Each must be lighter than the last, and the first lighter than black.
  for (int i = 0; i < 3; ++i) {
    const Rgb p = pixel(shoot(1), {360, 640});
    const float level = static_cast<float>(p[0] + p[1] + p[2]);
    EXPECT_GT(level, last) << "frame " << i;
    EXPECT_GT(distance(p, sky), 4.0f) << "frame " << i << " is still fading";
    last = level;
  }
  EXPECT_LT(distance(pixel(shoot(1), {360, 640}), sky), 4.0f) << "after the fade, the scene as it is";
}

TEST_F(PauseWindow, F11AndAltEnterToggleFullscreen) {
  EXPECT_FALSE(app_->fullscreen());
  key(SDLK_F11, true);
  shoot(1);
  EXPECT_TRUE(app_->fullscreen());
  // Built by hand because key() sets no modifier, and here Enter must arrive with Alt held.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(app_->window());
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  e.key.state = SDL_PRESSED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  shoot(1);
  // F11 switched fullscreen on and Alt+Enter switches it off, so both keys work on the same state.
  EXPECT_FALSE(app_->fullscreen());
  EXPECT_FALSE(app_->paused());
}

TEST(WindowIcon, RunnersOnARoundedSquare) {
  constexpr int n = 64;
  const std::vector<std::uint8_t> px = windowIconPixels(n);
  ASSERT_EQ(px.size(), std::size_t(n * n * 4));
  // Four bytes a pixel, row by row, with the opacity last. In a 64-wide icon the pixel (2, 1)
  // starts at byte (64 + 2) * 4 = 264.
  auto at = [&](int x, int y) { return &px[std::size_t((y * n + x) * 4)]; };
  EXPECT_EQ(at(0, 0)[3], 0) << "the corners are clear";
  EXPECT_EQ(at(n - 1, n - 1)[3], 0);
  EXPECT_EQ(at(n / 2, 2)[3], 255) << "the square is solid";
  std::set<int> colours;
  int light = 0;
  for (int i = 0; i < n * n; ++i) {
    const std::uint8_t* p = &px[std::size_t(i) * 4];
    // Clear and half-clear pixels at the rounded edge are left out, so blending there cannot add
    // to the number of colours.
    if (p[3] < 255) continue;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    light += p[0] > 240 && p[1] > 200 && p[2] > 160 ? 1 : 0;
  }
  EXPECT_GT(colours.size(), 20u);
  // For 64 by 64 pixels the limit is 4096 / 20 = 204, about a twentieth of the icon.
  EXPECT_GT(light, n * n / 20) << "the runners show";
}

}  // namespace
}  // namespace crowdrun
