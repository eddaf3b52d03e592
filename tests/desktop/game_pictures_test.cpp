// pictures of the game's own scenes from data/: the start menu over level 1 and the panels the
// game shows (win, loss, settings), each checked for what it must show
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "desktop_harness.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

using namespace desktoptest;

class GamePictures : public WindowTest {
 protected:
  // The game scene of level 1, as a fresh player first sees it.
  void startLevelOne() {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::LevelNo, 1);
    store_->setInt(keys::First, 1);
    Services s = services();
    s.store = store_.get();
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
    ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
  }

  std::shared_ptr<const GameData> data_;
  std::unique_ptr<PreferenceStore> store_;
};

TEST_F(GamePictures, TheStartMenuShowsTheThemeTheCrowdAndTheInterface) {
  startLevelOne();
  const RgbImage img = shoot(10);
  expectNotBlank(img, "start menu");
  const Scene& scene = *engine_->scene();
  const GameObject* cam = scene.mainCamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_GT(fractionNear(img, cam->get<Camera>()->background, 4.0f), 0.02f) << "the theme's sky";

  // Every crowd member in view shows in its own colour.
  const GameObject* crowd = scene.findWithTag("Player");
  ASSERT_NE(crowd, nullptr);
  int inView = 0;
  for (const GameObject* m : crowd->children()) {
    const Renderer* r = m->get<Renderer>();
    if (!m->activeInHierarchy() || !r) continue;
    const Vec3 p = cam->get<Camera>()->worldToScreen(m->position() + Vec3{0.0f, -0.1f, 0.0f} * m->lossyScale().y,
                                                     {720.0f, 1280.0f});
    if (p.z <= 0.0f || p.x < 0 || p.y < 0 || p.x >= 720 || p.y >= 1280) continue;
    ++inView;
    const Colour c = SceneRenderer::objectColour(scene, r->material, r->tint);
    EXPECT_TRUE(sameHue(pixel(img, {p.x, p.y}), c)) << m->name() << " at " << p.x << "," << p.y;
  }
  EXPECT_GT(inView, 0) << "the crowd is in view";
  expectWidgetsShown(scene, img, nullptr, "start menu");
}

// A panel the game brings up, shown over the level: it covers what was there, and everything on
// it shows.
TEST_F(GamePictures, ThePanelsShowOverTheLevel) {
  for (const char* name : {"Win", "lose", "settingspanel"}) {
    SCOPED_TRACE(name);
    startLevelOne();
    const RgbImage before = shoot(3);
    GameObject* panel = engine_->scene()->findByName(name);
    ASSERT_NE(panel, nullptr) << "the game scene has no " << name;
    panel->setActive(true);
    const RgbImage after = shoot(1);
    expectNotBlank(after, name);
    const PixelRect r = rectOf(*engine_->scene(), *panel);
    int changed = 0, looked = 0;
    for (int i = 1; i < 20; ++i)
      for (int j = 1; j < 20; ++j) {
        const Vec2 p{r.min.x + r.size().x * i / 20.0f, r.min.y + r.size().y * j / 20.0f};
        ++looked;
        if (distance(pixel(before, p), pixel(after, p)) > 12.0f) ++changed;
      }
    EXPECT_GT(changed, looked * 6 / 10) << "the panel covers its place";
    expectWidgetsShown(*engine_->scene(), after, panel, name);
    engine_.reset();
  }
}

}  // namespace
}  // namespace crowdrun
