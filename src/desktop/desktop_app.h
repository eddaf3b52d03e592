// the desktop front end: the phone-shaped window with its OpenGL context and ImGui frame, and
// one game frame at a time through it (events, presses and touches, the engine, drawing)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/advert_overlay.h"
#include "desktop/hud_overlay.h"
#include "desktop/key_steering.h"
#include "desktop/particle_field.h"
#include "desktop/pause_panel.h"
#include "desktop/pointer_router.h"
#include "desktop/scene_renderer.h"
#include "desktop/screen_fit.h"
#include "desktop/screenshot.h"
#include "desktop/store_notice.h"
#include "platform/input.h"

struct SDL_Window;
union SDL_Event;

namespace crowdrun {

class AdvertOverlay;
class DesktopDevice;
class DesktopShare;
class Engine;
class InputRecorder;
class Scene;
class SdlAudio;
class SimulatedAdvertising;
class UiRenderer;
class UiTheme;
class WidgetPainter;

struct DesktopConfig {
  int width = 720;  // window points
  int height = 1280;
  bool fitToDisplay = false;  // shrink the window to fit the desktop, keeping the phone's shape
  bool vsync = false;
  bool soundDevice = true;             // open a sound device (without one the game plays silently)
  int multisample = 4;                 // 0 for none
  bool multisampleInSoftware = false;  // keep it on a software renderer too (it costs a third of a frame there)
  std::string title = "Crowd Run";
  int fadeFrames = 12;           // frames a new scene takes to come up from black; 0 for none
  bool pauseOnFocusLoss = true;  // the window losing focus (or being minimised) pauses the game
  std::string fontPath;          // empty: the game's font
};

// How long the last frame's parts took, in milliseconds of real time.
struct FrameTimes {
  double update = 0.0;  // the engine's frame
  double draw = 0.0;    // the 3D view, the widgets and the overlay, until the frame was submitted
};

class DesktopApp {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  static constexpr int kClickSource = -1;  // the front end's own sound source, for button clicks

  // The part of the viewport `vp` (in a drawable `dh` pixels high) left to draw when an opaque
  // strip across all of it, in window points at `density` pixels each, covers its top or bottom.
  static Viewport uncovered(const Viewport& vp, int dh, const ScreenRect& strip, float density);

  // Opens the window, OpenGL 3.3 and ImGui; nullptr with a one-line reason when it cannot.
  // `warning` gets a line about what works less well than it should (no font, no sound).
  static std::unique_ptr<DesktopApp> open(const DesktopConfig& config, std::string& error, std::string& warning);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // The services the window offers the game; they outlive any engine made with them.
  Input& input() { return input_; }
  SdlAudio& audio() { return *audio_; }
  DesktopDevice& device() { return *device_; }
  DesktopShare& share() { return *share_; }
  // The adverts drawn over the game, and where the player's input is recorded (either may be null).
  void setAdverts(SimulatedAdvertising* ads) { ads_ = ads; }
  void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }
  // The store the game plays on: a notice is drawn when it cannot save, and `notices` (from
  // opening it) are shown once each.
  void setStore(PreferenceStore* store, std::vector<std::string> notices = {});
  // One frame of the panel for a store that cannot be opened (no game runs under it): what the
  // player chose, Choice::None until they do. With `capture`, the picture is read back into it.
  StoreNotice::Choice askAboutStore(const StoreOpening& opening, RgbImage* capture = nullptr);

  // Extra input for the coming frame (an input script): called once the window's own events are
  // routed, with the number the frame will have.
  using BeforeFrame = std::function<void(std::uint64_t frame, TouchTracker& touches, Scene& scene)>;
  // One frame: the window's events; presses on buttons and touches for the game; `before`;
  // the engine's frame of 1/60 s; the last frame's picture shown; the scene, its widgets and the
  // adverts drawn, to be shown by the next step (the renderer fills its pixels meanwhile). With
  // `capture`, the picture is read back into it and shown at once. False when there is no scene
  // to run (it failed to load).
  bool step(Engine& engine, const BeforeFrame& before = {}, RgbImage* capture = nullptr);

