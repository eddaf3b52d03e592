// pictures of scenes built here: a running crowd of a thousand drawn instanced where each member
// is, the arena with both teams and their gauges, light, fog, lines, particles and unknown shapes,
// shapes at the edge of the view, and a window of another shape than the phone's
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "desktop/scene_renderer.h"
#include "desktop/ui_theme.h"
#include "desktop_harness.h"
#include "platform/store.h"

namespace crowdrun {
namespace {

using namespace desktoptest;

const Colour kSky{0.83f, 0.91f, 1.0f, 1.0f};
const Colour kCrowd{0.165f, 0.482f, 0.965f, 1.0f};
const Colour kEnemy{0.886f, 0.231f, 0.231f, 1.0f};
const Colour kGround{0.85f, 0.85f, 0.85f, 1.0f};

GameObject& camera(Scene& s, Vec3 position, Vec3 euler, Colour background = kSky) {
  GameObject& c = s.create("camera");
  c.setPosition(position);
  c.setEulerAngles(euler);
  c.add<Camera>().background = background;
  return c;
}

GameObject& shape(Scene& s, const std::string& name, const std::string& mesh, const std::string& material, Vec3 at,
                  Vec3 scale = Vec3{1.0f}, GameObject* parent = nullptr) {
  GameObject& o = s.create(name, parent);
  o.setPosition(at);
  o.setLocalScale(scale);
  Renderer& r = o.add<Renderer>();
  r.mesh = mesh;
  r.material = material;
  return o;
}

// Moves its object along +z at a steady pace.
class Runner : public Behaviour {
 public:
  std::string_view className() const override { return "Runner"; }
  void onFrame() override { gameObject().translate(Vec3{0.0f, 0.0f, 6.0f * time().deltaTime}, Space::World); }
};

// Keeps the camera at a fixed offset from its target.
class Follow : public Behaviour {
 public:
  explicit Follow(ObjectRef target) : target_(std::move(target)) {}
  std::string_view className() const override { return "Follow"; }
  void onLateFrame() override {
    if (GameObject* t = target_.get()) gameObject().setPosition(Vec3{0.0f, 9.0f, t->position().z - 9.0f});
  }

 private:
  ObjectRef target_;
};

// Where a world point shows on the screen, by the engine's own camera maths.
Vec3 onScreen(const Scene& scene, Vec3 world) {
  const GameObject* cam = scene.mainCamera();
  return cam->get<Camera>()->worldToScreen(world, {720.0f, 1280.0f});
}

using ScenePictures = WindowTest;

TEST_F(ScenePictures, ARunningCrowdOfAThousandIsDrawnWhereEachMemberIsInOneDrawPerShape) {
  std::vector<GameObject*> crowd;
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("crowd", kCrowd);
    s.setMaterial("ground", kGround);
    shape(s, "ground", "box", "ground", {0.0f, -0.25f, 150.0f}, {14.0f, 0.5f, 400.0f});
    GameObject& parent = s.create("Player");
    // Off to the left, so a mirrored view would show it on the wrong side.
    for (int row = 0; row < 40; ++row)
      for (int col = 0; col < 25; ++col) {
        GameObject& m = shape(s, "member", "character", "crowd", {-5.5f + 0.22f * col, 1.0f, 4.0f + 0.5f * row},
                              Vec3{0.5f}, &parent);
        m.addBehaviour<Runner>();
        crowd.push_back(&m);
      }
    camera(s, {0.0f, 9.0f, -5.0f}, {32.0f, 0.0f, 0.0f}).addBehaviour<Follow>(ObjectRef(crowd.front()));
    return true;
  });
  const float startZ = crowd.front()->position().z;
  const RgbImage img = shoot(30);
  EXPECT_GT(crowd.front()->position().z, startZ + 2.5f) << "the crowd ran";
  expectNotBlank(img, "crowd");

