// the measuring crowd: a level started with many members keeps them all, standing on the track
#include "desktop/bench_crowd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "scenes/game_data.h"

namespace crowdrun {
namespace {

class BenchCrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::LevelNo, 1);
    store_->setInt(keys::First, 1);
    Services s;
    s.store = store_.get();
    s.input = &input_;
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
  }

  std::shared_ptr<const GameData> data_;
  std::unique_ptr<PreferenceStore> store_;
  Input input_;
  std::unique_ptr<Engine> engine_;
};

// Members placed on one another, or off the track, would be thrown apart or fall: all of them
// must still stand on the track a second later.
TEST_F(BenchCrowdTest, TheLevelStartsWithThatManyMembersStandingOnTheTrack) {
  ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
  std::string error;
  ASSERT_TRUE(BenchCrowd::fill(*engine_->scene(), 400, error)) << error;
  const GameObject* crowd = engine_->scene()->findWithTag(tags::Player);
  ASSERT_NE(crowd, nullptr);
  ASSERT_EQ(crowd->childCount(), 400u);
  // Each on the track, and no two closer than a collider across (0.7).
  const GameObject* track = engine_->scene()->findByName("Path");
  ASSERT_NE(track, nullptr);
  const Vec3 lo = track->position() - track->lossyScale() * 0.5f, hi = track->position() + track->lossyScale() * 0.5f;
  const auto& members = crowd->children();
  float nearest = 1e9f;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Vec3 p = members[i]->position();
    EXPECT_TRUE(p.x > lo.x + 0.35f && p.x < hi.x - 0.35f && p.z > lo.z + 0.35f && p.z < hi.z - 0.35f)
        << "member " << i << " at " << p.x << ", " << p.z << " is off the track";
    for (std::size_t j = i + 1; j < members.size(); ++j)
      nearest = std::min(nearest, glm::distance(p, members[j]->position()));
  }
  EXPECT_GE(nearest, 0.7f);
  for (int f = 0; f < 60; ++f) engine_->frame(1.0 / 60.0);
  // Idle characters standing near the crowd may have joined it by then.
  ASSERT_GE(crowd->childCount(), 400u);
  std::size_t standing = 0;
  for (const GameObject* m : crowd->children()) {
    const Vec3 p = m->position();
    if (std::fabs(p.x) < 5.0f && std::fabs(p.y - 1.0f) < 0.2f) ++standing;
  }
  EXPECT_EQ(standing, crowd->childCount());
}

TEST_F(BenchCrowdTest, OutOfRangeOrWithoutACrowdSaysWhy) {
  struct Case {
    int scene, members;
    const char* says;
  };
  const Case cases[] = {
      {kGameScene, 0, "--crowd must be between 1 and 20000, got 0"},
      {kGameScene, BenchCrowd::kMost + 1, "--crowd must be between 1 and 20000, got 20001"},
      {kSplashScene, 10, "--crowd needs a level: the scene has no crowd"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine_->loadNow(c.scene)) << engine_->lastError();
    std::string error;
    EXPECT_FALSE(BenchCrowd::fill(*engine_->scene(), c.members, error)) << c.members;
    EXPECT_EQ(error, c.says);
  }
}

}  // namespace
}  // namespace crowdrun
