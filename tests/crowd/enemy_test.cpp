// arena enemies: the target drawn from the crowd, the run to just beyond it, and the contact
// that freezes the crowd and starts the battle
#include "crowd/enemy.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crowd/follow.h"
#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using crowdtest::CrowdWorld;
using crowdtest::kinematic;
using crowdtest::leads;
using crowdtest::steers;
using crowdtest::stopsAtSpot;

// Every member frozen for the fight, or every member still free.
void expectCrowdFrozen(const CrowdWorld& w, bool frozen) {
  // The child count and the members are read afresh on each call, so a recruit added since the
  // last check is included. An empty crowd makes no pass through the loop and fails nothing.
  for (std::size_t i = 0; i < w.crowd().childCount(); ++i) {
    SCOPED_TRACE("member " + std::to_string(i));
    const GameObject& m = w.member(i);
    EXPECT_EQ(kinematic(m), frozen);
    EXPECT_EQ(steers(m), !frozen);
    EXPECT_EQ(leads(m), !frozen);
    EXPECT_EQ(stopsAtSpot(m), frozen);
  }
}

// ---- the target -------------------------------------------------------------------------------------
TEST(Enemy, DrawsItsTargetFromTheWholeCrowdWithTheGamesRandomSource) {
  CrowdWorld w(2024);
  const std::vector<Vec3> spots = {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}, {12, 0, 0}};
  w.load(spots);
  // The same source, in the same state, predicts each draw.
  Random predict = w.random;
  // The draw comes from a copy, so the world's own source does not advance and the enemy's draw
  // must give the same number. The copy has to be taken before the enemy is spawned, because
  // choosing a target uses up a draw.
  int expected = predict.range(0, 5);
  enemy& e = w.spawnEnemy(Vec3{6.0f, 1.5f, 30.0f});
  // At 30 units a second a half-second frame covers up to 15 units. The farthest target from x = 6
  // lies 6 units across and 26 along, about 26.7 in all, so two frames arrive and the third is
  // spare.
  w.frames(3, 0.5);
  std::set<int> chosen;
  for (int draw = 0; draw < 40; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    ASSERT_GE(expected, 0);
    ASSERT_LT(expected, 5);
    chosen.insert(expected);
    // The resting place takes x from the chosen member, y from the enemy's own start, and z from
    // the member's 0 plus the 4 units run beyond it. All spots differ in x, so the position tells
    // which member was drawn.
    EXPECT_EQ(e.gameObject().position(), (Vec3{spots[static_cast<std::size_t>(expected)].x, 1.5f, 4.0f}));
    // The source is copied again just before checkwaypoint draws anew. A prediction kept running
    // on the old copy would drift if anything else had drawn from the source meanwhile.
    predict = w.random;
    expected = predict.range(0, 5);
    e.checkwaypoint();
    // The longest hop between two stops is 12 units, from x = 0 to x = 12, so one half-second
    // frame of 15 units is enough.
    w.frames(1, 0.5);
  }
  EXPECT_EQ(chosen, (std::set<int>{0, 1, 2, 3, 4}));
}

// ---- the run ------------------------------------------------------------------------------------------
struct Run {
  std::string name;
  Vec3 from;
  // GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes
  // of the struct.
  friend void PrintTo(const Run& c, std::ostream* os) { *os << c.name; }
};

class EnemyRun : public ::testing::TestWithParam<Run> {};

TEST_P(EnemyRun, ThirtyUnitsPerSecondToFourUnitsBeyondItsTargetKeepingItsHeight) {
  CrowdWorld w;
  w.load({Vec3{0.0f, 0.0f, 100.0f}});
  enemy& e = w.spawnEnemy(GetParam().from);
  const GameObject& self = e.gameObject();
  const Vec3 stop{0.0f, GetParam().from.y, 104.0f};  // 10 units from the start
  // The 0.6 units a frame are 30 units a second over 0.02 seconds. Sixteen frames cover 9.6 of the
  // 10 units and leave 0.4, less than a full step, for the 17th.
  for (int frame = 1; frame <= 16; ++frame) {
    w.frames();
    EXPECT_NEAR(glm::distance(self.position(), stop), 10.0f - 0.6f * static_cast<float>(frame), 1e-3f);
    EXPECT_EQ(self.position().y, GetParam().from.y);
  }
  EXPECT_NE(self.position(), stop);
  w.frames();
  EXPECT_EQ(self.position(), stop) << "the 17th frame's shorter step lands exactly on it";
  // Further frames must neither overshoot nor swing about the stop. The rotation checked below
  // stays the identity for the slanted run too, so the enemy does not turn towards where it runs.
  w.frames(5);
  EXPECT_EQ(self.position(), stop);
  EXPECT_EQ(self.rotation(), kIdentity);
  EXPECT_TRUE(animator(self).getBool(anim::Grounded));
  EXPECT_EQ(animator(self).getFloat(anim::MoveSpeed), 1.0f);
}

