// shield pick-up, the shield visual's switch and its dome: raised by an unshielded member only,
// shown exactly while the arena controller's flag is up, kept over the crowd without joining it
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pickup_scene.h"
#include "track/insshielddd.h"
#include "track/shieldfollow.h"
#include "track/shieldscript.h"

namespace crowdrun {
namespace {

using pickuptest::CrowdWorld;

constexpr Vec3 kShieldAt{0.0f, 1.0f, 20.0f};

class Shield : public ::testing::Test {
 protected:
  void load(std::vector<Vec3> members = {Vec3{-1.0f, 1.0f, 0.0f}, Vec3{1.0f, 1.0f, 0.0f}}) {
    w.load(members, [this](Scene& s) {
      pickuptest::makePickup<shieldscript>(s, "shield", kShieldAt);
      pickuptest::makePickup<shieldscript>(s, "shield2", kShieldAt + Vec3{0.0f, 0.0f, 10.0f});
      // The dome is a scene object of its own, not a child of the crowd's parent.
      dome = &s.create("dome");
      dome->add<Renderer>().mesh = "sphere";
      dome->addBehaviour<shieldfollow>().crowd = s.findByName("crowd");
      dome->setActive(false);
      s.create("shieldswitch").addBehaviour<insshielddd>().shierld = dome;
    });
    w.frames(1);
  }
  int events(std::string_view kind) const { return static_cast<int>(w.engine->context().events().ofKind(kind).size()); }

  CrowdWorld w;
  GameObject* dome = nullptr;
};

TEST_F(Shield, AnUnshieldedMemberRaisesItForTenSecondsAndTheDomeShowsExactlyThen) {
  load();
  ASSERT_FALSE(dome->activeSelf());
  pickuptest::walkInto(w, w.member(0), kShieldAt);

  EXPECT_TRUE(w.arena().shield);
  EXPECT_EQ(w.device.vibrations, 1);
  EXPECT_EQ(events("shield up"), 1);
  EXPECT_EQ(w.scene().findByName("shield"), nullptr) << "a taken shield removes itself";
  w.frames(1);
  EXPECT_TRUE(dome->activeSelf());
  EXPECT_TRUE(w.member(0).compareTag(tags::Shielded));
  EXPECT_EQ(w.crowd().childCount(), 2u) << "the dome is no crowd member";

  // Shielded, the crowd passes the next shield pick-up by.
  pickuptest::walkInto(w, w.member(1), kShieldAt + Vec3{0.0f, 0.0f, 10.0f});
  EXPECT_NE(w.scene().findByName("shield2"), nullptr);
  EXPECT_EQ(w.device.vibrations, 1);
  EXPECT_EQ(events("shield up"), 1);

  w.frames(490);  // 9.84 s after the pick-up
  EXPECT_TRUE(w.arena().shield);
  EXPECT_TRUE(dome->activeSelf());
  w.frames(10);  // 10.04 s: down, and the dome with it in the next frame
  EXPECT_FALSE(w.arena().shield);
  EXPECT_EQ(events("shield down"), 1);
  w.frames(1);
  EXPECT_FALSE(dome->activeSelf());
  EXPECT_TRUE(w.member(0).compareTag(tags::Companion));
}

TEST_F(Shield, NoVibrationWhenItIsSwitchedOff) {
  load();
  w.settings().vibration = false;
  pickuptest::walkInto(w, w.member(0), kShieldAt);
  EXPECT_TRUE(w.arena().shield);
  EXPECT_EQ(w.device.vibrations, 0);
}

// A second pick-up 6 s after the first: the first switch-off drops the shield at 10 s, the
// second finds it down at 16 s and reports nothing more.
TEST_F(Shield, ALaterPickUpDoesNotLengthenItAndItGoesDownOnce) {
  load();
  w.arena().shieldon();
  w.frames(300);
  w.arena().shieldon();
  w.frames(205);  // 10.1 s after the first
  EXPECT_FALSE(w.arena().shield);
  w.frames(300);  // 16.1 s
  EXPECT_FALSE(w.arena().shield);
  EXPECT_EQ(events("shield up"), 2);
  EXPECT_EQ(events("shield down"), 1);
}

// The dome stands on the ground under the middle of the standing members and reaches past the
// outermost one; it keeps up with the crowd in the same frame the crowd moves.
TEST_F(Shield, TheDomeCoversTheCrowdWhereverItRuns) {
  load({Vec3{-3.0f, 1.0f, 0.0f}, Vec3{3.0f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 4.0f}, Vec3{0.0f, 1.0f, 8.0f}});
  w.member(3).setActive(false);  // knocked out: not covered
  w.arena().shield = true;
  w.frames(2);
  ASSERT_TRUE(dome->activeSelf());

  w.crowd().setPosition(Vec3{2.0f, 0.0f, 50.0f});
  w.frames(1);
  const Vec3 centre = dome->position();
  EXPECT_NEAR(centre.x, 2.0f, 1e-4f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
  EXPECT_NEAR(centre.z, 50.0f + 4.0f / 3.0f, 1e-3f);
  const float radius = dome->localScale().x / 2.0f;
  for (std::size_t n = 0; n < 3; ++n) {
    const Vec3 d = w.member(n).position() - centre;
    EXPECT_LT(glm::length(Vec3{d.x, 0.0f, d.z}) + 1.0f, radius) << "member " << n;
  }
  EXPECT_LT(radius, 5.0f) << "the knocked-out member does not stretch it";

  // A lone member still gets a dome a character fits under.
  load({Vec3{0.0f, 1.0f, 0.0f}});
  w.arena().shield = true;
  w.frames(2);
  EXPECT_GE(dome->localScale().x, 2.0f * shieldfollow::kMinRadius);
}

}  // namespace
}  // namespace crowdrun
