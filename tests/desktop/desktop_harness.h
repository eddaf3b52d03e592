// window test helpers: an offscreen 720 x 1280 window (Mesa's software renderer, no screen or
// sound needed), pictures taken of it, and what to look for in them
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include "desktop/desktop_app.h"
#include "desktop/desktop_device.h"
#include "desktop/desktop_share.h"
#include "desktop/screenshot.h"
#include "desktop/sdl_audio.h"
#include "desktop/widget_layout.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace crowdrun::desktoptest {

using Rgb = std::array<std::uint8_t, 3>;

// Mesa's software driver and the libraries it brings in leave a few blocks behind when they are
// unloaded at the end of each window's life, which the leak checker of a sanitizer build would
// count against every window test. Keeping everything a window loads loaded for the whole run
// keeps those blocks reachable; our own leaks are still found.
inline int keepLoaded(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] == '/') ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

inline void useOffscreenDrivers() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  static const bool pinned = [] {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (SDL_Window* w = SDL_CreateWindow("driver", 0, 0, 16, 16, SDL_WINDOW_OPENGL)) {
      if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
        ::dl_iterate_phdr(keepLoaded, nullptr);
        SDL_GL_MakeCurrent(w, nullptr);
        SDL_GL_DeleteContext(c);
      }
      SDL_DestroyWindow(w);
    }
    SDL_Quit();
    return true;
  }();
  (void)pinned;
}

inline float distance(Rgb p, Colour c) {
  const float dr = static_cast<float>(p[0]) - c.x * 255.0f, dg = static_cast<float>(p[1]) - c.y * 255.0f,
              db = static_cast<float>(p[2]) - c.z * 255.0f;
  return std::sqrt(dr * dr + dg * dg + db * db);
}
inline float distance(Rgb a, Rgb b) { return distance(a, Colour{b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, 1.0f}); }

// Hue in degrees and saturation of a colour, to match shaded surfaces against their material.
inline void hueSat(float r, float g, float b, float& hue, float& sat) {
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  sat = hi > 0.0f ? d / hi : 0.0f;
  if (d <= 1e-6f) {
    hue = 0.0f;
    return;
  }
  if (hi == r)
    hue = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
  else if (hi == g)
    hue = 60.0f * ((b - r) / d + 2.0f);
  else
    hue = 60.0f * ((r - g) / d + 4.0f);
}

// A lit, shaded or fogged surface still has its material's hue.
inline bool sameHue(Rgb p, Colour c, float degrees = 20.0f) {
  float h1, s1, h2, s2;
  hueSat(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h1, s1);
  hueSat(c.x, c.y, c.z, h2, s2);
  const float dh = std::fabs(h1 - h2);
  return std::min(dh, 360.0f - dh) <= degrees && s1 > s2 * 0.4f;
}

// The picture is the game screen one to one: game pixels from the bottom-left.
inline Rgb pixel(const RgbImage& img, Vec2 game) {
  const int x = std::clamp(static_cast<int>(std::floor(game.x)), 0, img.width - 1);
  const int y = std::clamp(img.height - 1 - static_cast<int>(std::floor(game.y)), 0, img.height - 1);
  return img.at(x, y);
}

inline int countNear(const RgbImage& img, const PixelRect& r, Colour c, float tolerance) {
  int n = 0;
  for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
    for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
      if (x >= 0 && y >= 0 && x < img.width && y < img.height &&
          distance(pixel(img, {x + 0.5f, y + 0.5f}), c) <= tolerance)
        ++n;
  return n;
}

inline float fractionNear(const RgbImage& img, Colour c, float tolerance) {
  const PixelRect all{{0, 0}, {static_cast<float>(img.width), static_cast<float>(img.height)}};
  return static_cast<float>(countNear(img, all, c, tolerance)) / static_cast<float>(img.width * img.height);
}

// Set CROWDRUN_TEST_PICTURES to a folder to keep the pictures the tests look at.
inline void keep(const RgbImage& img, const std::string& name) {
  const char* dir = std::getenv("CROWDRUN_TEST_PICTURES");
  if (!dir || !*dir) return;
  std::string error;
  if (!Screenshot::writePng(img, std::string(dir) + "/" + name + ".png", error)) ADD_FAILURE() << error;
}

// Not blank: many colours, none of them nearly everywhere.
inline void expectNotBlank(const RgbImage& img, const std::string& what) {
  ASSERT_FALSE(img.empty()) << what;
  std::set<int> colours;
  std::map<int, int> counts;
  for (std::size_t i = 0; i + 2 < img.pixels.size(); i += 3) {
    const int key = (img.pixels[i] >> 3) << 10 | (img.pixels[i + 1] >> 3) << 5 | (img.pixels[i + 2] >> 3);
    colours.insert(key);
    ++counts[key];
  }
  int most = 0;
  for (const auto& [k, n] : counts) most = std::max(most, n);
  EXPECT_GT(colours.size(), 30u) << what << ": hardly any colours";
  EXPECT_LT(static_cast<float>(most) / static_cast<float>(img.width * img.height), 0.9f)
      << what << ": one colour everywhere";
}