  // Every member and the ground is drawn or left out; none with a part on the screen is left out.
  const auto stats = app_->renderStats();
  EXPECT_EQ(stats.instances + stats.culled, 1001);
  int showing = 0;
  for (const GameObject* m : crowd) {
    bool shows = false;
    for (Vec3 part :
         {Vec3{0.0f, 0.9f, 0.0f}, Vec3{0.0f, -0.5f, 0.0f}, Vec3{-0.18f, 0.0f, 0.0f}, Vec3{0.18f, 0.0f, 0.0f}}) {
      const Vec3 p = onScreen(*engine_->scene(), m->position() + part);
      shows = shows || (p.z > 0.0f && p.x >= 0.0f && p.x < 720.0f && p.y >= 0.0f && p.y < 1280.0f);
    }
    showing += shows ? 1 : 0;
  }
  EXPECT_GT(showing, 900);
  EXPECT_GE(stats.instances, showing + 1) << "every member in sight and the ground";
  EXPECT_LE(stats.drawCalls, 3) << "characters near and far in a draw each, one for the box: not one per member";

  // The front row is in nobody's shadow: each of its members shows in the crowd's colour.
  int seen = 0;
  for (int col = 0; col < 25; col += 3) {
    const GameObject& m = *crowd[static_cast<std::size_t>(col)];
    const Vec3 p = onScreen(*engine_->scene(), m.position() + Vec3{0.0f, 0.45f, 0.0f});
    ASSERT_GT(p.z, 0.0f);
    const Rgb got = pixel(img, {p.x, p.y});
    EXPECT_TRUE(sameHue(got, kCrowd)) << "member " << col << " at " << p.x << "," << p.y << " shows " << int(got[0])
                                      << "," << int(got[1]) << "," << int(got[2]);
    EXPECT_LT(p.x, 360.0f) << "left of the middle";
    ++seen;
  }
  EXPECT_GT(seen, 5);
  // Beside the crowd, on its right, is the ground.
  const Vec3 right = onScreen(*engine_->scene(), crowd.front()->position() + Vec3{7.5f, 0.0f, 2.0f});
  EXPECT_FALSE(sameHue(pixel(img, {right.x, right.y}), kCrowd));
}

TEST_F(ScenePictures, TheArenaShowsBothTeamsAndTheirGaugesFilledToTheirValues) {
  std::vector<GameObject*> crowd, enemies;
  GameObject* giant = nullptr;
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("crowd", kCrowd);
    s.setMaterial("enemy", kEnemy);
    s.setMaterial("giant", Colour{0.56f, 0.12f, 0.12f, 1.0f});
    s.setMaterial("platform", Colour{0.88f, 0.48f, 0.66f, 1.0f});
    shape(s, "arena", "box", "platform", {0.0f, -0.25f, 222.0f}, {24.0f, 0.5f, 24.0f});
    for (int i = 0; i < 12; ++i)
      crowd.push_back(
          &shape(s, "member", "character", "crowd", {-6.0f + (i % 4) * 1.0f, 1.0f, 214.0f + (i / 4) * 1.2f}));
    for (int i = 0; i < 8; ++i)
      enemies.push_back(
          &shape(s, "enemy", "character", "enemy", {4.0f + (i % 4) * 1.0f, 1.0f, 218.0f + (i / 4) * 1.2f}));
    giant = &shape(s, "giant", "character", "giant", {0.0f, 3.0f, 229.0f}, Vec3{3.0f});
    camera(s, {0.0f, 14.0f, 200.0f}, {35.0f, 0.0f, 0.0f});
    GameObject& canvas = s.create("canvas");
    canvas.add<Canvas>();
    canvas.add<Widget>().size = {1.0f, 1.0f};
    auto gauge = [&](const char* name, float x, float value, Colour fill) {
      GameObject& g = s.create(name, &canvas);
      Widget& w = g.add<Widget>();
      w.anchor = {x, 0.88f};
      w.size = {0.35f, 0.03f};
      Slider& sl = g.add<Slider>();
      sl.maxValue = 12.0f;
      sl.value = value;
      sl.fill = fill;
    };
    gauge("playernosslider", 0.3f, 9.0f, kCrowd);
    gauge("enemynosslider", 0.7f, 3.0f, kEnemy);
    return true;
  });
  const RgbImage img = shoot(2);
  expectNotBlank(img, "arena");
  const Scene& scene = *engine_->scene();
  for (GameObject* m : crowd) {
    const Vec3 p = onScreen(scene, m->position() + Vec3{0.0f, -0.1f, 0.0f});
    EXPECT_TRUE(sameHue(pixel(img, {p.x, p.y}), kCrowd)) << "crowd member at " << p.x << "," << p.y;
  }
  for (GameObject* e : enemies) {
    const Vec3 p = onScreen(scene, e->position() + Vec3{0.0f, -0.1f, 0.0f});
    EXPECT_TRUE(sameHue(pixel(img, {p.x, p.y}), kEnemy)) << "enemy at " << p.x << "," << p.y;
  }
  const Vec3 g = onScreen(scene, giant->position() + Vec3{0.0f, -0.3f, 0.0f});
  EXPECT_TRUE(sameHue(pixel(img, {g.x, g.y}), kEnemy, 25.0f)) << "the giant, three times as big";
  EXPECT_GT(fractionNear(img, kSky, 3.0f), 0.02f) << "the sky is the camera's background";
  expectWidgetsShown(scene, img, nullptr, "gauges");
}

