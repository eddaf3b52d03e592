// level start: the catalogue of all 32 levels, the weakening, themes and the first run
#include "level/GameManager.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/levels.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

// The game scene from the game's own data, on a fresh in-memory store.
class LevelStart : public ::testing::Test {
 protected:
  // Prepares data and store but no engine, because each test writes its preferences first and then
  // calls start(). ASSERT_TRUE leaves SetUp at the first failure and gtest then skips the test
  // body, so start() can rely on data_ and store_ being set.
  void SetUp() override {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
  }

  // Loads the game scene and runs its first frame (every before-first-frame step).
  void start(std::optional<int> level) {
    // Setting First to 1 marks the store as one that has been started before, the state in which a
    // stored LevelNo survives the start. With nullopt the store is left just as the test prepared
    // it, which is what the first-run test needs.
    if (level) {
      store_->setInt(keys::First, 1);
      store_->setInt(keys::LevelNo, *level);
    }
    Services s;
    s.store = store_.get();
    // The assignment destroys the engine of an earlier call, so one test can start several levels
    // in a row on the same store. Scenes are added and loaded after that, so the shared instances
    // read below belong to the new scene.
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
    ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
    engine_->frame(1.0 / 60.0);
    gm = GameManager::instance.get();
    arena = platorm::instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(arena, nullptr);
  }

  // The name must exist in the loaded scene. EXPECT_NE is used because the ASSERT macros return
  // from the function without a value and so do not compile in one that returns a reference.
  GameObject& object(std::string_view name) {
    GameObject* o = engine_->scene()->findByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }

  std::shared_ptr<const GameData> data_;
  // Declared before engine_ on purpose of lifetime: members are destroyed in reverse order, so the
  // engine goes first and the raw store pointer it got through Services stays valid until then.
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<Engine> engine_;
  // Not owned. Both pointers lead into the scene of the latest start() and must not be kept across
  // another call.
  GameManager* gm = nullptr;
  platorm* arena = nullptr;
};

// The expected numbers are written out here and not taken from levelRow(), so changing a catalogue
// entry makes the test fail until this table is changed too.
struct Row {
  int level;
  LevelKind kind;
  int wincoin, losecoin;                   // -1: the scene's own value stays
  int noofenemy;                           // -1: not written
  // base is compared with playerpower. The two are equal only while no weapon or shield upgrade is
  // stored, since upgrades are added on top.
  float opponetpower, base, playerpower2;  // < 0: not written
};

constexpr auto N = LevelKind::Normal, B = LevelKind::Boss, X = LevelKind::Bonus, C = LevelKind::Cannon;
// Bonus rows expect just the 1000 coins and cannon rows expect no coin values, so the rest falls
// back to the scene. Level 5, for example, expects 3 enemies and 0.5 from its row but a wincoin of
// 0.
const Row kCatalogue[] = {
    {1, N, 400, 20, 3, 0.5f, 0.7f, -1},      {2, N, 500, 25, 5, 0.6f, 0.7f, -1},
    {3, X, 1000, -1, -1, -1, -1, -1},        {4, B, 600, 20, 1, 10, 1.0f, 2},
    {5, C, -1, -1, 3, 0.5f, 0.7f, -1},       {6, N, 700, 30, 10, 0.6f, 0.7f, -1},
    {7, N, 700, 35, 13, 0.6f, 0.7f, 0.7f},   {8, X, 1000, -1, -1, -1, -1, -1},
    {9, B, 800, 35, 1, 8, 0.8f, -1},         {10, C, -1, -1, 5, 0.6f, 0.7f, -1},
    {11, N, 800, 40, 18, 0.6f, 0.7f, 1.5f},  {12, N, 900, 45, 18, 0.5f, 1.0f, 2},
    {13, N, 850, 40, 13, 0.5f, 0.7f, -1},    {14, B, 900, 50, 1, 14, 1.2f, -1},
    {15, C, -1, -1, 9, 0.6f, 0.7f, 1.5f},    {16, N, 1000, 50, 17, 0.9f, 0.9f, 2},
    {17, X, 1000, -1, -1, -1, -1, -1},       {18, N, 1100, 60, 22, 1.0f, 1.0f, -1},
    {19, B, 1050, 55, 1, 9.5f, 0.8f, 1},     {20, C, -1, -1, 1, 10, 1.0f, 2},
    {21, N, 1150, 65, 10, 0.6f, 0.7f, -1},   {22, N, 120, 65, 12, 0.6f, 0.7f, -1},
    {23, N, 1250, 70, 9, 0.6f, 0.6f, 0.8f},  {24, B, 130, 75, 1, 11, 1.0f, 1},
    {25, C, -1, -1, 3, 0.5f, 0.7f, -1},      {26, X, 1000, -1, -1, -1, -1, -1},
    {27, N, 1350, 80, 16, 0.6f, 0.6f, 1.5f}, {28, N, 1400, 80, 7, 0.8f, 0.8f, 2},
    {29, B, 1500, 90, 1, 11, 1.0f, -1},      {30, C, -1, -1, 5, 0.6f, 0.7f, -1},
    {31, N, 1600, 100, 14, 0.6f, 0.6f, 1},   {32, X, 1000, -1, -1, -1, -1, -1},
};

