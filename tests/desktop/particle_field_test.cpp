// particles: a playing system throws a burst in its colour, again each duration while it plays;
// particles age away and stand still while the game is frozen
#include "desktop/particle_field.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

// Fixture with a one-object scene: a particle system at (3, 1, 20). The tests step the field by
// hand with update(scene, seconds), so time passes for the particles only as far as a test says.
// Tests about coins or crowd members first stop this system, or its bursts would add to their
// counts.
class ParticleFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder runs during loadNow, not here, and that is when splash_ gets its value.
    engine_.addScene(1, "fx", [this](Scene& s, std::string&) {
      GameObject& o = s.create("splash");
      o.setPosition({3, 1, 20});
      ParticleSystem& ps = o.add<ParticleSystem>();
      ps.startColour = {1.0f, 0.2f, 0.2f, 1.0f};
      ps.duration = 1.0f;
      splash_ = &o;
      return true;
    });
    ASSERT_TRUE(engine_.loadNow(1));
  }
  Engine engine_{Services{}};
  // Owned by the scene; the fixture only points at it.
  GameObject* splash_ = nullptr;
  ParticleField field_;
};

TEST_F(ParticleFieldTest, BurstsAtStartAndEveryDurationWhilePlaying) {
  // A step of zero seconds still throws the burst but moves nothing, which is why the positions
  // can be compared exactly below.
  field_.update(*engine_.scene(), 0.0f);
  ASSERT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst});
  for (const Particle& p : field_.particles()) {
    EXPECT_EQ(p.position, Vec3(3, 1, 20));
    // The start colour has red at five times green (1.0 to 0.2). A shade that scales both keeps
    // that ratio, so a factor of 3 leaves room.
    EXPECT_GT(p.colour.x, p.colour.y * 3.0f) << "in the start colour, give or take its shade";
    EXPECT_LE(p.life, 1.0f);
  }
  for (int i = 0; i < 30; ++i) field_.update(*engine_.scene(), 1.0f / 60.0f);  // half a second
  EXPECT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "no second burst yet";
  for (const Particle& p : field_.particles()) EXPECT_NE(p.position, Vec3(3, 1, 20)) << "they fly";
  // With the 30 before, 61 frames make about 1.02 seconds, just past the duration of 1. The count
  // is a lower bound because particles of the first burst may still be alive.
  for (int i = 0; i < 31; ++i) field_.update(*engine_.scene(), 1.0f / 60.0f);
  EXPECT_GE(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "the second burst came";
  splash_->get<ParticleSystem>()->playing = false;
  // 150 frames are 2.5 seconds, well over the longest life of 1 second checked above.
  for (int i = 0; i < 150; ++i) field_.update(*engine_.scene(), 1.0f / 60.0f);
  EXPECT_TRUE(field_.particles().empty()) << "every particle ages away once the system stops";
}

TEST_F(ParticleFieldTest, FrozenGameFreezesParticlesAndInactiveSystemsThrowNothing) {
  field_.update(*engine_.scene(), 0.0f);
  // A copy, not a reference, so the updates that follow cannot change what they are compared with.
  const auto before = field_.particles();
  for (int i = 0; i < 100; ++i) field_.update(*engine_.scene(), 0.0f);
  ASSERT_EQ(field_.particles().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(field_.particles()[i].position, before[i].position);

  field_.clear();
  splash_->setActive(false);
  // Time does pass here, so it is the inactive object that keeps the field empty and not a frozen
  // clock.
  field_.update(*engine_.scene(), 0.1f);
  EXPECT_TRUE(field_.particles().empty());
  // Shown again later, it starts with a fresh burst.
  splash_->setActive(true);
  field_.update(*engine_.scene(), 0.1f);
  EXPECT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst});
}

TEST_F(ParticleFieldTest, APickedUpCoinSparklesWhereItWasInItsColour) {
  Scene& scene = *engine_.scene();
  splash_->get<ParticleSystem>()->playing = false;
  scene.setMaterial("gold", Colour{1.0f, 0.85f, 0.1f, 1.0f});
  // A pick-up as the game's are: a trigger volume with the model as its child.
  GameObject& coin = scene.create("coin");
  coin.setPosition({-2, 1, 40});
  coin.addCollider(ShapeDesc{}, true);
  Renderer& r = scene.create("coinmodel", &coin).add<Renderer>();
  r.mesh = "coin";
  r.material = "gold";
  // A coin that is only shown (a prize on a stand) sparkles at nothing.
  GameObject& shown = scene.create("prize");
  // It has the coin mesh but no trigger collider. It is destroyed together with the real coin
  // below, and the count of exactly one burst shows that it added nothing.
  shown.add<Renderer>().mesh = "coin";
  // The field has to see the coin while it exists, since its place and colour are needed after the
  // object is gone.
  field_.update(scene, 1.0f / 60.0f);
  EXPECT_TRUE(field_.particles().empty()) << "a coin lying there throws nothing";

  scene.destroy(coin);
  scene.destroy(shown);
  engine_.frame(1.0f / 60.0f);
  field_.update(scene, 0.0f);
  ASSERT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst});
  for (const Particle& p : field_.particles()) {
    EXPECT_EQ(p.position, Vec3(-2, 1, 40));
    // Gold has green at 8.5 times blue (0.85 to 0.1), far above the factor of 3.
    EXPECT_GT(p.colour.y, p.colour.z * 3.0f) << "gold, give or take its shade";
  }
  // A coin that is gone must be forgotten after its burst, or this update would double the count.
  field_.update(scene, 0.0f);
  EXPECT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "once";
}