TEST_F(ScenePictures, LightFogLinesParticlesAndUnknownShapes) {
  GameObject *nearBall = nullptr, *farBall = nullptr, *top = nullptr, *odd = nullptr, *sparks = nullptr;
  LineRenderer* line = nullptr;
  const Colour yellow{1.0f, 0.85f, 0.1f, 1.0f}, green{0.2f, 0.85f, 0.3f, 1.0f};
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("red", kEnemy);
    s.setMaterial("white", Colour{1.0f});
    camera(s, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    nearBall = &shape(s, "near", "sphere", "red", {-3.0f, 3.0f, 15.0f}, Vec3{2.0f});
    farBall = &shape(s, "far", "sphere", "red", {0.0f, 20.0f, 400.0f}, Vec3{40.0f});
    // A box seen from above and in front: its top must be the bright side.
    top = &shape(s, "box", "box", "white", {3.0f, -4.0f, 14.0f}, Vec3{3.0f});
    odd = &shape(s, "odd", "teapot", "white", {-3.0f, -4.0f, 14.0f}, Vec3{2.0f});
    odd->get<Renderer>()->tint = green;
    GameObject& l = s.create("line");
    line = &l.add<LineRenderer>();
    line->points = {{-5.0f, -1.0f, 12.0f}, {5.0f, -1.0f, 12.0f}};
    line->colour = yellow;
    line->width = 0.4f;
    sparks = &s.create("sparks");
    sparks->setPosition({3.0f, 3.0f, 12.0f});
    ParticleSystem& ps = sparks->add<ParticleSystem>();
    ps.startColour = green;
    return true;
  });
  const RgbImage img = shoot(6);
  const Scene& scene = *engine_->scene();
  auto at = [&](Vec3 world) {
    const Vec3 p = onScreen(scene, world);
    return pixel(img, {p.x, p.y});
  };

  EXPECT_TRUE(sameHue(at(nearBall->position()), kEnemy)) << "a near ball keeps its colour";
  EXPECT_GT(distance(at(nearBall->position()), kSky), 100.0f);
  EXPECT_LT(distance(at(farBall->position()), kSky), 20.0f) << "a far one is lost in the fog";

  // The camera looks along +z from above the box: its top faces the light.
  const Rgb topFace = at(top->position() + Vec3{0.0f, 1.5f, 0.4f});
  const Rgb frontFace = at(top->position() + Vec3{0.0f, -0.3f, -1.5f});
  EXPECT_GT(topFace[0] + topFace[1] + topFace[2], 3 * 200) << "the top is lit";
  EXPECT_GT(topFace[0] + topFace[1] + topFace[2], frontFace[0] + frontFace[1] + frontFace[2] + 60)
      << "and brighter than the front";

  EXPECT_TRUE(sameHue(at(odd->position()), green)) << "an unknown shape is a box in its material times its tint";
  EXPECT_TRUE(sameHue(at({0.0f, -1.0f, 12.0f}), yellow)) << "the line";

  const Vec3 sp = onScreen(scene, sparks->position());
  EXPECT_GE(countNear(img, around({sp.x, sp.y}, 140.0f), green, 90.0f), 15) << "sparks in their start colour";
}

