// pictures of the heads-up display over the game's own level 1: the crowd's bubble and its joins,
// the level and the coin total as the store holds them, a settings panel that takes the presses,
// and a vibration that shakes the camera without moving the picture or showing its edges
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "desktop/desktop_device.h"
#include "desktop/hud_overlay.h"
#include "desktop/mesh_library.h"
#include "desktop_harness.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

using namespace desktoptest;

// The shades the tests look for in a picture. Pixels are matched to them within a tolerance, so a
// change to a drawn colour has to be followed here.
const Colour kWhite{1.0f};
const Colour kBubbleInk{0.12f, 0.16f, 0.3f, 1.0f};
const Colour kJoin{0.25f, 0.9f, 0.35f, 1.0f};
const Colour kGold{1.0f, 0.8f, 0.13f, 1.0f};
const Colour kLetterbox{0.06f, 0.06f, 0.08f, 1.0f};

// Starts a level on a store that the test fills itself, then compares three things: what the scene
// holds, what the display says it shows, and the pixels in the picture.
class HudPictures : public WindowTest {
 protected:
  // Each call opens a new in-memory store, so nothing carries over from an earlier level. The
  // ASSERT lines leave this helper but not the test that called it.
  void startLevel(int level, int cash) {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::LevelNo, level);
    store_->setInt(keys::First, 1);
    store_->setInt(keys::Cash, cash);
    Services s = services();
    // The engine gets a plain pointer, so store_ must stay in place for as long as the engine uses
    // it.
    s.store = store_.get();
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
    ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
  }
  // Presses through the scene by name, without the window or a pointer position. What happens to a
  // press at a place on the screen is tested with mouse() instead.
  void pressButton(const std::string& name) {
    GameObject* b = engine_->scene()->findByName(name);
    ASSERT_NE(b, nullptr) << name;
    std::string why;
    ASSERT_TRUE(engine_->scene()->press(*b, why)) << name << ": " << why;
  }
  // The crowd members as the scene holds them.
  int crowdMembers() const {
    // Children of the crowd object that are inactive or carry neither tag are left out of the
    // count.
    const GameObject* parent = engine_->scene()->findWithTag(tags::Player);
    int n = 0;
    for (const GameObject* m : parent->children())
      if (m->activeInHierarchy() && (m->compareTag(tags::Companion) || m->compareTag(tags::Shielded))) ++n;
    return n;
  }
  // Queues a left button event as SDL would deliver it. It takes effect once a later frame handles
  // the queue, so a shoot() has to follow.
  void mouse(Uint32 type, Vec2 game) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(app_->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(game.x);
    // Game positions count y upwards from the bottom and SDL counts it downwards from the top: a
    // game y of 1000 becomes 280.
    e.button.y = static_cast<int>(1280.0f - game.y);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  std::shared_ptr<const GameData> data_;
  std::unique_ptr<PreferenceStore> store_;
};

TEST_F(HudPictures, TheBubbleShowsTheCrowdsSizeAndEachJoinPopsUp) {
  startLevel(1, 0);
  shoot(3);
  EXPECT_EQ(app_->hud().shown().crowd, crowdMembers()) << "the start menu's crowd";
  pressButton("startbtn");
  shoot(150);  // the opening camera move
  auto hold = [](std::uint64_t, TouchTracker& touches, Scene&) { touches.down(0, {360.0f, 400.0f}); };
  const int before = crowdMembers();
  RgbImage img;
  // Stops at the first popup, or after 240 frames if nobody joins.
  for (int i = 0; i < 240 && app_->hud().popups().empty(); ++i) img = shoot(1, hold);
  ASSERT_FALSE(app_->hud().popups().empty()) << "nobody joined in four seconds of running";
  // The loop takes no picture if a popup is already up, so this shot makes sure img holds one.
  img = shoot(1, hold);

  const HudOverlay::Shown& shown = app_->hud().shown();
  const int now = crowdMembers();
  EXPECT_GT(now, before);
  EXPECT_EQ(shown.crowd, now);
  ASSERT_TRUE(shown.bubble) << "the bubble is on the screen";
  const PixelRect bubble = around(shown.bubbleAt, 22.0f);
  EXPECT_GT(countNear(img, bubble, kWhite, 25.0f), 300) << "the bubble's face";
  EXPECT_GT(countNear(img, bubble, kBubbleInk, 60.0f), 15) << "the bubble's number";
  const HudOverlay::Popup& join = app_->hud().popups().back();
  EXPECT_GT(join.amount, 0);
  // The newest popup may stand for part of the growth when several joins came close together. If
  // the crowd went from 5 to 8, amounts from 1 to 3 pass.
  EXPECT_LE(join.amount, now - before);
  // The area reaches from 20 right of and 20 below the bubble's centre to 160 right and 110 above.
  // For a bubble at 360, 700 that is 380, 680 to 520, 810.
  const PixelRect popup{shown.bubbleAt + Vec2{20.0f, -20.0f}, shown.bubbleAt + Vec2{160.0f, 110.0f}};
  EXPECT_GT(countNear(img, popup, kJoin, 60.0f), 20) << "the \"+" << join.amount << "\" beside the bubble";
}