TEST_F(LevelStart, EveryLevelGetsItsCatalogueRowOnTopOfTheSceneValues) {
  // What the game scene sets before the catalogue writes anything (data/game.json).
  const int sceneWincoin = 0, sceneLosecoin = 0, sceneEnemies = 3;
  // These replace the negative entries of a row. Level 3 writes wincoin alone, so its arena must
  // still hold 3 enemies, 0.5 and 0.7 after the start.
  const float sceneOpponent = 0.5f, scenePlayer = 0.7f, scenePlayer2 = 0.0f;
  for (const Row& row : kCatalogue) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    start(row.level);
    // gm->bonus can only tell a bonus level from the others, so the exact kind is asked of
    // levelKind().
    EXPECT_EQ(levelKind(row.level), row.kind);
    EXPECT_EQ(gm->levelNo, row.level);
    EXPECT_EQ(gm->bonus, row.kind == X);
    EXPECT_EQ(gm->wincoin, row.wincoin < 0 ? sceneWincoin : row.wincoin);
    EXPECT_EQ(gm->losecoin, row.losecoin < 0 ? sceneLosecoin : row.losecoin);
    EXPECT_EQ(arena->noofenemy, row.noofenemy < 0 ? sceneEnemies : row.noofenemy);
    EXPECT_FLOAT_EQ(arena->opponetpower, row.opponetpower < 0 ? sceneOpponent : row.opponetpower);
    EXPECT_FLOAT_EQ(arena->playerpower, row.base < 0 ? scenePlayer : row.base);
    EXPECT_FLOAT_EQ(arena->playerpower2, row.playerpower2 < 0 ? scenePlayer2 : row.playerpower2);
    // Only the chosen layout is active.
    for (int l = 1; l <= kLevelCount; ++l) {
      char name[16];
      std::snprintf(name, sizeof name, "level%02d", l);
      EXPECT_EQ(object(name).activeSelf(), l == row.level) << name;
    }
    // Level order wraps at the button, not at the start: "levelNo" still names this level.
    EXPECT_EQ(store_->getInt(keys::LevelNo), row.level);
  }
}

TEST_F(LevelStart, UpgradesAddToTheCrowdsKnockOutInterval) {
  store_->setFloat(keys::PlayerWeapon, 0.04f);
  store_->setFloat(keys::PlayerShield, 0.02f);
  start(1);
  // At level 1 the base is 0.7, so the interval becomes 0.04 + 0.7 + 0.02 = 0.76. The next check
  // repeats this against the plain number, with a tolerance for the rounding of the float sum.
  EXPECT_FLOAT_EQ(arena->playerpower, 0.04f + 0.7f + 0.02f);
  EXPECT_NEAR(arena->playerpower, 0.76f, 1e-6f);
  EXPECT_FLOAT_EQ(gm->playerweaponupgrade, 0.04f);
  EXPECT_FLOAT_EQ(gm->playershieldupgrade, 0.02f);
}

struct Weakening {
  int level;
  int enemies;
  float opponent;
};