// What lies wholly outside the view is left out, but a shape with any part in it is drawn: here a
// character lying on its side, big, its head poking in from the left edge while its middle and
// feet are out of sight.
TEST_F(ScenePictures, AShapeReachingIntoTheViewIsDrawnAndOnesOutOfItAreLeftOut) {
  GameObject* lying = nullptr;
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("crowd", kCrowd);
    camera(s, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    lying = &shape(s, "lying", "character", "crowd", {0.0f, 0.0f, 12.0f}, Vec3{2.0f});
    lying->setEulerAngles({0.0f, 0.0f, 90.0f});
    shape(s, "beside", "character", "crowd", {-12.0f, 0.0f, 12.0f});
    shape(s, "behind", "character", "crowd", {0.0f, 0.0f, -6.0f});
    shape(s, "beyond", "sphere", "crowd", {0.0f, 0.0f, 1200.0f}, Vec3{4.0f});
    return true;
  });
  // Its head towards the middle of the view, its crown 0.4 inside the left edge.
  const Vec3 crown = lying->transformPoint({0.0f, 0.8f, 0.0f}) - lying->position();
  if (crown.x < 0.0f) lying->setEulerAngles({0.0f, 0.0f, -90.0f});
  const float edge = 12.0f * std::tan(glm::radians(30.0f)) * 720.0f / 1280.0f;
  const Vec3 head = lying->transformPoint({0.0f, 0.8f, 0.0f}) - lying->position();
  ASSERT_GT(head.x, 1.5f) << "lying with its head to the right";
  lying->setPosition({-edge + 0.4f - head.x, 0.0f, 12.0f});
  ASSERT_LT(onScreen(*engine_->scene(), lying->position()).x, -60.0f) << "its middle is out of sight";

  const RgbImage img = shoot(1);
  const Vec3 at = onScreen(*engine_->scene(), lying->transformPoint({0.0f, 0.6f, 0.0f}));
  EXPECT_TRUE(sameHue(pixel(img, {6.0f, at.y}), kCrowd)) << "the head at the edge";
  const auto stats = app_->renderStats();
  EXPECT_EQ(stats.instances, 1) << "only the lying one";
  EXPECT_EQ(stats.culled, 3) << "beside the view, behind the camera, beyond its far end";
}

