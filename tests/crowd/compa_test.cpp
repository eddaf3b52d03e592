// the hitch-hiker: riding on the first crowd member and the fight pose in the battle
#include "crowd/compa.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using crowdtest::CrowdWorld;

// Well away from the members' starting places, so the rider is touched only when a test moves
// something here.
const Vec3 kStands{10.0f, 0.0f, 30.0f};

GameObject& makeRider(Scene& s, std::string_view tag = "Untagged") {
  GameObject& rider = s.create("rider");
  rider.setTag(tag);
  rider.setPosition(kStands);
  crowdtest::declareCharacter(rider.add<Animator>());
  // A trigger without a body of its own; the contacts come from the bodies that enter it.
  rider.addCollider(crowdtest::capsule(0.5f, 1.8f), true);
  rider.addBehaviour<compa>();
  return rider;
}

struct Carrier {
  std::string name;
  float carrierSpeed;  // "MoveSpeed" of the first crowd member
  float riderSpeed;
  bool grounded;  // the rider was put in the air before
  friend void PrintTo(const Carrier& c, std::ostream* os) { *os << c.name; }
};

class CompaRide : public ::testing::TestWithParam<Carrier> {};

TEST_P(CompaRide, RidesOnTheFirstMemberWhoeverTouchesItAndCopiesItsPace) {
  const Carrier& c = GetParam();
  CrowdWorld w;
  GameObject* rider = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, [&](Scene& s) { rider = &makeRider(s); });
  w.frames();
  EXPECT_TRUE(animator(*rider).getBool(anim::Grounded));
  // Cleared by hand so the next frame shows whether the ride sets it: three of the cases expect it
  // back to true, the fast carrier leaves it false.
  rider->get<Animator>()->setBool(anim::Grounded, false);
  w.member(0).get<Animator>()->setFloat(anim::MoveSpeed, c.carrierSpeed);

  // The last member does the touching, which separates the toucher from the member that is ridden
  // on.
  w.member(2).setPosition(kStands);
  w.frames();
  EXPECT_EQ(rider->parent(), &w.member(0)) << "the first crowd member, not the one that touched it";
  // The rider keeps its place in the world when its parent changes, although the carrier is still
  // back near the start.
  EXPECT_EQ(rider->position(), kStands);
  EXPECT_EQ(animator(*rider).getFloat(anim::MoveSpeed), c.riderSpeed);
  EXPECT_EQ(animator(*rider).getBool(anim::Grounded), c.grounded);
  EXPECT_TRUE(w.log().contains("hitted"));

  // Moving the carrier by 5 must move the rider by 5, which proves it hangs on the carrier and was
  // not just placed once.
  w.member(0).translate(Vec3{0.0f, 0.0f, 5.0f}, Space::World);
  EXPECT_EQ(rider->position(), (kStands + Vec3{0.0f, 0.0f, 5.0f}));
}

// The limit is strict: a carrier speed of 10.0 gives the rider 0, while 10.5 gives it 30 and
// leaves the grounded flag alone.
INSTANTIATE_TEST_SUITE_P(Crowd, CompaRide,
                         ::testing::Values(Carrier{"StandingCarrier", 0.0f, 0.0f, true},
                                           Carrier{"RunningCarrier", 1.0f, 0.0f, true},
                                           Carrier{"CarrierAtExactlyTen", 10.0f, 0.0f, true},
                                           Carrier{"CarrierFasterThanTen", 10.5f, 30.0f, false}),
                         CaseName{});

TEST(Compa, ShieldedMembersLeaveItWhereItStands) {
  CrowdWorld w;
  GameObject* rider = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) { rider = &makeRider(s); });
  w.arena().shield = true;
  // The shield needs frames to reach the members' tags before one of them touches the rider.
  w.frames(2);
  w.member(1).setPosition(kStands);
  w.frames(2);
  EXPECT_EQ(rider->parent(), nullptr);
  EXPECT_FALSE(w.log().contains("hitted"));
}

TEST(Compa, EachNewTouchMovesItUnderWhateverIsTheFirstMemberThen) {
  CrowdWorld w;
  GameObject *rider = nullptr, *early = nullptr;
  // Created before the crowd, so the first "Companion" once it is switched on.
  w.beforeCrowd = [&](Scene& s) {
    early = &s.create("early");
    early->setTag(tags::Companion);
    early->setPosition(Vec3{-10.0f, 0.0f, 0.0f});
    // While switched off it is passed over in the search by tag, so the first ride goes to member
    // 0.
    early->setActive(false);
  };
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) { rider = &makeRider(s); });
  w.frames();
  w.member(1).setPosition(kStands);
  w.frames();
  ASSERT_EQ(rider->parent(), &w.member(0));

  early->setActive(true);
  // The old contact has to end before a new one can begin, hence a frame with the member away. It
  // then returns to the rider's current position.
  w.member(1).setPosition(Vec3{2.0f, 0.0f, 0.0f});
  w.frames();
  w.member(1).setPosition(rider->position());
  w.frames();
  EXPECT_EQ(rider->parent(), early);
  // Moving from one parent to another keeps the world position too.
  EXPECT_EQ(rider->position(), kStands);
}

TEST(Compa, NeverRidesOnItself) {
  CrowdWorld w;
  GameObject* rider = nullptr;
  // A rider that is itself the first "Companion" of the scene.
  w.load({{0, 0, 0}}, [&](Scene& s) { rider = &makeRider(s, tags::Companion); });
  w.member(0).setActive(false);  // the rider is now the first one found
  // Created after the rider, so the search by tag finds the rider first. The touch therefore
  // offers the rider itself as carrier, and it must stay without a parent.
  GameObject& other = w.scene().create("passer-by");
  other.setTag(tags::Companion);
  crowdtest::floatingBody(other);
  other.addCollider(crowdtest::capsule(0.35f, 1.8f), false);
  other.setPosition(kStands);
  w.frames(2);
  EXPECT_EQ(rider->parent(), nullptr);
  EXPECT_EQ(rider->position(), kStands);
}

TEST(Compa, TakesUpTheFightPoseOnceTheArenaIsReadyToFight) {
  CrowdWorld w;
  GameObject* rider = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) { rider = &makeRider(s); });
  // Some frames without the flag show that the pose does not come by itself.
  w.frames(3);
  EXPECT_FALSE(animator(*rider).getBool(anim::Fight));
  EXPECT_EQ(animator(*rider).getFloat(anim::MoveSpeed), 0.0f);
  // The flag alone brings the pose within a frame; no contact is involved.
  w.arena().readytofight = true;
  w.frames();
  EXPECT_TRUE(animator(*rider).getBool(anim::Fight));
  EXPECT_EQ(animator(*rider).getFloat(anim::MoveSpeed), 1.0f);
}

}  // namespace
}  // namespace crowdrun