// Each start must stay 10 units from the stop at z = 104, because the test subtracts 0.6 a frame
// from that distance. The slanted one is 6 across and 8 along, which makes 10.
INSTANTIATE_TEST_SUITE_P(Enemy, EnemyRun,
                         ::testing::Values(Run{"StraightDownTheArena", {0.0f, 2.5f, 114.0f}},
                                           Run{"Slantwise", {6.0f, 2.5f, 112.0f}}),
                         CaseName{});

TEST(Enemy, FollowsItsTargetEvenSwitchedOffAndHoldsWhenItIsGone) {
  CrowdWorld w;
  w.load({Vec3{0.0f}});
  GameObject& target = w.member(0);
  const GameObject& self = w.spawnEnemy(Vec3{0.0f, 1.0f, 20.0f}).gameObject();
  w.frames(3, 0.5);
  EXPECT_EQ(self.position(), (Vec3{0.0f, 1.0f, 4.0f}));

  target.setPosition(Vec3{5.0f, 0.0f, 60.0f});
  // From (0, 1, 4) to (5, 1, 64) is about 60.2 units. Four frames of 15 would fall just short, so
  // five are needed.
  w.frames(5, 0.5);
  EXPECT_EQ(self.position(), (Vec3{5.0f, 1.0f, 64.0f}));

  target.setActive(false);  // knocked out: it stays where it fell
  // The new stop follows from the target's current position, (-5, 0, 70) plus 4 along z, though
  // the target is inactive. It is about 14.1 units away, within reach of a single frame.
  target.setPosition(Vec3{-5.0f, 0.0f, 70.0f});
  w.frames(3, 0.5);
  EXPECT_EQ(self.position(), (Vec3{-5.0f, 1.0f, 74.0f}));

  w.scene().destroy(target);
  w.frames();
  // The position is noted one frame after the destroy, so the test demands stillness from then on
  // and says nothing about the frame of the destroy itself.
  const Vec3 held = self.position();
  w.frames(10);
  EXPECT_EQ(self.position(), held);
}

TEST(Enemy, WithNoCrowdToChooseFromItStandsStill) {
  CrowdWorld w;
  w.load({});
  const GameObject& self = w.spawnEnemy(Vec3{3.0f, 1.0f, 20.0f}).gameObject();
  w.frames(30);
  EXPECT_EQ(self.position(), (Vec3{3.0f, 1.0f, 20.0f}));
  // The running animation is set even with no target, so this value cannot be used to tell whether
  // the enemy moves.
  EXPECT_EQ(animator(self).getFloat(anim::MoveSpeed), 1.0f);
}

TEST(Enemy, TurnsItsMoonTowardsItsSun) {
  CrowdWorld w;
  w.load({Vec3{0.0f}});
  enemy& e = w.spawnEnemy(Vec3{0.0f, 1.0f, 20.0f});
  // Both are children of the enemy and travel with it, so the direction between them stays (3, 0,
  // -3) while it runs. An unturned moon would face +z and give a dot product of about -0.71
  // instead of 1.
  GameObject& moon = w.scene().create("moon", &e.gameObject());
  GameObject& sun = w.scene().create("sun", &e.gameObject());
  moon.setLocalPosition(Vec3{0.0f, 2.0f, 0.0f});
  sun.setLocalPosition(Vec3{3.0f, 2.0f, -3.0f});
  e.Moon = &moon;
  e.Sun = &sun;
  w.frames(2);
  const Vec3 facing = moon.forward(), wanted = glm::normalize(sun.position() - moon.position());
  EXPECT_NEAR(glm::dot(facing, wanted), 1.0f, 1e-5f);
}