// The renderer notes which objects it draws; what the scene makes, hides, shows or destroys
// between frames is drawn or left out all the same.
TEST_F(ScenePictures, ShapesMadeHiddenShownOrDestroyedBetweenFramesAreDrawnAsTheyAre) {
  GameObject *left = nullptr, *holder = nullptr;
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("crowd", kCrowd);
    s.setMaterial("red", kEnemy);
    camera(s, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    left = &shape(s, "left", "sphere", "crowd", {-3.0f, 0.0f, 15.0f}, Vec3{2.0f});
    holder = &s.create("holder");
    holder->setActive(false);
    shape(s, "right", "sphere", "red", {3.0f, 0.0f, 15.0f}, Vec3{2.0f}, holder);
    return true;
  });
  Scene& scene = *engine_->scene();
  auto at = [&](const RgbImage& img, Vec3 world) {
    const Vec3 p = onScreen(scene, world);
    return pixel(img, {p.x, p.y});
  };
  RgbImage img = shoot(1);
  EXPECT_EQ(app_->renderStats().instances, 1);
  EXPECT_TRUE(sameHue(at(img, {-3.0f, 0.0f, 15.0f}), kCrowd));
  EXPECT_LT(distance(at(img, {3.0f, 0.0f, 15.0f}), kSky), 20.0f) << "hidden";

  holder->setActive(true);
  shape(scene, "middle", "box", "red", {0.0f, 3.0f, 15.0f});
  left->setActive(false);
  img = shoot(1);
  EXPECT_EQ(app_->renderStats().instances, 2);
  EXPECT_TRUE(sameHue(at(img, {3.0f, 0.0f, 15.0f}), kEnemy)) << "shown";
  EXPECT_TRUE(sameHue(at(img, {0.0f, 3.0f, 15.0f}), kEnemy)) << "made";
  EXPECT_LT(distance(at(img, {-3.0f, 0.0f, 15.0f}), kSky), 20.0f) << "hidden";

  scene.destroy(*holder);
  img = shoot(1);
  EXPECT_EQ(app_->renderStats().instances, 1) << "only the one made";
  EXPECT_LT(distance(at(img, {3.0f, 0.0f, 15.0f}), kSky), 20.0f) << "destroyed";
}

}  // namespace
}  // namespace crowdrun

namespace crowdrun {
namespace {

// Drawn by its animation: a character knocked out flashes white and lies down; a dancer leaves
// the spot it stood on.
TEST_F(ScenePictures, CharactersShowTheirAnimation) {
  GameObject* fighter = nullptr;
  GameObject* dancer = nullptr;
  makeEngine([&](Scene& s, std::string&) {
    s.setMaterial("crowd", kCrowd);
    s.setMaterial("ground", kGround);
    shape(s, "ground", "box", "ground", {0.0f, -0.25f, 10.0f}, {14.0f, 0.5f, 40.0f});
    fighter = &shape(s, "fighter", "character", "crowd", {-1.5f, 1.0f, 6.0f});
    dancer = &shape(s, "dancer", "character", "crowd", {1.5f, 1.0f, 6.0f});
    for (GameObject* o : {fighter, dancer}) {
      Animator& a = o->add<Animator>();
      a.declare("dead", Animator::Kind::Bool);
      a.declare("whichdance", Animator::Kind::Int);
    }
    camera(s, {0.0f, 3.0f, -2.0f}, {12.0f, 0.0f, 0.0f});
    return true;
  });
  const RgbImage standing = shoot(2);
  const Vec3 chest = onScreen(*engine_->scene(), fighter->position() + Vec3{0.0f, 0.0f, 0.0f});
  const Vec3 head = onScreen(*engine_->scene(), fighter->position() + Vec3{0.0f, 0.55f, 0.0f});
  ASSERT_TRUE(sameHue(pixel(standing, {chest.x, chest.y}), kCrowd));
  ASSERT_TRUE(sameHue(pixel(standing, {head.x, head.y}), kCrowd));

  fighter->get<Animator>()->setBool("dead", true);
  const RgbImage hit = shoot(1);
  const Rgb flash = pixel(hit, {chest.x, chest.y - 30.0f});  // lying back, the body is lower
  EXPECT_GT(std::min({flash[0], flash[1], flash[2]}), 170) << "a knock-out flashes white";
  EXPECT_FALSE(sameHue(pixel(hit, {head.x, head.y}), kCrowd)) << "down, the head is no longer up there";

  // Dancing, the figure leaves its standing outline somewhere in a few frames.
  dancer->get<Animator>()->setInteger("whichdance", 3);
  const Vec3 d = onScreen(*engine_->scene(), dancer->position() + Vec3{0.0f, 0.3f, 0.0f});
  const PixelRect around{{d.x - 60.0f, d.y - 140.0f}, {d.x + 60.0f, d.y + 140.0f}};
  bool moved = false;
  for (int i = 0; i < 120 && !moved; ++i) {
    const RgbImage img = shoot(1);
    int differ = 0;
    for (int y = static_cast<int>(around.min.y); y < static_cast<int>(around.max.y); y += 2)
      for (int x = static_cast<int>(around.min.x); x < static_cast<int>(around.max.x); x += 2)
        if (distance(pixel(img, {x + 0.5f, y + 0.5f}), pixel(standing, {x + 0.5f, y + 0.5f})) > 40.0f) ++differ;
    moved = differ > 40;
  }
  EXPECT_TRUE(moved) << "the dancer does not move";
}

}  // namespace
}  // namespace crowdrun

