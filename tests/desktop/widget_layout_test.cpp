// interface layout: anchor, size and offset to screen rectangles, nested in widget ancestors
#include "desktop/widget_layout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/screen_fit.h"
#include "platform/context.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

// Checks how a widget's anchor, size and offset become pixel rectangles, with the origin at the
// bottom left and y running up. Single widgets and a small tree are compared with rectangles
// worked out by hand. For the layout that keeps notes between calls, the yardstick is a fresh
// WidgetLayout::layout of the same scene, so a stale note shows as a wrong object, depth or
// rectangle. The last test covers the fit of the 720 x 1280 game picture into windows of other
// shapes. Corners are compared within a thousandth of a pixel because they come from float
// arithmetic.
void expectRect(const PixelRect& r, Vec2 min, Vec2 max, const std::string& what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

// One rule gives the expected boxes: the centre is the parent's min plus anchor times parent size
// plus offset, and the box reaches half of size times parent size to each side. For the
// quarter-high box in the inset, the centre is (100 + 0.5 * 200, 200 + 0.5 * 400) = (200, 400) and
// both half extents are 50, hence 150..250 by 350..450.
TEST(WidgetLayout, PlacesByAnchorSizeAndPixelOffsetInTheParent) {
  const PixelRect screen{{0, 0}, {720, 1280}};
  const PixelRect inset{{100, 200}, {300, 600}};  // 200 x 400, off the origin
  struct Case {
    const char* what;
    PixelRect parent;
    Vec2 anchor, size, offset;
    Vec2 min, max;
  };
  // In the negative case half the width is -0.5 * 720 / 2 = -180; the corners must still come back
  // ordered, 180 to 540. The offset is in pixels and is not scaled by the parent: 360 + 30 = 390
  // and 640 - 40 = 600 are the centre in that case.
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
    // Not switched off itself: it has to be left out because its parent is inactive.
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
  // A parent comes before its children and siblings keep the order they were made in, so the
  // second top-level widget follows the whole canvas tree.
  EXPECT_EQ(names, (std::vector<std::string>{"canvas", "panel", "button", "second"}));
  ASSERT_EQ(placed.size(), 4u);
  expectRect(placed[1].rect, {180, 320}, {540, 960}, "panel");
  // The panel is 360 x 640, so the button is 180 x 160, centred at x 360 and y 320 + 10 = 330.
  expectRect(placed[2].rect, {270, 250}, {450, 410}, "button: bottom edge of the panel, 10 px up");
  // Centred on the screen's top-left corner (0, 1280) and 360 x 128 in size, so half of it hangs
  // out each way; nothing clips it.
  expectRect(placed[3].rect, {-180, 1216}, {180, 1344}, "second");
  // Depth counts widget ancestors, here canvas and panel; with the holder counted it would be 3.
  EXPECT_EQ(placed[2].depth, 2);
}

// Frame after frame the layout walks only what it noted leads to a widget; whatever the scene
// does in between, it gives what a walk of the whole scene gives.
TEST(WidgetLayout, NotedLayoutFollowsEveryChangeOfTheScene) {
  Engine engine{Services{}};
  engine.addScene(1, "ui", [](Scene& s, std::string&) {
    auto widget = [&](GameObject& o, Vec2 anchor, Vec2 size) {
      Widget& w = o.add<Widget>();
      w.anchor = anchor;
      w.size = size;
    };
    GameObject& canvas = s.create("canvas");
    widget(canvas, {0.5f, 0.5f}, {1, 1});
    widget(s.create("left", &canvas), {0.25f, 0.5f}, {0.5f, 0.5f});
    widget(s.create("right", &canvas), {0.75f, 0.5f}, {0.5f, 0.5f});
    GameObject& label = s.create("label", s.findByName("left"));
    widget(label, {0.5f, 0.9f}, {0.8f, 0.1f});
    GameObject& crowd = s.create("crowd");  // no widgets: not walked frame after frame
    for (int i = 0; i < 3; ++i) s.create("member", &crowd);
    // Starts inactive, so it is missing from the layout until a later change shows it.
    GameObject& later = s.create("later", &canvas);
    later.setActive(false);
    widget(later, {0.5f, 0.1f}, {1, 0.1f});
    return true;
  });
  ASSERT_TRUE(engine.loadNow(1)) << engine.lastError();
  Scene& s = *engine.scene();
  GameObject& canvas = *s.findByName("canvas");
  // These references serve the whole list of changes, so no change after the one that destroys
  // left may use it. The label, once its child, has been moved to the top by then.
  GameObject& left = *s.findByName("left");
  GameObject& right = *s.findByName("right");
  GameObject& label = *s.findByName("label");
  GameObject& crowd = *s.findByName("crowd");

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The changes add up: each starts from the scene the one before it left, so their order matters.
  const Change changes[] = {
      {"nothing", [] {}},
      {"a widget moves",
       [&] {
         // Only numbers change here, not the tree, so rectangles have to be worked out again even
         // where the noted structure still holds.
         label.get<Widget>()->offset = {12, -7};
       }},
      {"siblings reorder", [&] { left.setParent(&canvas, false); }},
      {"a widget changes parent", [&] { label.setParent(&right, false); }},
      {"a widget goes under an object without widgets", [&] { label.setParent(crowd.children()[1], false); }},
      {"and back to the top", [&] { label.setParent(nullptr, false); }},
      {"one is shown", [&] { s.findByName("later")->setActive(true); }},
      {"one is hidden", [&] { right.setActive(false); }},
      {"one is to be destroyed", [&] { s.destroy(left); }},
      {"the frame ends", [&] { engine.frame(1.0f / 60.0f); }},
      {"one is made",
       [&] {
         // The widget is added to an object that is itself new, after the layout has already noted
         // the canvas and its children.
         s.create("new", &canvas).add<Widget>().size = {0.2f, 0.2f};
       }},
      {"the crowd moves", [&] { crowd.children()[0]->setParent(crowd.children()[2], false); }},
  };
  // One object for all the changes, so whatever it noted before a change is still there when it
  // meets the next one.
  WidgetLayout noted;
  for (const Change& c : changes) {
    c.make();
    // The first pass meets the change; the second finds the scene unchanged and must give the same
    // result again.
    for (int twice = 0; twice < 2; ++twice) {
      const auto& got = noted.update(s, {720, 1280});
      const auto want = WidgetLayout::layout(s, {720, 1280});
      // A difference in length stops the test before the loop indexes past the end of got.
      ASSERT_EQ(got.size(), want.size()) << c.what;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].object, want[i].object) << c.what << ", widget " << i;
        EXPECT_EQ(got[i].depth, want[i].depth) << c.what << ", widget " << i;
        expectRect(got[i].rect, want[i].rect.min, want[i].rect.max, c.what);
      }
    }
  }
}