// ---- the first contact --------------------------------------------------------------------------------
struct Struck {
  std::string name;
  std::string tag;  // of what the enemy touches
  bool startsFight;
  bool crowdRoot;  // sets `playerr`
  friend void PrintTo(const Struck& c, std::ostream* os) { *os << c.name; }
};

class EnemyContact : public ::testing::TestWithParam<Struck> {};

TEST_P(EnemyContact, AnUnshieldedMemberOrTheCrowdsRootStartsTheFightAndFreezesTheCrowd) {
  const Struck& c = GetParam();
  CrowdWorld w;
  GameObject* volume = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, [&](Scene& s) {
    // Parked far from the enemy's path until the test moves it, so the contact happens in a frame
    // the test picks. The pointer is set while load runs this callback and may be used only
    // afterwards.
    volume = &crowdtest::makeVolume(s, c.tag, Vec3{30.0f, 1.0f, 80.0f});
  });
  w.arena().children = 1;  // every draw picks member 0: the enemy comes to rest at (0, 0, 4)
  enemy& e = w.spawnEnemy(Vec3{0.0f, 0.0f, 10.0f});
  w.frames(2, 0.5);
  ASSERT_EQ(e.gameObject().position(), (Vec3{0.0f, 0.0f, 4.0f}));

  volume->setPosition(Vec3{0.0f, 1.0f, 4.0f});
  w.frames();
  EXPECT_EQ(e.attacked, c.startsFight);
  EXPECT_EQ(e.playerr, c.crowdRoot);
  EXPECT_EQ(w.arena().attack, c.startsFight ? 1 : 0);
  EXPECT_EQ(w.arena().com, c.startsFight);
  EXPECT_EQ(animator(e.gameObject()).getBool(anim::Fight), c.startsFight);
  EXPECT_EQ(w.runningSoundStopped(), c.startsFight);
  // The cases that start no fight pass false here, which checks that the members were left free
  // and not merely that the flags stayed down.
  expectCrowdFrozen(w, c.startsFight);
}

INSTANTIATE_TEST_SUITE_P(Enemy, EnemyContact,
                         ::testing::Values(Struck{"CrowdMember", "Companion", true, false},
                                           Struck{"CrowdsParentObject", "Player", true, true},
                                           Struck{"ShieldedMember", "asd", false, false},
                                           Struck{"AnotherEnemy", "enemy", false, false},
                                           Struck{"Scenery", "Untagged", false, false}),
                         CaseName{});

TEST(Enemy, RunningIntoTheCrowdStopsItForGoodThoughTheFingerStaysDown) {
  CrowdWorld w;
  w.load({{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}});
  enemy& e = w.spawnEnemy(Vec3{0.0f, 0.0f, 60.0f});
  w.fingerDown();
  w.frames();
  w.fingerHeld();
  // The crowd runs faster (0.85 units a frame) than the enemy (0.6) keeps its distance.
  for (int i = 0; i < 200 && !e.attacked; ++i) w.frames();
  // By the speeds above, the enemy and its moving stop close the first 56 units at 1.45 a frame,
  // in about 39 frames. The crowd then eats up the 4-unit lead at 0.25 a frame, in about 16, so
  // 200 is a generous limit against an endless loop.
  ASSERT_TRUE(e.attacked);
  EXPECT_EQ(w.arena().attack, 1);
  EXPECT_TRUE(w.arena().com);
  expectCrowdFrozen(w, true);
  const float z = w.member(1).position().z;
  w.frames(10);
  EXPECT_EQ(w.member(1).position().z, z);
  EXPECT_TRUE(w.member(0).behaviour<SwipeDetector>()->move) << "still held, but nobody steers";
}

