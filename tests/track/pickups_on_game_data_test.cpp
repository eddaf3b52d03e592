// the pick-ups as the game's own data builds them: every template is deep enough along the
// track not to be stepped over, and a member running through takes it; the key icons and the
// shield dome of the level screen
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/keys.h"
#include "core/tags.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/store.h"
#include "runner/SwipeDetector.h"
#include "scenes/game_data.h"
#include "track/keylogicscript.h"

namespace crowdrun {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class PickupsOnGameData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data_ = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
    ASSERT_TRUE(data_) << error;
    store_ = openSqliteStore(":memory:", error);
    ASSERT_TRUE(store_) << error;
    store_->setInt(keys::First, 1);
    store_->setInt(keys::LevelNo, 1);
    Services s;
    s.store = store_.get();
    engine_ = std::make_unique<Engine>(s);
    GameData::addScenes(*engine_, data_);
    ASSERT_TRUE(engine_->loadNow(kGameScene)) << engine_->lastError();
    engine_->frame(kFrame);
  }

  Scene& scene() { return *engine_->scene(); }

  std::shared_ptr<const GameData> data_;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<Engine> engine_;
};

struct Template {
  std::string name;
  std::string behaviour;
  bool staysAfter;
  friend void PrintTo(const Template& c, std::ostream* os) { *os << c.name; }
};

class PickupTemplate : public PickupsOnGameData, public ::testing::WithParamInterface<Template> {};

TEST_P(PickupTemplate, IsDeepEnoughAndTakenByAMemberRunningThrough) {
  const Template& c = GetParam();
  const Vec3 at{4.0f, 1.0f, 150.0f};
  GameObject& pickup = scene().instantiate(TemplateRef{c.name}, at, kIdentity);
  ASSERT_NE(pickup.behaviourNamed(c.behaviour), nullptr);
  ASSERT_FALSE(pickup.colliders().empty());
  const Collider& volume = pickup.colliders().front();
  ASSERT_TRUE(volume.trigger);
  // Two frames between physics steps move a member 1.7 units: 2 units deep cannot be skipped.
  EXPECT_GE(2.0f * volume.shape.halfExtents.z * pickup.lossyScale().z, 2.0f);

  GameObject& member = *scene().findWithTag(tags::Companion);
  member.rigidBody()->setKinematic(true);
  const ObjectRef taken(&pickup);
  const int cash = store_->getInt(keys::Cash), held = store_->getInt(keys::Keys);
  // Running as the steering runs: 0.85 units a frame, from well before to well after.
  for (float z = at.z - 6.0f; z < at.z + 6.0f; z += 0.85f) {
    member.setPosition(Vec3{at.x, 1.0f, z});
    engine_->frame(kFrame);
    if (c.name == "powerup" && member.behaviour<SwipeDetector>()->invincible) break;
  }

  EXPECT_EQ(static_cast<bool>(taken), c.staysAfter);
  if (c.name == "coin") {
    EXPECT_EQ(store_->getInt(keys::Cash), cash + 20);
  } else if (c.name == "key") {
    EXPECT_EQ(store_->getInt(keys::Keys), held + 1);
  } else if (c.name == "shieldpickup") {
    EXPECT_TRUE(platorm::instance->shield);
  } else {
    EXPECT_TRUE(member.behaviour<SwipeDetector>()->invincible);
  }
}

INSTANTIATE_TEST_SUITE_P(GameData, PickupTemplate,
                         ::testing::Values(Template{"coin", "collectablecoin", false},
                                           Template{"key", "collectablekey", false},
                                           Template{"shieldpickup", "shieldscript", false},
                                           Template{"powerup", "collectables", true}),
                         [](const auto& p) { return p.param.name; });

TEST_F(PickupsOnGameData, KeyIconsShowTheStoredKeys) {
  auto* icons = scene().findBehaviour<keylogicscript>();
  ASSERT_NE(icons, nullptr);
  ASSERT_EQ(icons->keys.size(), 3u);
  for (const ObjectRef& icon : icons->keys) EXPECT_FALSE(icon->activeSelf());
  store_->setInt(keys::Keys, 2);
  engine_->frame(kFrame);
  EXPECT_TRUE(icons->keys[0]->activeSelf());
  EXPECT_TRUE(icons->keys[1]->activeSelf());
  EXPECT_FALSE(icons->keys[2]->activeSelf());
}

bool under(const GameObject& o, const GameObject& ancestor) {
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// The dome is no crowd member (every child of "Player" is counted, re-tagged and steered),
// and it stands over the crowd while the shield is up.
TEST_F(PickupsOnGameData, TheShieldDomeCoversTheCrowdWhileTheShieldIsUp) {
  GameObject& crowd = *scene().findWithTag(tags::Player);
  GameObject* dome = scene().findByName("shieldvisual");
  ASSERT_NE(dome, nullptr);
  EXPECT_FALSE(under(*dome, crowd));
  EXPECT_FALSE(dome->activeSelf());
  const std::size_t members = crowd.childCount();
  // The start menu holds the leader's steering, which re-tags the crowd, until the game begins;
  // no recruit stands beside the start to do it instead.
  crowd.child(0)->behaviourNamed("SwipeDetector")->setEnabled(true);

  platorm::instance->shieldon();
  engine_->frame(kFrame);
  engine_->frame(kFrame);
  ASSERT_TRUE(dome->activeSelf());
  EXPECT_EQ(crowd.childCount(), members);
  const float radius = dome->lossyScale().x / 2.0f;
  for (const GameObject* member : crowd.children()) {
    EXPECT_TRUE(member->compareTag(tags::Shielded));
    const Vec3 d = member->position() - dome->position();
    EXPECT_LT(glm::length(Vec3{d.x, 0.0f, d.z}), radius);
  }
}

}  // namespace
}  // namespace crowdrun