// Where an object's widget is on the screen.
inline PixelRect rectOf(const Scene& scene, const GameObject& o) {
  for (const auto& p : WidgetLayout::layout(scene, {720, 1280}))
    if (p.object == &o) return p.rect;
  ADD_FAILURE() << o.name() << " has no widget on the screen";
  return {};
}

inline PixelRect around(Vec2 centre, float half) { return {centre - Vec2{half}, centre + Vec2{half}}; }

// Every widget under `root` (or the whole scene) shows what it holds: a text its letters, a gauge
// its fill in the fill colour, a button a face that stands out from what is around it.
inline void expectWidgetsShown(const Scene& scene, const RgbImage& img, const GameObject* root,
                               const std::string& what) {
  auto under = [root](const GameObject* o) {
    for (; o; o = o->parent())
      if (o == root) return true;
    return root == nullptr;
  };
  int checked = 0;
  for (const PlacedWidget& p : WidgetLayout::layout(scene, {720, 1280})) {
    const GameObject& o = *p.object;
    if (!under(&o)) continue;
    const PixelRect r = p.rect;
    const std::string where = what + ": " + o.name();
    if (const Slider* s = o.get<Slider>()) {
      const float span = s->maxValue - s->minValue;
      const float t = span != 0.0f ? std::clamp((s->value - s->minValue) / span, 0.0f, 1.0f) : 0.0f;
      if (t > 0.15f) {
        const Rgb filled = pixel(img, {r.min.x + r.size().x * t * 0.5f, r.min.y + r.size().y * 0.3f});
        EXPECT_TRUE(sameHue(filled, s->fill) && distance(filled, s->fill) < 60.0f)
            << where << ": the gauge's fill is not in its colour";
      }
      if (t < 0.85f) {
        const Rgb empty = pixel(img, {r.min.x + r.size().x * (t + 1.0f) * 0.5f, r.min.y + r.size().y * 0.3f});
        EXPECT_GT(distance(empty, s->fill), 60.0f) << where << ": the gauge is filled past its value";
      }
      ++checked;
    }
    if (o.get<Button>()) {
      const Rgb face = pixel(img, {r.min.x + r.size().x * 0.05f + 4.0f, r.min.y + r.size().y * 0.4f});
      const Rgb outside = pixel(img, {r.centre().x, r.max.y + 6.0f});
      EXPECT_GT(distance(face, outside), 30.0f) << where << ": the button does not stand out";
      ++checked;
    } else if (const Text* t = o.get<Text>(); t && !t->text.empty() && t->colour.w > 0.5f) {
      EXPECT_GE(countNear(img, r, t->colour, 40.0f), 12) << where << ": no letters of \"" << t->text << "\"";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << what << ": nothing to look at";
}

// A window for one test, with an engine whose scene the test builds.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { open(720, 1280); }
  // The window, or a new one in its place, of `width` x `height` points.
  void open(int width, int height) {
    engine_.reset();
    app_.reset();
    useOffscreenDrivers();
    DesktopConfig config;
    config.width = width;
    config.height = height;
    config.soundDevice = false;
    config.multisample = 0;  // Mesa loses a megabyte with every multisampled window it closes
    config.fadeFrames = 0;   // pictures of the scene itself, from its first frame
    config.pauseOnFocusLoss = false;
    std::string error, warning;
    app_ = DesktopApp::open(config, error, warning);
    ASSERT_TRUE(app_) << error;
    EXPECT_EQ(warning, "");
  }
  void TearDown() override {
    engine_.reset();  // the engine goes before the window whose services it uses
    app_.reset();
  }

  Services services() {
    Services s;
    s.input = &app_->input();
    s.audio = &app_->audio();
    s.device = &app_->device();
    s.share = &app_->share();
    return s;
  }
  Engine& makeEngine(SceneBuilder build, Services s) {
    engine_ = std::make_unique<Engine>(s);
    engine_->addScene(1, "test", std::move(build));
    EXPECT_TRUE(engine_->loadNow(1)) << engine_->lastError();
    return *engine_;
  }
  Engine& makeEngine(SceneBuilder build) { return makeEngine(std::move(build), services()); }

  // Runs `frames` frames and returns the picture of the last.
  RgbImage shoot(int frames = 1, const DesktopApp::BeforeFrame& before = {}) {
    RgbImage img;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(++shots_);
    for (int i = 0; i < frames; ++i) {
      const bool ok = app_->step(*engine_, before, i + 1 == frames ? &img : nullptr);
      EXPECT_TRUE(ok);
      if (!ok) break;
    }
    keep(img, name);
    return img;
  }

  std::unique_ptr<DesktopApp> app_;
  std::unique_ptr<Engine> engine_;
  int shots_ = 0;
};

}  // namespace crowdrun::desktoptest