namespace crowdrun {
namespace {

// A window of another shape than the phone's: the game's screen fitted in its middle, drawn to its
// edges, and the window's own dark colour on every pixel beside it.
TEST_F(ScenePictures, AWindowOfAnotherShapeShowsTheSceneFittedAndTheWindowsColourBesideIt) {
  const Colour letterbox{0.06f, 0.06f, 0.08f, 1.0f};
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{900, 1280}, Case{720, 1400}, Case{662, 1178}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    open(c.width, c.height);
    makeEngine([&](Scene& s, std::string&) {
      s.setMaterial("red", kEnemy);
      camera(s, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
      shape(s, "box", "box", "red", {0.0f, 0.0f, 10.0f}, Vec3{2.0f});
      return true;
    });
    const RgbImage img = shoot(2);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    const ScreenFit fit = ScreenFit::fit(Vec2{static_cast<float>(c.width), static_cast<float>(c.height)});
    const Vec2 lo = fit.origin, hi = fit.origin + fit.size();
    int bars = 0, wrongBars = 0, screen = 0, darkOnScreen = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const bool outside = px < lo.x - 1.0f || px > hi.x + 1.0f || py < lo.y - 1.0f || py > hi.y + 1.0f;
        const bool inside = px > lo.x + 1.0f && px < hi.x - 1.0f && py > lo.y + 1.0f && py < hi.y - 1.0f;
        const bool dark = distance(img.at(x, y), letterbox) < 12.0f;
        if (outside) {
          ++bars;
          wrongBars += dark ? 0 : 1;
        } else if (inside) {
          ++screen;
          darkOnScreen += dark ? 1 : 0;
        }
      }
    EXPECT_EQ(wrongBars, 0) << "of " << bars << " pixels beside the game's screen";
    EXPECT_EQ(darkOnScreen, 0) << "of " << screen << " pixels on it";
    const Vec2 middle = (lo + hi) * 0.5f;
    EXPECT_TRUE(sameHue(img.at(static_cast<int>(middle.x), static_cast<int>(middle.y)), kEnemy)) << "the box";
    EXPECT_LT(distance(img.at(static_cast<int>(lo.x) + 3, static_cast<int>(lo.y) + 3), kSky), 12.0f) << "the sky";
  }
}

}  // namespace
}  // namespace crowdrun

