// interface layout: anchor, size and offset to screen rectangles, nested in widget ancestors
#include "desktop/widget_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/screen_fit.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

void expectRect(const PixelRect& r, Vec2 min, Vec2 max, const std::string& what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST(WidgetLayout, PlacesByAnchorSizeAndPixelOffsetInTheParent) {
  const PixelRect screen{{0, 0}, {720, 1280}};
  const PixelRect inset{{100, 200}, {300, 600}};  // 200 x 400, off the origin
  struct Case {
    const char* what;
    PixelRect parent;
    Vec2 anchor, size, offset;
    Vec2 min, max;
  };
  const Case cases[] = {
      {"centred half", screen, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {180, 320}, {540, 960}},
      {"whole screen", screen, {0.5f, 0.5f}, {1, 1}, {0, 0}, {0, 0}, {720, 1280}},
      {"top band: origin is bottom-left", screen, {0.5f, 0.9f}, {1, 0.2f}, {0, 0}, {0, 1024}, {720, 1280}},
      {"bottom-left corner hangs out", screen, {0, 0}, {0.2f, 0.1f}, {0, 0}, {-72, -64}, {72, 64}},
      {"pixel offset moves it, right and up", screen, {0.5f, 0.5f}, {0.1f, 0.1f}, {30, -40}, {354, 536}, {426, 664}},
      {"fractions are of the parent", inset, {0.5f, 0.5f}, {0.5f, 0.25f}, {0, 0}, {150, 350}, {250, 450}},
      {"anchor in the parent, not the screen", inset, {1, 1}, {0.1f, 0.1f}, {0, 0}, {290, 580}, {310, 620}},
      {"a negative size is the same box", screen, {0.5f, 0.5f}, {-0.5f, 0.5f}, {0, 0}, {180, 320}, {540, 960}},
      {"zero size is a point", screen, {0.25f, 0.75f}, {0, 0}, {0, 0}, {180, 960}, {180, 960}},
  };
  for (const Case& c : cases) {
    Widget w;
    w.anchor = c.anchor;
    w.size = c.size;
    w.offset = c.offset;
    expectRect(WidgetLayout::place(w, c.parent), c.min, c.max, c.what);
  }
}

// The scene's widgets in drawing order, each in the rectangle of its nearest widget ancestor.
TEST(WidgetLayout, NestsInWidgetAncestorsAndSkipsInactiveBranches) {
  Engine engine{Services{}};
  engine.addScene(1, "ui", [](Scene& s, std::string&) {
    auto widget = [&](GameObject& o, Vec2 anchor, Vec2 size, Vec2 offset = {0, 0}) {
      Widget& w = o.add<Widget>();
      w.anchor = anchor;
      w.size = size;
      w.offset = offset;
    };
    GameObject& canvas = s.create("canvas");
    widget(canvas, {0.5f, 0.5f}, {1, 1});
    GameObject& panel = s.create("panel", &canvas);
    widget(panel, {0.5f, 0.5f}, {0.5f, 0.5f});        // 180..540 x 320..960
    GameObject& holder = s.create("holder", &panel);  // no widget: its children use the panel
    GameObject& button = s.create("button", &holder);
    widget(button, {0.5f, 0.0f}, {0.5f, 0.25f}, {0, 10});
    GameObject& hidden = s.create("hidden", &canvas);
    hidden.setActive(false);
    widget(hidden, {0.5f, 0.5f}, {1, 1});
    GameObject& underHidden = s.create("underHidden", &hidden);
    widget(underHidden, {0.5f, 0.5f}, {1, 1});
    GameObject& second = s.create("second");  // another top-level widget, drawn after the canvas tree
    widget(second, {0, 1}, {0.5f, 0.1f});
    return true;
  });
  ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();

  const auto placed = WidgetLayout::layout(*engine.scene(), {720, 1280});
  std::vector<std::string> names;
  for (const auto& p : placed) names.push_back(p.object->name());
  EXPECT_EQ(names, (std::vector<std::string>{"canvas", "panel", "button", "second"}));
  ASSERT_EQ(placed.size(), 4u);
  expectRect(placed[1].rect, {180, 320}, {540, 960}, "panel");
  expectRect(placed[2].rect, {270, 250}, {450, 410}, "button: bottom edge of the panel, 10 px up");
  expectRect(placed[3].rect, {-180, 1216}, {180, 1344}, "second");
  EXPECT_EQ(placed[2].depth, 2);
}

TEST(ScreenFit, KeepsThePhoneShapeCentredAndMapsBothWays) {
  struct Case {
    const char* what;
    Vec2 window;
    float scale;
    Vec2 origin;
  };
  const Case cases[] = {
      {"exact", {720, 1280}, 1.0f, {0, 0}},
      {"half size", {360, 640}, 0.5f, {0, 0}},
      {"wide window: bars left and right", {1920, 1080}, 1080.0f / 1280.0f, {(1920 - 720 * 1080.0f / 1280.0f) / 2, 0}},
      {"tall window: bars above and below", {720, 1600}, 1.0f, {0, 160}},
  };
  for (const Case& c : cases) {
    const ScreenFit f = ScreenFit::fit(c.window);
    EXPECT_FLOAT_EQ(f.scale, c.scale) << c.what;
    EXPECT_NEAR(f.origin.x, c.origin.x, 1e-3f) << c.what;
    EXPECT_NEAR(f.origin.y, c.origin.y, 1e-3f) << c.what;
    // The window's top-left corner of the game is the game's (0, 1280); y runs the other way.
    const Vec2 topLeft = f.toGame(f.origin);
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(topLeft.y, 1280.0f, 1e-3f) << c.what;
    const Vec2 p{123.0f, 456.0f};
    const Vec2 back = f.toGame(f.toWindow(p));
    EXPECT_NEAR(back.x, p.x, 1e-2f) << c.what;
    EXPECT_NEAR(back.y, p.y, 1e-2f) << c.what;
    EXPECT_TRUE(f.contains(f.toWindow({1, 1}))) << c.what;
  }
  const ScreenFit wide = ScreenFit::fit({1920, 1080});
  EXPECT_FALSE(wide.contains({10, 500})) << "the bar beside the game is not the game";
}

}  // namespace
}  // namespace crowdrun