// A scene made where the last one stood, with as many objects made as many times, is another
// scene: nothing noted of the old one is used.
TEST(WidgetLayout, ASceneInThePlaceOfTheLastIsWalkedAfresh) {
  Context ctx;
  std::optional<Scene> scene;
  // Outlives both scenes, so on the second pass it still holds what it noted of a scene that is
  // gone.
  WidgetLayout noted;
  for (const bool nested : {false, true}) {
    // emplace destroys the old scene and builds the new one in the same storage, so address,
    // number and name are all the same and cannot tell the two apart.
    scene.emplace(ctx, 1, "ui");
    GameObject& canvas = scene->create("canvas");
    canvas.add<Widget>().size = {1, 1};
    GameObject& a = scene->create("a", &canvas);
    a.add<Widget>().size = {0.5f, 0.5f};
    // The one difference between the passes. Under the canvas b is 360 x 640; under a, itself half
    // the canvas, it is 180 x 320 and one level deeper, so old notes would give a wrong depth and
    // size.
    scene->create("b", nested ? &a : &canvas).add<Widget>().size = {0.5f, 0.5f};
    const auto& got = noted.update(*scene, {720, 1280});
    const auto want = WidgetLayout::layout(*scene, {720, 1280});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].object, want[i].object) << "widget " << i;
      EXPECT_EQ(got[i].depth, want[i].depth) << "widget " << i;
      expectRect(got[i].rect, want[i].rect.min, want[i].rect.max, want[i].object->name());
    }
  }
}

// The scale is the smaller of width / 720 and height / 1280, and the space left over is split
// evenly. For 1920 x 1080 that is 0.84375, a picture 607.5 wide and bars of 656.25; for 720 x 1600
// it is 1, with (1600 - 1280) / 2 = 160 above and below.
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
    // A wider tolerance than above, as the point has gone through two float conversions.
    EXPECT_NEAR(back.x, p.x, 1e-2f) << c.what;
    EXPECT_NEAR(back.y, p.y, 1e-2f) << c.what;
    // contains takes window coordinates, so the point just inside the game's bottom-left corner is
    // converted first.
    EXPECT_TRUE(f.contains(f.toWindow({1, 1}))) << c.what;
  }
  const ScreenFit wide = ScreenFit::fit({1920, 1080});
  // x = 10 lies in the left bar, which ends at 656.25.
  EXPECT_FALSE(wide.contains({10, 500})) << "the bar beside the game is not the game";
}

}  // namespace
}  // namespace crowdrun
