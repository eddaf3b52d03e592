// idle characters: recruitment by proximity to the crowd's parent, by contact, and the
// standing or falling pose
#include "crowd/asissstans.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using crowdtest::CrowdWorld;

// An idle character as the level layouts place one: a trigger volume on a body that physics
// does not move.
GameObject& makeIdle(Scene& s, Vec3 position, std::string_view tag = "Untagged") {
  GameObject& idle = s.create("idle");
  idle.setTag(tag);
  idle.setPosition(position);
  // The quarter turn makes the rotation check in expectRecruited meaningful: a recruit that copied
  // the idle character's rotation would not come out as the identity.
  idle.setRotation(quatFromEuler(Vec3{0.0f, 90.0f, 0.0f}));
  crowdtest::declareCharacter(idle.add<Animator>());
  crowdtest::floatingBody(idle, true);
  idle.addCollider(crowdtest::capsule(0.6f, 1.8f), true);
  idle.addBehaviour<asissstans>().assistanGenerate = crowdtest::kRecruit;
  return idle;
}

// What a recruitment leaves: the idle character switched off and one new member, standing where
// it stood, unrotated, under the crowd's parent object.
void expectRecruited(CrowdWorld& w, const GameObject& idle, std::size_t membersBefore) {
  // The idle character is switched off, not destroyed, so its position can still be read below for
  // comparison.
  EXPECT_FALSE(idle.activeSelf());
  // The new member is looked up by index, so a missing one has to stop the helper here. A failed
  // ASSERT leaves this function but not the test that called it.
  ASSERT_EQ(w.crowd().childCount(), membersBefore + 1);
  // Children are kept in joining order: with one member before, the recruit is child 1.
  const GameObject& recruit = w.member(membersBefore);
  EXPECT_EQ(recruit.parent(), w.arena().comm.get());
  EXPECT_TRUE(recruit.compareTag(tags::Companion));
  const Vec3 at = recruit.position(), stood = idle.position();
  EXPECT_NEAR(at.x, stood.x, 1e-5f);
  EXPECT_NEAR(at.y, stood.y, 1e-5f);
  EXPECT_NEAR(at.z, stood.z, 1e-5f);
  EXPECT_EQ(recruit.rotation(), kIdentity);
  EXPECT_NE(recruit.behaviourNamed("SwipeDetector"), nullptr);
}

// ---- proximity ------------------------------------------------------------------------------------
struct Proximity {
  std::string name;
  Vec3 offset;  // from the crowd's parent object
  std::string tag;
  // Puts another object tagged as a crowd parent exactly where the idle character stands, so that
  // two parents are in reach at once.
  bool secondParentNearby;
  bool recruited;
  // GoogleTest finds this friend through the argument's type and prints the case name instead of
  // the raw bytes of the struct.
  friend void PrintTo(const Proximity& c, std::ostream* os) { *os << c.name; }
};

class ProximityRecruitment : public ::testing::TestWithParam<Proximity> {};