// The camera in the arena takes in the whole fight: every member and every enemy on the arena
// is on the screen, and the enemies show in their colour where they stand.
TEST_F(HudPictures, TheBattleIsInViewBothSides) {
  // The second time the member the follow camera keeps to is left behind on the track, as a
  // member stopped by a barrier or a hazard would be.
  for (bool straggler : {false, true}) {
    SCOPED_TRACE(straggler);
    startLevel(1, 0);
    shoot(3);
    pressButton("startbtn");
    shoot(150);
    bool down = false;  // one finger, held from here on
    auto hold = [&down](std::uint64_t, TouchTracker& touches, Scene&) {
      if (!down) touches.down(0, {360.0f, 400.0f});
      down = true;
    };
    // Runs until the first enemy exists, for at most 1500 frames, which is 25 seconds at 60 frames
    // a second.
    for (int i = 0; i < 1500 && engine_->scene()->findAllWithTag(tags::Enemy).empty(); ++i) shoot(1, hold);
    const std::vector<GameObject*> enemies = engine_->scene()->findAllWithTag(tags::Enemy);
    ASSERT_FALSE(enemies.empty()) << "the enemy team never came out";
    if (straggler) {
      GameObject& first = *engine_->scene()->findWithTag(tags::Player)->child(0);
      first.setPosition(first.position() - Vec3{0.0f, 0.0f, 60.0f});
      // A kinematic body is not moved by forces or collisions, so physics does not carry the
      // straggler back to the others.
      if (RigidBody* body = first.rigidBody()) body->setKinematic(true);
    }
    const RgbImage img = shoot(40);  // the camera settles
    const Scene& scene = *engine_->scene();
    const Camera& cam = *scene.mainCamera()->get<Camera>();
    const GameObject* arena = scene.findByName("arena");
    // Tests the arena's footprint and ignores height. The scale is taken as the full width and
    // depth: with a scale of 20 in x, a member up to 10 from the centre counts.
    auto onArena = [arena](const GameObject& o) {
      const Vec3 d = o.position() - arena->position();
      return std::fabs(d.x) <= arena->lossyScale().x * 0.5f && std::fabs(d.z) <= arena->lossyScale().z * 0.5f;
    };
    // Fills p even when the answer is no, so that the failure message can print it. The z test
    // rejects points behind the camera, whose x and y could still fall inside the picture.
    auto onScreen = [&cam](const GameObject& o, Vec3& p) {
      p = cam.worldToScreen(o.position(), {720.0f, 1280.0f});
      return p.z > 0.0f && p.x > 0.0f && p.x < 720.0f && p.y > 0.0f && p.y < 1280.0f;
    };
    int members = 0, shownEnemies = 0;
    for (const GameObject* m : scene.findWithTag(tags::Player)->children()) {
      // A member off the arena is no part of the fight and need not be in view, which excuses a
      // straggler left on the track. The count below guards against excusing everybody.
      if (!m->activeInHierarchy() || !onArena(*m)) continue;
      ++members;
      Vec3 p;
      EXPECT_TRUE(onScreen(*m, p)) << m->name() << " is off the screen at " << p.x << "," << p.y;
    }
    const Colour enemyColour = scene.materialColour("enemy");
    for (const GameObject* e : scene.findAllWithTag(tags::Enemy)) {
      if (!e->activeInHierarchy()) continue;
      Vec3 p;
      EXPECT_TRUE(onScreen(*e, p)) << "an enemy is off the screen at " << p.x << "," << p.y;
      int red = 0;
      // Samples a grid of 5 by 9 points around the enemy's position, 45 in all, and one match is
      // enough. Others may stand in front of an enemy, so the test asks for at least one enemy
      // showing, not for all of them.
      for (float dx = -6.0f; dx <= 6.0f; dx += 3.0f)
        for (float dy = -12.0f; dy <= 12.0f; dy += 3.0f)
          if (sameHue(pixel(img, {p.x + dx, p.y + dy}), enemyColour)) ++red;
      if (red > 0) ++shownEnemies;
    }
    EXPECT_GT(members, 0);
    EXPECT_GT(shownEnemies, 0) << "no enemy shows where it stands";
    // The next round puts finger 0 down again, so it has to be lifted first.
    shoot(1, [](std::uint64_t, TouchTracker& touches, Scene&) { touches.up(0, {360.0f, 400.0f}); });
    // startLevel replaces the store before it builds the next engine, so the old engine, which
    // still points to the old store, must go first.
    engine_.reset();
  }
}