  // The window was closed or the game asked to quit.
  bool quitRequested() const;

  // The pause panel (Escape, a pad's start button, the window losing focus): while it is up, step
  // runs no game frame, holds the sound, and draws the game as it stood under the panel. Its quit
  // button is the game's back key, given to the first frame after it.
  bool paused() const { return paused_; }
  void pause();
  void resume();
  const PausePanel& pausePanel() const { return pausePanel_; }
  // F11 or Alt+Enter: the window fills the screen, or goes back to a window.
  void toggleFullscreen();
  bool fullscreen() const;
  const FrameTimes& times() const { return times_; }
  // What the last frame's 3D view drew.
  SceneRenderer::Stats renderStats() const { return renderer_->stats(); }
  PointerRouter& pointer() { return router_; }
  // What the heads-up display showed in the last frame.
  const HudOverlay& hud() const { return hud_; }
  SDL_Window* window() const { return window_; }
  // Where the game screen sits in the window now.
  ScreenFit fit() const;

 private:
  DesktopApp() = default;
  struct Pending {
    enum class What : std::uint8_t { Press, Drag, Release, Back } what;
    PointerSource source;
    Vec2 window{0.0f};  // window points
  };
  void pollEvents();
  void beginUiFrame();  // ImGui's frame, with the mouse as the events left it
  void routePointers(Engine& engine, std::uint64_t frame, bool captured);
  // Draws the frame and hands it to the renderer; it is shown by the next present(), which the
  // next draw (or the store panel) begins with, unless it was read back into `capture`.
  void draw(Scene& scene, RgbImage* capture);
  void present();                                      // shows the frame drawn last, if it is not shown yet
  void paintBars(const Viewport& vp, int dw, int dh);  // the letterbox around the game's screen
  void key(const SDL_Event& e);
  void pad(const SDL_Event& e);
  void choose(Engine& engine, PausePanel::Choice choice);
  double unpausedSeconds() const;                                           // real time, less the time spent paused
  void give(Engine& engine, const InputEvent& event, std::uint64_t frame);  // recorded, then applied

  SDL_Window* window_ = nullptr;
  void* gl_ = nullptr;
  void* frameFence_ = nullptr;  // the last frame's GL fence
  bool unshown_ = false;        // a frame is drawn and handed to the renderer, not yet shown
  bool sdlStarted_ = false;
  bool imguiStarted_ = false;
  bool closed_ = false;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<DesktopDevice> device_;
  std::unique_ptr<DesktopShare> share_;
  std::unique_ptr<AdvertOverlay> overlay_;
  StoreNotice storeNotice_;
  std::unique_ptr<UiTheme> theme_;
  std::unique_ptr<WidgetPainter> painter_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiRenderer> ui_;
  SimulatedAdvertising* ads_ = nullptr;
  InputRecorder* recorder_ = nullptr;
  ParticleField particles_;
  HudOverlay hud_;
  PausePanel pausePanel_;
  PausePanel::Choice choice_ = PausePanel::Choice::None;  // pressed on the panel in the last draw
  PausePanel::Switches switches_;
  KeySteering keys_;
  bool paused_ = false;
  double pausedSince_ = 0.0;
  double pausedSeconds_ = 0.0;  // spent paused before the present pause
  bool pauseOnFocusLoss_ = true;
  int fadeFrames_ = 0;
  int fadeLeft_ = 0;
  PointerRouter router_;
  TouchTracker touches_;
  Input input_;
  std::vector<Pending> pending_;
  Vec2 mouse_{-1.0e6f};
  bool mouseDown_ = false;
  bool mouseClicked_ = false;  // went down since the last ImGui frame
  std::uint64_t loads_ = 0;
  FrameTimes times_;
};

}  // namespace crowdrun