TEST_F(LevelStart, WeakerEnemyMessageHalvesTheEnemySideOnce) {
  // Enemy counts are halved and rounded up: 3 gives 2, 5 gives 3, 18 gives 9, 22 gives 11, and a
  // lone giant stays 1. The opponent's time is halved exactly, so the giant's 10 becomes 5.
  const Weakening cases[] = {{1, 2, 0.25f}, {4, 1, 5.0f}, {2, 3, 0.3f}, {18, 11, 0.5f}, {11, 9, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Must be set again for each case, because the start uses the message up and writes 0 back.
    store_->setInt(keys::Check, 1);
    start(c.level);
    EXPECT_EQ(arena->noofenemy, c.enemies);
    EXPECT_FLOAT_EQ(arena->opponetpower, c.opponent);
    EXPECT_EQ(store_->getInt(keys::Check), 0);
    EXPECT_TRUE(engine_->context().log().contains("health functio"));
    // The next start is back to normal.
    start(c.level);
    // value() throws if the row leaves noofenemy unwritten, so the cases above must be levels
    // whose row has it; bonus levels do not.
    EXPECT_EQ(arena->noofenemy, levelRow(c.level)->noofenemy.value());
  }
}

TEST_F(LevelStart, BonusLevelWeakeningTouchesOnlyTheSceneValues) {
  store_->setInt(keys::Check, 1);
  start(3);
  EXPECT_TRUE(gm->bonus);
  EXPECT_EQ(gm->wincoin, 1000);
  EXPECT_EQ(arena->noofenemy, 2);  // the scene's 3, halved and rounded up
  EXPECT_FLOAT_EQ(arena->opponetpower, 0.25f);
}

TEST_F(LevelStart, ThemesFollowTheLevelNumber) {
  struct Case {
    int level;
    const char* path;
    const char* platform;
    const char* castle;
  };
  const Case cases[] = {{1, "pathPink", "platformPink", "castlePink"},
                        {6, "pathBlue", "platformBlue", "castleBlue"},
                        {31, "pathYellow", "platformYellow", "castleYellow"},
                        {32, "pathGreen", "platformGreen", "castleGreen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    start(c.level);
    EXPECT_EQ(object("Path").get<Renderer>()->material, c.path);
    for (const char* o : {"arena", "side1", "side2"}) EXPECT_EQ(object(o).get<Renderer>()->material, c.platform) << o;
    for (const char* o : {"castle", "castle2"}) EXPECT_EQ(object(o).get<Renderer>()->material, c.castle) << o;
    // The dereference needs a level that has a theme, so the cases stay within 1 to 32. Colours
    // are then compared with the manager's own fields: this checks which colour goes with which
    // theme, not the colour values.
    const Theme theme = *levelTheme(c.level);
    const Colour background = theme == Theme::Pink     ? gm->pink
                              : theme == Theme::Blue   ? gm->blue
                              : theme == Theme::Yellow ? gm->yellow
                                                       : gm->green;
    const Colour overlay = theme == Theme::Pink     ? gm->fogpink
                           : theme == Theme::Blue   ? gm->fogblue
                           : theme == Theme::Yellow ? gm->fogyellow
                                                    : gm->foggreen;
    for (const char* cam : {"maincam", "cam", "cam2", "camback"})
      EXPECT_EQ(object(cam).get<Camera>()->background, background) << cam;
    for (const char* fog : {"fog", "fog2"}) EXPECT_EQ(object(fog).get<Image>()->colour, overlay) << fog;
  }
}

TEST_F(LevelStart, ALevelOutsideTheGameKeepsTheScenesOwnLook) {
  // The values just below and just above the valid range, and a negative one. With First at 1 the
  // number is kept as stored, neither clamped nor reset to 1, and no layout is switched on.
  for (int level : {0, 33, -4}) {
    SCOPED_TRACE("level " + std::to_string(level));
    store_->setInt(keys::First, 1);
    store_->setInt(keys::LevelNo, level);
    start(std::nullopt);
    EXPECT_EQ(gm->levelNo, level);
    EXPECT_EQ(object("Path").get<Renderer>()->material, "neutral");
    EXPECT_EQ(arena->noofenemy, 3);
    EXPECT_FALSE(gm->bonus);
    for (int l = 1; l <= kLevelCount; ++l) {
      char name[16];
      std::snprintf(name, sizeof name, "level%02d", l);
      EXPECT_FALSE(object(name).activeSelf());
    }
  }
}

TEST_F(LevelStart, AFreshStoreStartsAtLevelOne) {
  start(std::nullopt);
  EXPECT_EQ(store_->getInt(keys::First), 1);
  EXPECT_EQ(store_->getInt(keys::LevelNo), 1);
  EXPECT_EQ(gm->levelNo, 1);
  EXPECT_TRUE(object("level01").activeSelf());
  EXPECT_EQ(object("Path").get<Renderer>()->material, "pathPink");
  EXPECT_EQ(arena->noofenemy, 3);
  // A second start does not reset progress.
  store_->setInt(keys::LevelNo, 7);
  // First is already 1 here, so level 7 survives; running the first-run step again would put
  // LevelNo back to 1.
  start(std::nullopt);
  EXPECT_EQ(gm->levelNo, 7);
}

TEST_F(LevelStart, TheBannerIsAskedForThreeGameSecondsAfterTheStart) {
  start(1);
  auto& log = engine_->context().log();
  // start() has run frame 1, so this loop ends with frame 180, or 3.0 s of frames. The request may
  // then come in either of the next two frames, which leaves room for the timer's own starting
  // frame and for rounding of 1/60.
  for (int f = 2; f <= 180; ++f) engine_->frame(1.0 / 60.0);
  EXPECT_FALSE(log.contains("BannerCall"));
  engine_->frame(1.0 / 60.0);
  engine_->frame(1.0 / 60.0);
  EXPECT_TRUE(log.contains("BannerCall"));
}

TEST_F(LevelStart, TheBannerWaitsWhileTheGameIsFrozen) {
  start(1);
  engine_->time().timeScale = 0.0f;
  // 400 frames are about 6.7 real seconds, more than twice the wait, so a timer running on real
  // time would show up here. The 200 frames after the thaw are about 3.3 s, enough for the whole
  // wait.
  for (int f = 0; f < 400; ++f) engine_->frame(1.0 / 60.0);
  EXPECT_FALSE(engine_->context().log().contains("BannerCall"));
  engine_->time().timeScale = 1.0f;
  for (int f = 0; f < 200; ++f) engine_->frame(1.0 / 60.0);
  EXPECT_TRUE(engine_->context().log().contains("BannerCall"));
}

}  // namespace
}  // namespace crowdrun