// On the track the camera stays with the crowd's front when the member it follows falls behind.
TEST_F(HudPictures, TheCameraStaysWithTheCrowdWhenTheFollowedMemberFallsBehind) {
  startLevel(1, 0);
  shoot(3);
  pressButton("startbtn");
  shoot(150);
  bool down = false;
  auto hold = [&down](std::uint64_t, TouchTracker& touches, Scene&) {
    if (!down) touches.down(0, {360.0f, 400.0f});
    down = true;
  };
  shoot(60, hold);
  GameObject& crowd = *engine_->scene()->findWithTag(tags::Player);
  // One member is left behind, and at least one more is needed to check the camera against.
  ASSERT_GE(crowd.childCount(), 2u);
  // The follow camera keeps to the first member: it stops, out of the way, well behind.
  GameObject& left = *crowd.child(0);
  left.setPosition(left.position() + Vec3{0.0f, 0.0f, -25.0f});
  if (RigidBody* body = left.rigidBody()) body->setKinematic(true);
  // Making the body kinematic stops physics alone; a behaviour could still move the member, so its
  // steering is switched off too.
  if (Behaviour* steering = left.behaviourNamed("SwipeDetector")) steering->setEnabled(false);
  shoot(30, hold);
  const Camera& cam = *engine_->scene()->mainCamera()->get<Camera>();
  int seen = 0;
  for (const GameObject* m : crowd.children()) {
    if (m == &left || !m->activeInHierarchy()) continue;
    // Feet and head are taken 1.0 below and 0.8 above the member's position. Their distance on the
    // screen shows how near the camera is, and their heights show whether the whole figure fits.
    // Sideways position is not checked.
    const Vec3 feet = cam.worldToScreen(m->position() - Vec3{0.0f, 1.0f, 0.0f}, {720.0f, 1280.0f});
    const Vec3 head = cam.worldToScreen(m->position() + Vec3{0.0f, 0.8f, 0.0f}, {720.0f, 1280.0f});
    EXPECT_TRUE(feet.z > 0.0f && feet.y > 0.0f && head.y < 1280.0f) << m->name() << " is off the screen";
    EXPECT_GT(head.y - feet.y, 60.0f) << m->name() << " is a speck far ahead";
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// Members push each other apart as far as their drawn bodies reach: none stands inside another
// (a recruit that has just joined where it stood gets a second to make room).
TEST_F(HudPictures, CrowdMembersStandSideBySideNotInsideEachOther) {
  // The width comes from the mesh that is drawn, so the spacing asked for below follows any change
  // to the model.
  const MeshData body = MeshLibrary::build(MeshKind::Character);
  const float width = body.boundsMax().x - body.boundsMin().x;
  startLevel(1, 0);
  shoot(3);
  pressButton("startbtn");
  shoot(150);
  bool down = false;
  auto hold = [&down](std::uint64_t, TouchTracker& touches, Scene&) {
    if (!down) touches.down(0, {360.0f, 400.0f});
    down = true;
  };
  shoot(60, hold);
  // The crowd is checked four times, after 120, 180, 240 and 300 frames of running.
  for (int step = 1; step < 5; ++step) {
    shoot(60, hold);
    std::vector<const GameObject*> members;
    for (const GameObject* m : engine_->scene()->findWithTag(tags::Player)->children())
      if (m->activeInHierarchy()) members.push_back(m);
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        const Vec3 d = members[i]->position() - members[j]->position();
        // Distance is measured on the ground, without height, and a twentieth of the width may
        // overlap: bodies 0.8 wide must stand at least 0.76 apart.
        EXPECT_GE(std::hypot(d.x, d.z), width * 0.95f)
            << "after " << (step + 1) * 60 << " frames of running, of " << members.size() << " members";
      }
  }
}

TEST_F(HudPictures, TheLevelAndTheCoinsAreTheStoresAndPaidCoinsCountUp) {
  startLevel(3, 250);
  const RgbImage first = shoot(5);
  EXPECT_TRUE(app_->hud().shown().visible);
  EXPECT_EQ(app_->hud().shown().level, 3);
  EXPECT_EQ(app_->hud().shown().coins, 250);
  const PixelRect coinPill{{556.0f, 1074.0f}, {700.0f, 1118.0f}};
  EXPECT_GT(countNear(first, coinPill, kGold, 40.0f), 200) << "the coin beside the total";
  EXPECT_GT(countNear(first, coinPill, kWhite, 30.0f), 30) << "the total's digits";
  const PixelRect caption{{250.0f, 1150.0f}, {470.0f, 1186.0f}};
  EXPECT_GT(countNear(first, caption, kWhite, 30.0f), 100) << "the level's caption";

  // Writing to the store is all the test does to pay coins; the display has to notice the new
  // total itself.
  store_->setInt(keys::Cash, 350);
  shoot(10);
  const int partway = app_->hud().shown().coins;
  EXPECT_GT(partway, 250) << "counting up";
  EXPECT_LT(partway, 350) << "counting up, not there at once";
  const RgbImage last = shoot(60);
  EXPECT_EQ(app_->hud().shown().coins, 350);
  int changed = 0;
  // Compares the part of the pill from x 600 to 689 between the two pictures, sampling at pixel
  // centres. More than 20 of its 2880 points must differ clearly.
  for (int y = 1080; y < 1112; ++y)
    for (int x = 600; x < 690; ++x)
      if (distance(pixel(first, {x + 0.5f, y + 0.5f}), pixel(last, {x + 0.5f, y + 0.5f})) > 60.0f) ++changed;
  EXPECT_GT(changed, 20) << "the digits changed with the total";

  // A lower total has to show on the very next frame, unlike a higher one, which counts up.
  store_->setInt(keys::Cash, 100);  // spent in the shop
  shoot(1);
  EXPECT_EQ(app_->hud().shown().coins, 100);
}

TEST_F(HudPictures, TheSplashShowsNoDisplay) {
  // The store holds 250 coins, so a missing total on the splash cannot come from there being
  // nothing to show.
  startLevel(1, 250);
  ASSERT_TRUE(engine_->loadNow(kSplashScene)) << engine_->lastError();
  const RgbImage img = shoot(3);
  EXPECT_FALSE(app_->hud().shown().visible);
  EXPECT_EQ(countNear(img, PixelRect{{556.0f, 1074.0f}, {700.0f, 1118.0f}}, kGold, 40.0f), 0) << "a coin total";
}

TEST_F(HudPictures, TheOpenSettingsPanelTakesEveryPress) {
  startLevel(1, 0);
  shoot(2);
  pressButton("settingsbtn");
  shoot(2);
  GameObject* start = engine_->scene()->findByName("startbtn");
  // The start button must still be active behind the panel, or a press there would prove nothing.
  ASSERT_TRUE(start->activeInHierarchy());
  const Vec2 onStart = rectOf(*engine_->scene(), *start).centre();
  // These presses go through the window at the button's place, because pressButton would reach the
  // button without regard to the panel. Down and up are handled in separate frames.
  mouse(SDL_MOUSEBUTTONDOWN, onStart);
  shoot(1);
  mouse(SDL_MOUSEBUTTONUP, onStart);
  shoot(3);
  EXPECT_TRUE(engine_->scene()->findByName("settingspanel")->activeInHierarchy());
  EXPECT_TRUE(engine_->scene()->findByName("menu")->activeInHierarchy()) << "the start button behind it was pressed";
  EXPECT_EQ(app_->input().touchCount(), 0) << "nor did the press reach the game";
}

TEST_F(HudPictures, AVibrationShakesTheCameraNotThePicture) {
  startLevel(1, 0);
  // Taken before any vibration, as the picture the shaken ones are compared with.
  const RgbImage still = shoot(5);
  const GameObject* start = engine_->scene()->findByName("startbtn");
  const PixelRect button = rectOf(*engine_->scene(), *start);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    app_->device().vibrate();
    const RgbImage img = shoot(1);
    int edge = 0;
    // Looks along the two outermost rows at the top and bottom, then the two outermost columns at
    // each side. Corner pixels are visited twice, which does no harm since the count must be zero.
    for (int x = 0; x < img.width; ++x)
      for (int y : {0, 1, img.height - 2, img.height - 1})
        if (distance(img.at(x, y), kLetterbox) < 12.0f) ++edge;
    for (int y = 0; y < img.height; ++y)
      for (int x : {0, 1, img.width - 2, img.width - 1})
        if (distance(img.at(x, y), kLetterbox) < 12.0f) ++edge;
    EXPECT_EQ(edge, 0) << "the window's edge shows";
    // The buttons stay where they are.
    for (float f : {0.2f, 0.5f, 0.8f}) {
      // Points at 20, 50 and 80 percent of the button's width, at half its height. For a button
      // from x 200 to 520 they are 264, 360 and 456.
      const Vec2 p{button.min.x + button.size().x * f, button.centre().y};
      EXPECT_LT(distance(pixel(img, p), pixel(still, p)), 8.0f) << "the start button moved at " << p.x;
    }
  }
}

}  // namespace
}  // namespace crowdrun