TEST_P(ProximityRecruitment, JoinsOnlyStrictlyWithinThreeUnitsOfTheCrowdsParent) {
  const Proximity& c = GetParam();
  const Vec3 crowdAt{10.0f, 0.0f, 50.0f};
  CrowdWorld w;
  GameObject* idle = nullptr;
  // The only member stands 20 units behind its parent, out of every idle character's reach.
  w.load(
      {Vec3{0.0f, 0.0f, -20.0f}},
      [&](Scene& s) {
        idle = &makeIdle(s, crowdAt + c.offset, c.tag);
        if (c.secondParentNearby) {
          // At offset 1 the real parent is 1 unit from the idle character and this one 0 units.
          // The recruit must still end up under the arena's parent object, and there must be just
          // one.
          GameObject& other = s.create("other crowd");
          other.setTag(tags::Player);
          other.setPosition(crowdAt + c.offset);
        }
      },
      crowdAt);
  // Several frames, so that a recruitment repeated frame after frame would show up as extra
  // children.
  w.frames(5);
  if (c.recruited) {
    expectRecruited(w, *idle, 1);
  } else {
    EXPECT_TRUE(idle->activeSelf());
    EXPECT_EQ(w.crowd().childCount(), 1u);
  }
  // Proximity is silent, and the copy is made once.
  EXPECT_EQ(w.device.vibrations, 0);
  EXPECT_EQ(w.played("newplayer"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Idle, ProximityRecruitment,
    ::testing::Values(Proximity{"ExactlyThreeUnitsAway", {3.0f, 0.0f, 0.0f}, "Untagged", false, false},
                      Proximity{"JustInsideSideways", {2.99f, 0.0f, 0.0f}, "Untagged", false, true},
                      Proximity{"JustInsideAhead", {0.0f, 0.0f, 2.99f}, "Untagged", false, true},
                      Proximity{"TaggedEnemRightBesideIt", {0.5f, 0.0f, 0.0f}, "enem", false, false},
                      Proximity{"BesideAMemberButFarFromTheParent", {2.0f, 0.0f, -20.0f}, "Untagged", false, false},
                      Proximity{"TwoCrowdParentsInReachGiveOneRecruit", {1.0f, 0.0f, 0.0f}, "Untagged", true, true}),
    CaseName{});

// ---- contact ----------------------------------------------------------------------------------------
struct Contact {
  std::string name;
  std::string idleTag;
  std::string touchedBy;
  bool vibrationOn;
  // Three separate flags, because the outcomes part: the invincible volume recruits without either
  // cue, and switching vibration off silences the device but leaves the sound.
  bool recruited, vibrates, sounds;
  friend void PrintTo(const Contact& c, std::ostream* os) { *os << c.name; }
};

class ContactRecruitment : public ::testing::TestWithParam<Contact> {};

TEST_P(ContactRecruitment, CrowdMembersRecruitWithCuesTheInvincibleVolumeSilently) {
  const Contact& c = GetParam();
  const Vec3 stands{-2.0f, 0.0f, 40.0f};
  CrowdWorld w;
  GameObject* idle = nullptr;
  GameObject* toucher = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    idle = &makeIdle(s, stands, c.idleTag);
    // Parked 30 units to the side until the test moves it, so that the contact begins at a chosen
    // moment.
    toucher = &crowdtest::makeVolume(s, c.touchedBy, Vec3{30.0f, 0.0f, 0.0f});
  });
  w.settings().vibration = c.vibrationOn;
  // The idle character is about 40 units from the crowd's parent, so proximity cannot recruit it.
  // Two quiet frames confirm that before the contact is made.
  w.frames(2);
  ASSERT_TRUE(idle->activeSelf());

  // Raised by 0.9, half the 1.8 capsule height, which centres the box on the idle character's
  // trigger.
  toucher->setPosition(stands + Vec3{0.0f, 0.9f, 0.0f});
  // Looked at in the frame it happens, before physics pushes the new member off the volume.
  for (int i = 0; i < 3 && idle->activeSelf(); ++i) w.frames();
  if (c.recruited) {
    expectRecruited(w, *idle, 1);
  } else {
    EXPECT_TRUE(idle->activeSelf());
    EXPECT_EQ(w.crowd().childCount(), 1u);
  }
  // Exact counts, so a cue given twice for one recruitment fails as well.
  EXPECT_EQ(w.device.vibrations, c.vibrates ? 1 : 0);
  EXPECT_EQ(w.played("newplayer"), c.sounds ? 1 : 0);
}

// The "enem" tag keeps an idle character from joining by proximity, as the suite above shows, but
// it does not stop recruitment by contact.
INSTANTIATE_TEST_SUITE_P(
    Idle, ContactRecruitment,
    ::testing::Values(Contact{"CrowdMember", "Untagged", "Companion", true, true, true, true},
                      Contact{"ShieldedCrowdMember", "Untagged", "asd", true, true, true, true},
                      Contact{"CrowdMemberWithVibrationOff", "Untagged", "Companion", false, true, false, true},
                      Contact{"InvincibleVolume", "Untagged", "Invincible", true, true, false, false},
                      Contact{"CrowdMemberTouchingAnEnemCharacter", "enem", "Companion", true, true, true, true},
                      Contact{"AnEnemy", "Untagged", "enemy", true, false, false, false},
                      Contact{"UntaggedScenery", "Untagged", "Untagged", true, false, false, false}),
    CaseName{});

// The parent object stays at the origin while the members run, so both idle characters, at z 12
// and 13.5, are beyond its 3 units and must be picked up by touch. A recruit appearing at z 12
// reaches forward to 12.35, short of the second trigger's edge at 12.9, so the second pickup needs
// the crowd to run on.
TEST(IdleCharacter, ARunningCrowdPicksUpTheIdleCharactersOnItsWay) {
  CrowdWorld w;
  GameObject *first = nullptr, *second = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    first = &makeIdle(s, Vec3{0.0f, 0.0f, 12.0f});
    second = &makeIdle(s, Vec3{0.0f, 0.0f, 13.5f});
  });
  w.fingerDown();
  w.frames();
  w.fingerHeld();
  // The frame limit turns a missed pickup into a failed assertion instead of an endless loop.
  for (int i = 0; i < 30 && w.crowd().childCount() < 3; ++i) w.frames();
  ASSERT_EQ(w.crowd().childCount(), 3u);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(second->activeSelf());
  // One vibration and one sound for each of the two pickups, which also shows that they came by
  // contact, since proximity gives no cue.
  EXPECT_EQ(w.device.vibrations, 2);
  EXPECT_EQ(w.played("newplayer"), 2);
}