TEST_F(ParticleFieldTest, AMemberWhoJoinsTheCrowdPopsInItsColour) {
  Scene& scene = *engine_.scene();
  splash_->get<ParticleSystem>()->playing = false;
  scene.setMaterial("crowd", Colour{0.1f, 0.4f, 1.0f, 1.0f});
  GameObject& crowd = scene.create("Player");
  crowd.setTag("Player");
  scene.create("leader", &crowd).add<Renderer>().material = "crowd";
  // This first update takes in the members already there without a burst. The recruit must be
  // created after it, or it would count as part of the starting crowd.
  field_.update(scene, 1.0f / 60.0f);
  EXPECT_TRUE(field_.particles().empty()) << "the crowd it starts with";

  GameObject& recruit = scene.create("recruit", &crowd);
  recruit.setPosition({4, 1, 12});
  recruit.add<Renderer>().material = "crowd";
  field_.update(scene, 0.0f);
  ASSERT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst});
  for (const Particle& p : field_.particles()) {
    EXPECT_EQ(p.position, Vec3(4, 1, 12));
    // The material's blue is ten times its red (1.0 to 0.1).
    EXPECT_GT(p.colour.z, p.colour.x * 3.0f) << "the crowd's blue";
  }
  field_.update(scene, 0.0f);
  EXPECT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "once";
}

}  // namespace
// The field notes which objects to look at; what the scene makes or shows after that counts too.
TEST_F(ParticleFieldTest, SystemsAndPickupsMadeOrShownLaterAreSeen) {
  Scene& scene = *engine_.scene();
  splash_->get<ParticleSystem>()->playing = false;
  // The field gets to know the scene before anything is added, so what follows tests that it
  // notices changes.
  for (int i = 0; i < 3; ++i) field_.update(scene, 1.0f / 60.0f);
  ASSERT_TRUE(field_.particles().empty());

  // A system under a hidden object, shown later; a coin made later, then picked up.
  GameObject& holder = scene.create("holder");
  holder.setActive(false);
  // The fountain itself stays active; only its parent is hidden, and that alone must keep it
  // quiet.
  GameObject& fountain = scene.create("fountain", &holder);
  fountain.setPosition({0, 2, 5});
  fountain.add<ParticleSystem>().duration = 1.0f;
  field_.update(scene, 1.0f / 60.0f);
  EXPECT_TRUE(field_.particles().empty()) << "hidden";
  holder.setActive(true);
  field_.update(scene, 1.0f / 60.0f);
  ASSERT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "shown: a burst";
  // This burst came in a step of 1/60 second rather than zero, so the height gets a small
  // tolerance.
  EXPECT_NEAR(field_.particles().front().position.y, 2.0f, 0.2f) << "where the system is";

  fountain.get<ParticleSystem>()->playing = false;
  // Lets the fountain's burst die out, so that the next count is the coin's alone.
  for (int i = 0; i < 150; ++i) field_.update(scene, 1.0f / 60.0f);
  ASSERT_TRUE(field_.particles().empty());
  GameObject& coin = scene.create("coin");
  coin.setPosition({1, 1, 9});
  coin.addCollider(ShapeDesc{}, true);
  // Here the mesh sits on the same object as the trigger, unlike the earlier coin with its model
  // as a child; both forms must sparkle.
  coin.add<Renderer>().mesh = "coin";
  field_.update(scene, 1.0f / 60.0f);
  scene.destroy(coin);
  engine_.frame(1.0f / 60.0f);
  field_.update(scene, 0.0f);
  ASSERT_EQ(field_.particles().size(), std::size_t{ParticleField::kBurst}) << "the coin made later sparkles";
  EXPECT_EQ(field_.particles().front().position, Vec3(1, 1, 9));
}

}  // namespace crowdrun