namespace crowdrun {
namespace {

// What a banner across the top or the bottom of the viewport covers is not drawn: only the rows
// whose pixel centres lie inside it, at any density, and nothing for a strip not across all of it.
TEST(UncoveredViewport, LeavesOutOnlyTheRowsWhollyUnderAStripAcrossTheViewport) {
  struct Case {
    const char* what;
    Viewport vp;
    int dh;
    ScreenRect strip;
    float density;
    Viewport want;
  };
  const Viewport phone{0, 0, 720, 1280};
  const Case cases[] = {
      {"no strip", phone, 1280, {}, 1.0f, phone},
      {"along the bottom", phone, 1280, {0, 1180, 720, 100}, 1.0f, {0, 100, 720, 1180}},
      {"along the top", phone, 1280, {0, 0, 720, 100}, 1.0f, {0, 0, 720, 1180}},
      {"a row it half covers stays", phone, 1280, {0, 1179.7f, 720, 100.3f}, 1.0f, {0, 100, 720, 1180}},
      {"a row centre on its edge stays", phone, 1280, {0, 1180.5f, 720, 99.5f}, 1.0f, {0, 99, 720, 1181}},
      {"two pixels a point", phone, 1280, {0, 590, 360, 50}, 2.0f, {0, 100, 720, 1180}},
      {"narrower than the viewport", phone, 1280, {10, 1180, 700, 100}, 1.0f, phone},
      {"in a taller window", {0, 60, 720, 1280}, 1400, {0, 1240, 720, 100}, 1.0f, {0, 160, 720, 1180}},
      {"beside the viewport", {0, 60, 720, 1280}, 1400, {0, 1340, 720, 60}, 1.0f, {0, 60, 720, 1280}},
      {"over all of it", phone, 1280, {0, 0, 720, 1280}, 1.0f, {0, 1280, 720, 0}},
  };
  for (const Case& c : cases) {
    const Viewport got = DesktopApp::uncovered(c.vp, c.dh, c.strip, c.density);
    EXPECT_EQ(got.x, c.want.x) << c.what;
    EXPECT_EQ(got.y, c.want.y) << c.what;
    EXPECT_EQ(got.width, c.want.width) << c.what;
    EXPECT_EQ(got.height, c.want.height) << c.what;
  }
}

// With the banner up, the scene and a panel reaching under the banner are drawn to its edge, and
// the banner over the rest.
TEST_F(ScenePictures, TheSceneReachesTheBannersEdge) {
  auto store = makeMemoryStore();
  SimulatedAdvertising ads(*store);
  const Colour green{0.2f, 0.85f, 0.3f, 1.0f}, fogColour{0.9f, 0.9f, 1.0f, 0.69f};
  // Whether the interface's shapes of the last frame have any in the fog's colour.
  auto fogDrawn = [&fogColour] {
    const ImU32 want = UiTheme::colour(fogColour);
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.col == want) return true;
    return false;
  };
  for (const BannerPosition at : {BannerPosition::Bottom, BannerPosition::Top}) {
    SCOPED_TRACE(at == BannerPosition::Top ? "top" : "bottom");
    makeEngine([&](Scene& s, std::string&) {
      s.setMaterial("red", kEnemy);
      camera(s, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
      shape(s, "wall", "box", "red", {0.0f, 0.0f, 10.0f}, Vec3{40.0f, 40.0f, 1.0f});
      GameObject& canvas = s.create("canvas");
      canvas.add<Canvas>();
      canvas.add<Widget>().size = {1.0f, 1.0f};
      for (const float y : {110.0f, 1170.0f}) {  // 60 high, across the banner's edge at the bottom and the top
        Widget& w = s.create("band", &canvas).add<Widget>();
        w.anchor = {0.5f, y / 1280.0f};
        w.size = {0.5f, 60.0f / 1280.0f};
        w.background = green;
      }
      Widget& fog = s.create("fog", &canvas).add<Widget>();  // the bottom 77 pixels, all of it under a banner there
      fog.anchor = {0.5f, 0.0f};
      fog.size = {1.0f, 154.0f / 1280.0f};
      fog.background = fogColour;
      return true;
    });
    ads.showBanner(at);
    app_->setAdverts(&ads);
    const RgbImage img = shoot(2);
    const ScreenRect strip = AdvertOverlay::bannerRect({0.0f, 0.0f, 720.0f, 1280.0f}, at);
    const int inside = static_cast<int>(strip.y + strip.h * 0.5f);
    const int beside = at == BannerPosition::Top ? static_cast<int>(strip.y + strip.h) : static_cast<int>(strip.y) - 1;
    for (int x = 0; x < 720; x += 40) {
      const bool band = x > 190 && x < 530;
      EXPECT_TRUE(sameHue(img.at(x, beside), band ? green : kEnemy)) << "the wall or band at " << x << "," << beside;
      EXPECT_GT(distance(img.at(x, inside), band ? green : kEnemy), 100.0f) << "the banner at " << x << "," << inside;
    }
    EXPECT_EQ(fogDrawn(), at == BannerPosition::Top) << "the fog band is drawn only where no banner hides it";
    app_->setAdverts(nullptr);
  }
}

}  // namespace
}  // namespace crowdrun
