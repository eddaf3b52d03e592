// the desktop front end: the phone-shaped window with its OpenGL context and ImGui frame, and
// one game frame at a time through it (events, presses and touches, the engine, drawing)
#include "desktop/desktop_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "desktop/advert_overlay.h"
#include "desktop/desktop_device.h"
#include "desktop/desktop_share.h"
#include "desktop/input_recorder.h"
#include "desktop/quiet_stderr.h"
#include "desktop/scene_renderer.h"
#include "desktop/sdl_audio.h"
#include "desktop/ui_renderer.h"
#include "desktop/ui_theme.h"
#include "desktop/widget_painter.h"
#include "desktop/window_icon.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "session/run_session.h"

#ifndef CROWDRUN_FONT
#define CROWDRUN_FONT ""
#endif

namespace crowdrun {

namespace {

double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

const Colour kLetterbox{0.06f, 0.06f, 0.08f, 1.0f};

// The window for the display: the phone's shape, as tall as fits with some room to spare.
void fitToDisplay(int& w, int& h) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  const float scale = std::min({1.0f, 0.92f * static_cast<float>(usable.h) / static_cast<float>(h),
                                0.92f * static_cast<float>(usable.w) / static_cast<float>(w)});
  w = std::max(180, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  h = std::max(320, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
}

}  // namespace

std::unique_ptr<DesktopApp> DesktopApp::open(const DesktopConfig& config, std::string& error, std::string& warning) {
  std::unique_ptr<DesktopApp> app(new DesktopApp());
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  bool started = false;
  {
    // A display library that finds no display says so in its own words; ours follow.
    QuietStderr quiet;
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0 ||
              SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  if (!started) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  app->sdlStarted_ = true;
  // With no display SDL falls back on a window nobody sees, and the game would run on unseen.
  // That window is only for those who ask for it by name (pictures taken without a screen).
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  if ((!asked || !*asked) && (chosen == "offscreen" || chosen == "dummy" || chosen == "evdev")) {
    error =
        "no display to open the window on (is DISPLAY or WAYLAND_DISPLAY set?); for pictures without a "
        "screen, run with SDL_VIDEODRIVER=offscreen";
    return nullptr;
  }

  int w = std::max(config.width, 90), h = std::max(config.height, 160);
  if (config.fitToDisplay) fitToDisplay(w, h);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  int samples = std::max(config.multisample, 0);
  while (true) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    app->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (app->window_) app->gl_ = SDL_GL_CreateContext(app->window_);
    bool again = false;
    if (app->gl_ && samples > 0 && !config.multisampleInSoftware) {
      // A software renderer smooths edges at a price a steady 60 frames cannot pay.
      SDL_GL_MakeCurrent(app->window_, app->gl_);
      const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      const std::string renderer = name ? name : "";
      again = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
    }
    if (app->gl_ && !again) break;
    if (app->gl_) {
      SDL_GL_MakeCurrent(app->window_, nullptr);
      SDL_GL_DeleteContext(app->gl_);
    }
    app->gl_ = nullptr;
    if (app->window_) SDL_DestroyWindow(app->window_);
    app->window_ = nullptr;
    if (samples == 0) {
      error = std::string("cannot open an OpenGL 3.3 window: ") + SDL_GetError();
      return nullptr;
    }
    samples = 0;
  }
  SDL_SetWindowMinimumSize(app->window_, 180, 320);
  {
    constexpr int kIcon = 64;
    std::vector<std::uint8_t> pixels = windowIconPixels(kIcon);
    if (SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIcon, kIcon, 32, kIcon * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(app->window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  app->fadeFrames_ = std::max(config.fadeFrames, 0);
  app->pauseOnFocusLoss_ = config.pauseOnFocusLoss;
  SDL_GL_MakeCurrent(app->window_, app->gl_);
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available (the driver offers " + std::to_string(epoxy_gl_version()) + ")";
    return nullptr;
  }
  if (config.vsync && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  if (!config.vsync) SDL_GL_SetSwapInterval(0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  app->imguiStarted_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(app->window_, app->gl_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  app->theme_ = std::make_unique<UiTheme>();
  std::string fontProblem;
  if (!app->theme_->load(config.fontPath.empty() ? CROWDRUN_FONT : config.fontPath, fontProblem)) warning = fontProblem;
  app->painter_ = std::make_unique<WidgetPainter>(*app->theme_);
  app->renderer_ = std::make_unique<SceneRenderer>();
  if (!app->renderer_->init(error)) return nullptr;
  app->ui_ = std::make_unique<UiRenderer>();
  if (!app->ui_->init(error)) return nullptr;

  // Without a sound device the sound says so itself, in one line.
  app->audio_ = std::make_unique<SdlAudio>(config.soundDevice);
  app->device_ = std::make_unique<DesktopDevice>();
  app->share_ = std::make_unique<DesktopShare>();
  // A video's countdown holds while the game is paused under the panel.
  DesktopApp* self = app.get();
  app->overlay_ = std::make_unique<AdvertOverlay>(app->share_.get(), [self] { return self->unpausedSeconds(); });
  return app;
}

DesktopApp::~DesktopApp() {
  overlay_.reset();
  renderer_.reset();  // its GL objects go while the context is there
  ui_.reset();
  painter_.reset();
  if (imguiStarted_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  theme_.reset();
  if (gl_ && frameFence_) glDeleteSync(static_cast<GLsync>(frameFence_));
  if (gl_) {
    // A context still current when deleted is only marked for deletion, and outlives the driver.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(gl_);
  }
  if (window_) SDL_DestroyWindow(window_);
  share_.reset();
  device_.reset();
  audio_.reset();
  if (sdlStarted_) SDL_Quit();
}

bool DesktopApp::quitRequested() const { return closed_ || (device_ && device_->quitRequested()); }

ScreenFit DesktopApp::fit() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return ScreenFit::fit(Vec2{static_cast<float>(w), static_cast<float>(h)});
}

void DesktopApp::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    device_->handleEvent(e);
    switch (e.type) {
      case SDL_QUIT: closed_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          // Keys let go while another window has the keyboard never come back as released.
          keys_.releaseAll();
          if (pauseOnFocusLoss_) pause();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: key(e); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION: pad(e); break;
      case SDL_MOUSEMOTION:
        mouse_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pending_.push_back({Pending::What::Drag, PointerSource::mouse(), mouse_});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        mouse_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        mouseDown_ = down;
        if (down) mouseClicked_ = true;
        // A touch screen's fingers come as finger events; their copies as mouse events are ImGui's.
        if (e.button.which != SDL_TOUCH_MOUSEID)
          pending_.push_back({down ? Pending::What::Press : Pending::What::Release, PointerSource::mouse(), mouse_});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const Vec2 at{e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
        const Pending::What what = e.type == SDL_FINGERDOWN ? Pending::What::Press
                                   : e.type == SDL_FINGERUP ? Pending::What::Release
                                                            : Pending::What::Drag;
        pending_.push_back({what, PointerSource::touch(static_cast<std::int64_t>(e.tfinger.fingerId)), at});
        break;
      }
      default: break;
    }
  }
}

void DesktopApp::key(const SDL_Event& e) {
  const bool down = e.type == SDL_KEYDOWN;
  const SDL_Keycode k = e.key.keysym.sym;
  const bool fresh = down && !e.key.repeat;
  if (fresh && k == SDLK_AC_BACK) {
    pending_.push_back({Pending::What::Back, {}, {}});
  } else if (fresh && k == SDLK_ESCAPE) {
    if (paused_)
      resume();
    else
      pause();
  } else if (fresh && (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))) {
    toggleFullscreen();
  } else if (!down || !paused_) {
    // Let go at any time; held down only while the game runs.
    if (k == SDLK_SPACE) keys_.setRun(down);
    if (k == SDLK_LEFT || k == SDLK_a) keys_.setLeft(down);
    if (k == SDLK_RIGHT || k == SDLK_d) keys_.setRight(down);
  }
}

void DesktopApp::pad(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX && !paused_)
      keys_.setStick(static_cast<float>(e.caxis.value) / 32767.0f);
    return;
  }
  const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
  switch (e.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_START:
      if (!down) break;
      if (paused_)
        resume();
      else
        pause();
      break;
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      if (!down || !paused_) keys_.setRun(down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      if (!down || !paused_) keys_.setLeft(down);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      if (!down || !paused_) keys_.setRight(down);
      break;
    default: break;
  }
}

double DesktopApp::unpausedSeconds() const {
  const double now = desktopSeconds();
  return now - pausedSeconds_ - (paused_ ? now - pausedSince_ : 0.0);
}

void DesktopApp::pause() {
  if (paused_) return;
  paused_ = true;
  pausedSince_ = desktopSeconds();
  // The fingers on the game are taken away, as a phone does when the game leaves the screen.
  router_.cancelAll();
  keys_.releaseAll();
  if (audio_) audio_->setHeld(true);
}

void DesktopApp::resume() {
  if (!paused_) return;
  paused_ = false;
  pausedSeconds_ += desktopSeconds() - pausedSince_;
  if (audio_) audio_->setHeld(false);
}

void DesktopApp::toggleFullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool DesktopApp::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void DesktopApp::choose(Engine& engine, PausePanel::Choice choice) {
  const std::uint64_t frame = engine.time().frameCount + 1;
  switch (choice) {
    case PausePanel::Choice::None: break;
    case PausePanel::Choice::Resume: resume(); break;
    case PausePanel::Choice::Sound:
    case PausePanel::Choice::Vibration: {
      // The game's own switches, between two frames; a replay flips them at the same place.
      InputEvent e;
      e.kind = choice == PausePanel::Choice::Sound ? InputEvent::Kind::Sound : InputEvent::Kind::Vibration;
      give(engine, e, frame);
      // The sound switch pauses the game's sound; the panel's hold stays on top of it.
      if (audio_) audio_->setHeld(true);
      break;
    }
    case PausePanel::Choice::Quit:
      // The game's back key: what it does is the game's rule, in the first frame after the panel.
      resume();
      router_.back();
      break;
  }
}

void DesktopApp::give(Engine& engine, const InputEvent& event, std::uint64_t frame) {
  // The recorder says where a replay will put the finger; the game gets that very position.
  applyInput(recorder_ ? recorder_->record(frame, event) : event, touches_, engine);
}

void DesktopApp::routePointers(Engine& engine, std::uint64_t frame, bool captured) {
  const ScreenFit f = fit();
  for (const Pending& p : pending_) {
    const Vec2 at = f.toGame(p.window);
    switch (p.what) {
      case Pending::What::Press: router_.press(p.source, at, captured); break;
      case Pending::What::Drag: router_.drag(p.source, at); break;
      case Pending::What::Release: router_.release(p.source, at); break;
      case Pending::What::Back: router_.back(); break;
    }
  }
  pending_.clear();
  keys_.update(router_);
  for (const InputEvent& e : router_.takeEvents()) give(engine, e, frame);

  Scene& scene = *engine.scene();
  for (const ObjectRef& ref : router_.takeClicks()) {
    GameObject* o = ref.get();
    const Button* b = o ? o->get<Button>() : nullptr;
    if (!b || !o->activeInHierarchy() || !b->interactable) continue;
    if (recorder_) recorder_->press(frame, InputRecorder::pressName(scene, *o));
    std::string why;
    if (!scene.press(*o, why)) engine.context().log().write("button " + o->name() + " did nothing: " + why);
    audio_->playOnce(kClickSource, "btnclick");  // every button clicks (not while the sound is off)
  }
}

Viewport DesktopApp::uncovered(const Viewport& vp, int dh, const ScreenRect& strip, float density) {
  if (strip.w <= 0.0f || strip.h <= 0.0f) return vp;
  // The pixels whose centres lie inside the strip (in pixels, from the top-left), with a margin
  // for those on its edge: only they are surely painted over.
  constexpr float kMargin = 0.01f;
  auto first = [](float edge) { return static_cast<int>(std::ceil(edge + kMargin - 0.5f)); };
  const int left = first(strip.x * density), right = first((strip.x + strip.w) * density - 2.0f * kMargin);
  const int top = first(strip.y * density), bottom = first((strip.y + strip.h) * density - 2.0f * kMargin);
  if (left > vp.x || right < vp.x + vp.width) return vp;  // not across the whole viewport
  // The same rows counted from the bottom, as OpenGL does: [low, high).
  const int low = dh - bottom, high = dh - top;
  Viewport v = vp;
  const int vpTop = vp.y + vp.height;
  if (low <= vp.y && high > vp.y) {  // along the bottom
    v.y = std::min(high, vpTop);
    v.height = vpTop - v.y;
  } else if (high >= vpTop && low < vpTop) {  // along the top
    v.height = std::max(low, vp.y) - vp.y;
  }
  return v;
}

void DesktopApp::paintBars(const Viewport& vp, int dw, int dh) {
  // The strips of the window beside the game's screen, often none or a pixel wide.
  const int right = vp.x + vp.width, top = vp.y + vp.height;
  const int bars[4][4] = {
      {0, 0, vp.x, dh}, {right, 0, dw - right, dh}, {vp.x, 0, vp.width, vp.y}, {vp.x, top, vp.width, dh - top}};
  glEnable(GL_SCISSOR_TEST);
  glClearColor(kLetterbox.x, kLetterbox.y, kLetterbox.z, 1.0f);
  for (const auto& b : bars) {
    if (b[2] <= 0 || b[3] <= 0) continue;
    glScissor(b[0], b[1], b[2], b[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

void DesktopApp::present() {
  if (!unshown_) return;
  unshown_ = false;
  SDL_GL_SwapWindow(window_);
  // At most one frame waits in the driver: one that takes frames faster than it draws them (no
  // vsync, a software renderer) would otherwise keep ever more of them in memory.
  if (frameFence_) {
    glClientWaitSync(static_cast<GLsync>(frameFence_), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    glDeleteSync(static_cast<GLsync>(frameFence_));
  }
  frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void DesktopApp::draw(Scene& scene, RgbImage* capture) {
  // The last frame's picture is finished by now, or nearly: it goes up before this one is begun.
  present();
  const double start = nowMs();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  ScreenFit winFit = fit();
  // The drawable may have more pixels than the window has points (a high-density screen).
  const float density = winFit.window.x > 0.0f ? static_cast<float>(dw) / winFit.window.x : 1.0f;
  // The phone's vibration shakes the camera inside the scene; the picture stays where it is.
  const Vec2 shake = device_->shakeOffset(desktopSeconds());

  glViewport(0, 0, dw, dh);
  Viewport vp;
  vp.x = static_cast<int>(std::lround(winFit.origin.x * density));
  vp.width = static_cast<int>(std::lround(winFit.size().x * density));
  vp.height = static_cast<int>(std::lround(winFit.size().y * density));
  vp.y = dh - static_cast<int>(std::lround(winFit.origin.y * density)) - vp.height;
  const ScreenRect screen{winFit.origin.x, winFit.origin.y, winFit.size().x, winFit.size().y};
  // The advert first: what its banner hides of the game is not drawn.
  ScreenRect banner;
  if (ads_ && !paused_) {  // under the panel, an advert stands still and takes no presses
    overlay_->draw(*ads_, screen);
    banner = overlay_->covered();
  }
  renderer_->draw(scene, particles_, vp, shake, uncovered(vp, dh, banner, density));
  paintBars(vp, dw, dh);
  // A software renderer fills the scene's pixels on its own threads from here on, while this one
  // lays out the widgets.
  glFlush();

  hud_.draw(winFit, *painter_, *ImGui::GetBackgroundDrawList());
  router_.setZones(
      painter_->draw(scene, winFit, router_.heldButton(), *ImGui::GetBackgroundDrawList(), desktopSeconds(), banner));
  storeNotice_.draw(screen, theme_.get());
  choice_ = PausePanel::Choice::None;
  if (paused_) {
    choice_ = pausePanel_.draw(screen, switches_, theme_.get());
  } else if (fadeLeft_ > 0 && fadeFrames_ > 0) {
    // A new scene comes up from black.
    const float a = static_cast<float>(fadeLeft_) / static_cast<float>(fadeFrames_);
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(screen.x, screen.y),
                                                  ImVec2(screen.x + screen.w, screen.y + screen.h),
                                                  IM_COL32(0, 0, 0, static_cast<int>(std::lround(255.0f * a))));
    --fadeLeft_;
  }
  ImGui::Render();
  ui_->draw(*ImGui::GetDrawData(), dw, dh);
  if (capture) *capture = Screenshot::read(dw, dh);
  times_.draw = nowMs() - start;
  // Shown at the start of the next frame's drawing: the renderer fills this frame's pixels while
  // the engine runs the next frame, instead of one waiting for the other. A picture read back is
  // finished already, and goes up at once.
  unshown_ = true;
  if (capture)
    present();
  else
    glFlush();
}

void DesktopApp::beginUiFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // ImGui's SDL backend asks SDL for the mouse, which can be stale (under Xvfb, or for events
  // that did not come from a real mouse): tell it what the events said.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(mouse_.x, mouse_.y);
  io.MouseDown[0] = mouseDown_ || mouseClicked_;
  mouseClicked_ = false;
  ImGui::NewFrame();
}

bool DesktopApp::step(Engine& engine, const BeforeFrame& before, RgbImage* capture) {
  if (!engine.scene()) return false;
  pollEvents();

  beginUiFrame();
  ImGuiIO& io = ImGui::GetIO();

  if (paused_) {
    // No game frame: the pointers are the panel's, and the game is drawn as it stands.
    pending_.clear();
    router_.takeClicks();
    const Context& ctx = engine.context();
    const bool haveStore = ctx.services.store != nullptr;
    switches_ = {!haveStore || switchOn(InputEvent::Kind::Sound, ctx),
                 !haveStore || switchOn(InputEvent::Kind::Vibration, ctx)};
    times_.update = 0.0;
    draw(*engine.scene(), capture);
    if (haveStore || choice_ == PausePanel::Choice::Resume || choice_ == PausePanel::Choice::Quit)
      choose(engine, choice_);
    return true;
  }

  // Presses on an advert (or anything else ImGui shows) are not the game's.
  const bool captured = io.WantCaptureMouse || overlay_->covering();
  const std::uint64_t frame = engine.time().frameCount + 1;
  {
    ComingFrameEvents coming(engine);
    routePointers(engine, frame, captured);
    if (before && engine.scene()) before(frame, touches_, *engine.scene());
  }

  touches_.emit(input_);
  const double start = nowMs();
  engine.frame(kFrameSeconds);
  storeNotice_.update();
  times_.update = nowMs() - start;
  Scene* scene = engine.scene();
  if (!scene) {
    ImGui::EndFrame();
    return false;
  }
  if (engine.scenesLoaded() != loads_) {
    loads_ = engine.scenesLoaded();
    particles_.clear();
    painter_->forgetScene();
    renderer_->forgetScene();
    fadeLeft_ = fadeFrames_;
  }
  particles_.update(*scene, engine.time().deltaTime);
  hud_.update(*scene, static_cast<float>(kFrameSeconds), loads_);
  draw(*scene, capture);
  return true;
}

void DesktopApp::setStore(PreferenceStore* store, std::vector<std::string> notices) {
  storeNotice_.watch(store, std::move(notices));
}

StoreNotice::Choice DesktopApp::askAboutStore(const StoreOpening& opening, RgbImage* capture) {
  present();  // a game frame still to show goes up before the panel's
  pollEvents();
  pending_.clear();  // no game to give them to
  resume();          // nor one to pause: the panel is already in the way
  beginUiFrame();
  const ScreenFit f = fit();
  const StoreNotice::Choice choice =
      StoreNotice::drawPanel(opening, ScreenRect{f.origin.x, f.origin.y, f.size().x, f.size().y}, theme_.get());
  ImGui::Render();
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, dw, dh);
  glClearColor(kLetterbox.x, kLetterbox.y, kLetterbox.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ui_->draw(*ImGui::GetDrawData(), dw, dh);
  if (capture) *capture = Screenshot::read(dw, dh);
  SDL_GL_SwapWindow(window_);
  return choice;
}

}  // namespace crowdrun