// ---- standing or falling -----------------------------------------------------------------------------
TEST(IdleCharacter, StandsWhileSomethingFloorLikeHoldsItFromBelow) {
  CrowdWorld w;
  GameObject *idle = nullptr, *floorA = nullptr, *floorB = nullptr, *wall = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    // This idle character has neither body nor collider, so physics reports no contacts for it.
    // The test calls the collision handlers itself and can choose exact normals.
    idle = &s.create("idle");
    idle->setPosition(Vec3{5.0f, 0.0f, 30.0f});
    crowdtest::declareCharacter(idle->add<Animator>());
    idle->addBehaviour<asissstans>().assistanGenerate = crowdtest::kRecruit;
    // Bare objects: they serve as the identities by which contacts are told apart.
    floorA = &s.create("floor A");
    floorB = &s.create("floor B");
    wall = &s.create("wall");
  });
  auto& pose = *idle->behaviour<asissstans>();
  enum class Phase { Enter, Stay, Exit };
  struct Step {
    const char* what;
    Phase phase;
    GameObject* other;
    Vec3 normal;  // from the other object towards the idle character
    bool grounded;
  };
  const Vec3 up{0.0f, 1.0f, 0.0f}, side{1.0f, 0.0f, 0.0f};
  // The normal's y is the cosine of the slope: 0.707 at 45 degrees, 0.5 at 60, 0.515 at 59. At
  // exactly 60 the slope no longer counts as a floor, but floor A still holds the character up.
  // When floor A ends the pose must therefore turn to falling, although the slope is still
  // touched. At 59 degrees the same slope carries it again. The order of the steps matters, since
  // each builds on the contacts left by those before it.
  const Step steps[] = {
      {"a wall touched before any floor", Phase::Stay, wall, side, false},
      {"lands on a floor", Phase::Enter, floorA, up, true},
      {"a wall beside it", Phase::Stay, wall, side, true},
      {"a 45 degree slope", Phase::Enter, floorB, {0.7071068f, 0.7071068f, 0.0f}, true},
      {"that slope now at exactly 60 degrees", Phase::Stay, floorB, {0.8660254f, 0.5f, 0.0f}, true},
      {"the floor ends", Phase::Exit, floorA, Vec3{0.0f}, false},
      {"the slope at 59 degrees again", Phase::Stay, floorB, {0.8571673f, 0.5150381f, 0.0f}, true},
      {"the slope ends", Phase::Exit, floorB, Vec3{0.0f}, false},
      {"a wall's end", Phase::Exit, wall, Vec3{0.0f}, false},
  };
  // With no contact reported yet the character counts as standing. The first step then shows that
  // a wall alone does not keep it so.
  w.frames();
  EXPECT_TRUE(animator(*idle).getBool(anim::Grounded)) << "standing before the first frame";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const Collision c{s.other, s.normal, Vec3{0.0f}};
    switch (s.phase) {
      case Phase::Enter: pose.onCollisionEnter(c); break;
      case Phase::Stay: pose.onCollisionStay(c); break;
      case Phase::Exit: pose.onCollisionExit(c); break;
    }
    w.frames();  // the pose follows at the next physics step
    EXPECT_EQ(animator(*idle).getBool(anim::Grounded), s.grounded);
  }
}

// Here real physics supplies the contacts: the body has gravity and a solid capsule, unlike the
// idle characters built by makeIdle.
TEST(IdleCharacter, FallsWhenItsGroundGoesAndStandsAgainOnLanding) {
  CrowdWorld w;
  GameObject *idle = nullptr, *ground = nullptr;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    // Centre at -0.5 plus half height 0.5 puts the top at y 0, level with the feet of the idle
    // character.
    ground = &crowdtest::makeVolume(s, tags::Ground, Vec3{0.0f, -0.5f, 30.0f}, Vec3{3.0f, 0.5f, 3.0f});
    idle = &s.create("idle");
    idle->setPosition(Vec3{0.0f, 0.0f, 30.0f});
    crowdtest::declareCharacter(idle->add<Animator>());
    RigidBody& body = idle->addRigidBody();
    // Keeps the capsule upright, so it meets the ground with its lower end.
    body.freezeRotation = true;
    idle->addCollider(crowdtest::capsule(0.35f, 1.8f), false);
    idle->addBehaviour<asissstans>().assistanGenerate = crowdtest::kRecruit;
  });
  w.frames(20);
  EXPECT_TRUE(animator(*idle).getBool(anim::Grounded));

  // The ground is moved away sideways rather than destroyed, so the same object can catch the
  // character later.
  ground->setPosition(Vec3{50.0f, -0.5f, 30.0f});
  w.frames(3);
  EXPECT_FALSE(animator(*idle).getBool(anim::Grounded));

  const Vec3 falling = idle->position();
  // With its centre 1.5 below the character, the ground's top is 1.0 below its feet. The 40 frames
  // give it 0.8 seconds to land.
  ground->setPosition(Vec3{falling.x, falling.y - 1.5f, falling.z});
  w.frames(40);
  EXPECT_TRUE(animator(*idle).getBool(anim::Grounded));
  // Landing on the ground must not count as a recruiting touch.
  EXPECT_TRUE(idle->activeSelf());
}

}  // namespace
}  // namespace crowdrun