TEST(Enemy, AContactBegunUnderTheShieldNeverCountsOnlyAFreshOneDoes) {
  CrowdWorld w;
  w.load({{0, 0, 0}, {2, 0, 0}});
  // With one child to draw from, the target is member 0. Member 1 can then be moved about without
  // shifting the enemy's resting place.
  w.arena().children = 1;
  enemy& e = w.spawnEnemy(Vec3{0.0f, 0.0f, 10.0f});
  GameObject& toucher = w.member(1);
  // Raised before the frames run, because the members take on the shielded tag during them. The
  // assertion below makes sure of it before any contact.
  w.arena().shield = true;
  w.frames(2, 0.5);
  ASSERT_TRUE(toucher.compareTag(tags::Shielded));
  ASSERT_EQ(e.gameObject().position(), (Vec3{0.0f, 0.0f, 4.0f}));

  toucher.setPosition(Vec3{0.0f, 0.0f, 4.0f});
  w.frames(3);
  EXPECT_FALSE(e.attacked);

  w.arena().shield = false;
  // The member stays where it is while its tag turns back. A trigger reports its entry once, when
  // the contact begins, so the changed tag alone brings no new report.
  w.frames(3);
  ASSERT_TRUE(toucher.compareTag(tags::Companion));
  EXPECT_FALSE(e.attacked) << "the contact still lasts from the shielded time";
  expectCrowdFrozen(w, false);

  // Moving away for two frames ends the old contact. Without that, the return to the enemy would
  // not count as a new entry.
  toucher.setPosition(Vec3{2.0f, 0.0f, 0.0f});
  w.frames(2);
  toucher.setPosition(Vec3{0.0f, 0.0f, 4.0f});
  w.frames();
  EXPECT_TRUE(e.attacked);
  EXPECT_EQ(w.arena().attack, 1);
  expectCrowdFrozen(w, true);
}

TEST(Enemy, EveryLaterContactRaisesTheBattleFlagsAgain) {
  CrowdWorld w;
  w.load({{0, 0, 0}, {2, 0, 0}});
  w.arena().children = 1;
  // Both run at member 0, each at its own height.
  enemy& first = w.spawnEnemy(Vec3{0.0f, 0.0f, 10.0f});
  enemy& second = w.spawnEnemy(Vec3{0.0f, 10.0f, 10.0f});
  w.frames(2, 0.5);
  // The enemies come to rest at (0, 0, 4) and (0, 10, 4), far enough apart in height for this
  // member to touch one at a time.
  GameObject& toucher = w.member(1);
  toucher.setPosition(Vec3{0.0f, 0.0f, 4.0f});
  w.frames();
  ASSERT_TRUE(first.attacked);
  ASSERT_FALSE(second.attacked);
  ASSERT_EQ(w.arena().attack, 1);
  // The arena's knock-out routine counts on from there, and the battle goes on.
  w.arena().attack = 3;
  toucher.setPosition(Vec3{0.0f, 10.0f, 4.0f});
  w.frames();
  EXPECT_TRUE(second.attacked);
  // The value goes from 3 back to 1, so a contact assigns it and does not add to it.
  EXPECT_EQ(w.arena().attack, 1);
  EXPECT_TRUE(w.arena().com);
  // The shared instance still refers to the first enemy after the second has been spawned and has
  // had its own contact.
  EXPECT_TRUE(enemy::instance.is(&first));
}

// Several contacts within one frame walk the crowd once; what changed in between is still frozen.
TEST(Enemy, ContactsOfOneFrameStillFreezeMembersAddedOrStoppedInBetween) {
  CrowdWorld w;
  GameObject* spot = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, [&](Scene& s) {
    // It needs a tag but no volume, since the test hands it to onTriggerEnter directly.
    spot = &s.create("spot");
    spot->setTag(tags::Hue);
  });
  enemy& a = w.spawnEnemy(Vec3{-20.0f, 0.0f, 30.0f});
  enemy& b = w.spawnEnemy(Vec3{20.0f, 0.0f, 30.0f});
  w.frames();
  // From here on everything happens within one frame, as contact reports of one physics step do.
  a.onTriggerEnter(w.member(0));
  expectCrowdFrozen(w, true);

  GameObject& recruit = w.scene().instantiate(crowdtest::kRecruit, Vec3{6.0f, 0.0f, 0.0f}, kIdentity, &w.crowd());
  // The recruit arrives unfrozen after the crowd was already walked. Skipping the walk just
  // because this frame had a contact would leave it free during the fight.
  ASSERT_FALSE(kinematic(recruit));
  b.onTriggerEnter(w.member(1));
  expectCrowdFrozen(w, true);

  w.member(1).behaviour<follow>()->onTriggerEnter(*spot);
  // Meeting the hue spot switches this member's stop behaviour off. The next contact must notice
  // that, although the number of members has not changed.
  ASSERT_FALSE(stopsAtSpot(w.member(1)));
  a.onTriggerEnter(w.member(2));
  EXPECT_TRUE(stopsAtSpot(w.member(1))) << "switched on again, as every contact does";
  expectCrowdFrozen(w, true);
}

}  // namespace
}  // namespace crowdrun
