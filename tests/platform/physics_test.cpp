// PhysicsWorld: contact reports, pair filtering, kinematic switch, teleports, forces, rays
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "support/physics_shapes.h"

namespace crowdrun {
namespace {

// Checks PhysicsWorld through its public calls, with no world shared between tests. The usual path
// is to add bodies, change one of them, advance by kDt and then read events, positions or
// velocities. Contact tests go through stepAndRecord, which turns the reports for one pair into a
// string, so an expected history reads like "--ESSX". Events have to be read after each step,
// because a phase describes that step alone. The parameterized suites keep their geometry and
// expected results in tables, and the closing tests compare two identical runs and check id
// handling.
constexpr float kDt = 0.02f;
// glm's quaternion constructor takes w first, so the leading 1 is the scalar part and this is no
// rotation.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

using testsupport::body;
using testsupport::box;
using testsupport::capsule;
using testsupport::sphere;

// Takes the description by value, so the caller's copy keeps its gravity setting. Tests use it
// where a body must stay put or where a velocity must come from the tested call alone.
BodyDesc floating(BodyDesc d) {
  d.gravity = false;
  return d;
}

// Looks the pair up in either order, since a report puts the smaller id in a, whichever body the
// caller names first. It returns a copy, which stays usable after a later step. Ids are only
// compared, so asking about a removed body is fine and is how its last Exit gets read. The first
// match is enough because a pair is reported at most once per step, which runBusyScene checks.
std::optional<ContactEvent> eventFor(const PhysicsWorld& world, BodyId x, BodyId y) {
  for (const ContactEvent& e : world.events()) {
    if ((e.a == x && e.b == y) || (e.a == y && e.b == x)) return e;
  }
  return std::nullopt;
}

// One letter per step for the pair: '-' nothing, 'E' enter, 'S' stay, 'X' exit.
char phaseLetter(const PhysicsWorld& world, BodyId x, BodyId y) {
  const auto e = eventFor(world, x, y);
  if (!e) return '-';
  switch (e->phase) {
    case ContactPhase::Enter: return 'E';
    case ContactPhase::Stay: return 'S';
    case ContactPhase::Exit: return 'X';
  }
  // Reached only if the phase holds a value outside the three enumerators. No expected string
  // contains '?', so such a value fails the comparison.
  return '?';
}

// Reads the letter after each step and not once at the end, so the string has exactly one
// character per step. A one-step Enter or Exit would otherwise be missed. The world is left at the
// last step, so callers can go on to ask phaseLetter about other pairs in that same step.
std::string stepAndRecord(PhysicsWorld& world, BodyId x, BodyId y, int steps) {
  std::string phases;
  for (int i = 0; i < steps; ++i) {
    world.step(kDt);
    phases += phaseLetter(world, x, y);
  }
  return phases;
}

void run(PhysicsWorld& world, int steps) {
  for (int i = 0; i < steps; ++i) world.step(kDt);
}

// A unit floor box with its top face at y = 0, and a sphere of radius 0.5 resting on it long
// enough for Bullet to put it to sleep.
struct RestingSphere {
  // The world must stay declared before the ids: members initialize in declaration order, and both
  // ids come from calling add on it. The constructor body runs last, so its 200 steps, 4 simulated
  // seconds, see both bodies. The floor centre is at -0.5 with half height 0.5, which puts its top
  // at 0 and the ball's centre at its radius, 0.5.
  PhysicsWorld world;
  BodyId floor = world.add(body(box({5.0f, 0.5f, 5.0f}), BodyKind::Static), {0.0f, -0.5f, 0.0f});
  BodyId ball = world.add(body(sphere(0.5f), BodyKind::Dynamic), {0.0f, 0.5f, 0.0f});
  RestingSphere() { run(world, 200); }
};

// ---------------------------------------------------------------------------------------------
// Enter / Stay / Exit

struct SweepCase {
  // Becomes the test name suffix, so it must be unique in its suite and limited to letters, digits
  // and underscores, as GoogleTest requires. The name fields of the other case structs follow the
  // same rule.
  const char* name;
  ShapeDesc shape;
  glm::quat rotation;
  glm::vec3 axis;        // the mover goes from -2.05 to +1.85 along it, 0.3 per step
  // Must hold 14 letters, one for each position of the sweep. Step k puts the mover at -2.05 +
  // 0.3k, so for a limit of |x| < 1 the first overlap is k = 4 (-0.85) and the last is k = 10
  // (0.95). That gives four dashes, E, six S, X at k = 11 (1.25) and two dashes.
  const char* expected;  // per step, see phaseLetter
  // The default lets table rows leave the gate out and get a unit cube. Only the big gate row
  // overrides it.
  glm::vec3 gateHalfExtents{0.5f};
};

class PhysicsTriggerSweep : public testing::TestWithParam<SweepCase> {};

// Slides a kinematic body through a static trigger in fixed jumps and compares the whole phase
// history. The starting offset of -2.05 keeps the samples about 0.05 or more from the overlap
// limits in the table, for instance 0.95 against 1, so rounding does not decide a letter. Changing
// the step or the offset means working out the expected strings again.
TEST_P(PhysicsTriggerSweep, KinematicMoverEntersStaysAndExitsAStaticTrigger) {
  const SweepCase& c = GetParam();
  PhysicsWorld world;
  const BodyId gate = world.add(body(box(c.gateHalfExtents), BodyKind::Static, true), glm::vec3(0.0f));
  const BodyId mover = world.add(body(c.shape, BodyKind::Kinematic), c.axis * -5.0f, c.rotation);

  std::string phases;
  for (int k = 0; k < 14; ++k) {
    // Moving before stepping makes letter k describe position k. With the two swapped, the first
    // letter would describe the starting place at -5 and the strings would shift by one.
    world.setTransform(mover, c.axis * (-2.05f + 0.3f * static_cast<float>(k)), c.rotation);
    world.step(kDt);
    phases += phaseLetter(world, gate, mover);
    // Runs for Enter, Stay and Exit alike, so trigger reports must have a zero normal and a zero
    // point in all three phases.
    if (const auto e = eventFor(world, gate, mover)) {
      EXPECT_TRUE(e->trigger);
      EXPECT_LT(e->a, e->b);
      EXPECT_EQ(e->normal, glm::vec3(0.0f));
      EXPECT_EQ(e->point, glm::vec3(0.0f));
    }
  }
  EXPECT_EQ(phases, c.expected);
}

// The overlap limit along the axis is the gate's half extent plus the shape's half extent. A
// capsule of height 2 along y gives 0.5 + 1 = 1.5, while its radius across gives 0.5 + 0.25 =
// 0.75. The big gate row checks that a shape wholly inside still reports Stay, not just one that
// crosses the gate's surface.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsTriggerSweep,
    testing::Values(
        // Overlap while |x| < 1.
        SweepCase{"Box", box(glm::vec3(0.5f)), kIdentity, {1, 0, 0}, "----ESSSSSSX--"},
        SweepCase{"Sphere", sphere(0.5f), kIdentity, {1, 0, 0}, "----ESSSSSSX--"},
        // The capsule's height runs along its local y and includes the caps: |y| < 1.5 ...
        SweepCase{"CapsuleAlongItsLength", capsule(0.25f, 2.0f), kIdentity, {0, 1, 0}, "--ESSSSSSSSSX-"},
        // ... and |x| < 0.75 across it.
        SweepCase{"CapsuleAcross", capsule(0.25f, 2.0f), kIdentity, {1, 0, 0}, "-----ESSSSX---"},
        // The shape sits 0.6 ahead of the body: overlap while -1.6 < x < 0.4.
        SweepCase{"OffsetCentre", box(glm::vec3(0.5f), {0.6f, 0.0f, 0.0f}), kIdentity, {1, 0, 0}, "--ESSSSSSX----"},
        // A long bar stood upright: only 0.1 wide along x, so |x| < 0.6.
        SweepCase{"RotatedBar",
                  box({1.5f, 0.1f, 0.1f}),
                  glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)),
                  {1, 0, 0},
                  "-----ESSSX----"},
        // Wholly inside the gate while |x| < 1.3, touching while |x| < 1.7.
        SweepCase{
            "CapsuleThroughABigGate", capsule(0.2f, 1.0f), kIdentity, {1, 0, 0}, "--ESSSSSSSSSSX", glm::vec3(1.5f)}),
    [](const testing::TestParamInfo<SweepCase>& p) { return std::string(p.param.name); });

class PhysicsSolidContact : public testing::TestWithParam<bool> {};

// Drops a ball on a floor, follows the contact from landing through rest to a teleport away, and
// does so for both orders of adding. The order matters because it decides which body has the
// smaller id, and so which is a and which way the normal points.
TEST_P(PhysicsSolidContact, FallingSphereOnBoxEntersStaysAndExitsWithNormalFromBToA) {
  const bool floorFirst = GetParam();
  PhysicsWorld world;
  // Zero is never handed out as an id, so these placeholders cannot name a body before the
  // branches below fill them in.
  BodyId floor = 0, ball = 0;
  const BodyDesc floorDesc = body(box({2.0f, 0.5f, 2.0f}), BodyKind::Static);
  const BodyDesc ballDesc = body(sphere(0.5f), BodyKind::Dynamic);
  if (floorFirst) {
    floor = world.add(floorDesc, {0.0f, -0.5f, 0.0f});
    ball = world.add(ballDesc, {0.0f, 1.5f, 0.0f});
  } else {
    ball = world.add(ballDesc, {0.0f, 1.5f, 0.0f});
    floor = world.add(floorDesc, {0.0f, -0.5f, 0.0f});
  }
  // a < b, and the normal points from b to a: down into the floor when the floor is a.
  const float expectedNormalY = floorFirst ? -1.0f : 1.0f;

  int enterStep = -1;
  // Stops at the first report, which must be an Enter. If the ball never lands, enterStep stays -1
  // and the range check after the loop fails, so a missing contact cannot pass unnoticed.
  for (int i = 0; i < 100 && enterStep < 0; ++i) {
    world.step(kDt);
    const auto e = eventFor(world, floor, ball);
    if (!e) continue;
    ASSERT_EQ(e->phase, ContactPhase::Enter);
    enterStep = i;
    EXPECT_FALSE(e->trigger);
    EXPECT_EQ(e->a, std::min(floor, ball));
    EXPECT_NEAR(e->normal.y, expectedNormalY, 1e-3f);
    EXPECT_NEAR(glm::length(e->normal), 1.0f, 1e-4f);
    EXPECT_NEAR(e->point.y, 0.0f, 0.05f);
    EXPECT_NEAR(e->point.x, 0.0f, 1e-3f);
  }
  // It falls 1 m: about 0.45 s.
  ASSERT_GT(enterStep, 15);
  // Falling 1 m takes sqrt(2 / 9.81), about 0.45 s, which is 22 or 23 steps of 0.02 s. The bounds
  // of 15 and 30 leave room for the contact margin and for the solver's integration.
  ASSERT_LT(enterStep, 30);

  for (int i = 0; i < 100; ++i) {
    world.step(kDt);
    const auto e = eventFor(world, floor, ball);
    // Two seconds of rest must give a report at each step, including any in which the ball has
    // gone to sleep. ASSERT stops at the first lost step, which also keeps the code below from
    // dereferencing an empty optional.
    ASSERT_TRUE(e.has_value()) << "lost the resting contact at step " << i;
    ASSERT_EQ(e->phase, ContactPhase::Stay) << "step " << i;
    EXPECT_NEAR(e->normal.y, expectedNormalY, 1e-3f);
  }

  world.setTransform(ball, {0.0f, 5.0f, 0.0f}, kIdentity);
  // From y = 5 the ball falls only about a centimetre in two steps, so it cannot land again and
  // the second letter has to be '-'.
  EXPECT_EQ(stepAndRecord(world, floor, ball, 2), "X-");
  EXPECT_EQ(eventFor(world, floor, ball), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsSolidContact, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "FloorFirst" : "BallFirst");
});

struct MarginCase {
  const char* name;
  bool trigger;
  // The ball's centre is placed at 0.5 + gap over a slab whose top is at 0, so the gap is measured
  // from surface to surface. The solid rows bracket the margin: 0.003 apart must touch and 0.012
  // apart must not.
  float gap;  // between a ball and the top of a static box; negative overlaps
  bool touching;
};

class PhysicsTouchMargin : public testing::TestWithParam<MarginCase> {};

// Solid pairs count as touching a hair before they meet, so resting contacts do not flicker;
// triggers only once they overlap.
TEST_P(PhysicsTouchMargin, PairTouchesWithinItsMargin) {
  const MarginCase& c = GetParam();
  PhysicsWorld world;
  // Without this a dynamic ball would fall during the three steps and close the gap being tested.
  world.setGravity(glm::vec3(0.0f));
  const BodyId slab = world.add(body(box({2.0f, 0.5f, 2.0f}), BodyKind::Static, c.trigger), {0.0f, -0.5f, 0.0f});
  // Against a trigger the ball must not be static; against a solid it must be dynamic.
  const BodyId ball =
      world.add(body(sphere(0.5f), c.trigger ? BodyKind::Kinematic : BodyKind::Dynamic), {0.0f, 0.5f + c.gap, 0.0f});
  // Three steps and not one, so a pair that touches must also hold without flickering and a pair
  // outside its margin must stay silent.
  EXPECT_EQ(stepAndRecord(world, slab, ball, 3), c.touching ? "ESS" : "---");
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTouchMargin,
                         testing::Values(MarginCase{"SolidJustApart", false, 0.003f, true},
                                         MarginCase{"SolidApart", false, 0.012f, false},
                                         MarginCase{"SolidOverlapping", false, -0.003f, true},
                                         MarginCase{"TriggerJustApart", true, 0.003f, false},
                                         MarginCase{"TriggerOverlapping", true, -0.003f, true}),
                         [](const testing::TestParamInfo<MarginCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Leaving the world

enum class Leave { Remove, SwitchOff };
struct LeaveCase {
  const char* name;
  Leave how;
  bool moverLeaves;  // else the trigger does
};

class PhysicsLeave : public testing::TestWithParam<LeaveCase> {};

// Takes one body of an overlapping pair out of the world and expects a single Exit at the next
// step, even when the id no longer exists. A third body in the same trigger shows that only the
// pairs of the leaving body end.
TEST_P(PhysicsLeave, LeavingBodyEndsItsPairsAtTheNextStep) {
  const LeaveCase& c = GetParam();
  PhysicsWorld world;
  const BodyId gate = world.add(body(box(glm::vec3(1.0f)), BodyKind::Static, true), glm::vec3(0.0f));
  const BodyId mover = world.add(body(sphere(0.5f), BodyKind::Kinematic), glm::vec3(0.0f));
  const BodyId other = world.add(body(sphere(0.5f), BodyKind::Kinematic), {0.5f, 0.0f, 0.0f});
  ASSERT_EQ(stepAndRecord(world, gate, mover, 2), "ES");

  const BodyId leaving = c.moverLeaves ? mover : gate;
  if (c.how == Leave::Remove) {
    world.remove(leaving);
    EXPECT_FALSE(world.contains(leaving));
    // A removed body leaves the count at two of the three, while a switched-off body still counts
    // and is still contained. Switching off is therefore not a kind of removal, and the id remains
    // valid.
    EXPECT_EQ(world.bodyCount(), 2u);
  } else {
    world.setEnabled(leaving, false);
    EXPECT_TRUE(world.contains(leaving));
    EXPECT_FALSE(world.enabled(leaving));
    EXPECT_EQ(world.bodyCount(), 3u);
  }
  EXPECT_EQ(stepAndRecord(world, gate, mover, 2), "X-");
  // The pair that did not involve the leaving body goes on.
  EXPECT_EQ(phaseLetter(world, gate, other), c.moverLeaves ? 'S' : '-');

  // Only a switched-off body can come back, since a removed id is not reused. The overlap then
  // counts as a new contact and begins with Enter, although neither body has moved.
  if (c.how == Leave::SwitchOff) {
    world.setEnabled(leaving, true);
    EXPECT_TRUE(world.enabled(leaving));
    EXPECT_EQ(stepAndRecord(world, gate, mover, 2), "ES");
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsLeave,
                         testing::Values(LeaveCase{"RemoveMover", Leave::Remove, true},
                                         LeaveCase{"RemoveTrigger", Leave::Remove, false},
                                         LeaveCase{"SwitchOffMover", Leave::SwitchOff, true},
                                         LeaveCase{"SwitchOffTrigger", Leave::SwitchOff, false}),
                         [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

// The pair's end is owed from the moment of switching off, even if the body is back on before the
// next step. That step reports X although the two still overlap, and the new contact starts one
// step later with E. Compare PhysicsLastingOverlap, where a kinematic switch, teleport or rebuild
// in place must not break the contact.
TEST(PhysicsContacts, SwitchedOffAndBackBetweenStepsStillEndsThePairOnce) {
  PhysicsWorld world;
  const BodyId gate = world.add(body(box(glm::vec3(1.0f)), BodyKind::Static, true), glm::vec3(0.0f));
  const BodyId mover = world.add(body(sphere(0.5f), BodyKind::Kinematic), glm::vec3(0.0f));
  ASSERT_EQ(stepAndRecord(world, gate, mover, 2), "ES");
  world.setEnabled(mover, false);
  world.setEnabled(mover, true);
  EXPECT_EQ(stepAndRecord(world, gate, mover, 3), "XES");
}

enum class FloorGoes { Remove, SwitchOff, TeleportAway };

class PhysicsFloorGoes : public testing::TestWithParam<FloorGoes> {};

// A sleeping body is not simulated, so unless losing its support wakes it, the ball would hang in
// the air. The three ways for the floor to go are separate calls on PhysicsWorld, and each has to
// do the waking.
TEST_P(PhysicsFloorGoes, SleepingBodyFallsWhenItsFloorGoes) {
  RestingSphere scene;
  PhysicsWorld& world = scene.world;
  // Confirms that the ball really lies on the floor first. Otherwise the fall below could pass for
  // the wrong reason.
  ASSERT_NEAR(world.position(scene.ball).y, 0.5f, 0.02f);
  switch (GetParam()) {
    case FloorGoes::Remove: world.remove(scene.floor); break;
    case FloorGoes::SwitchOff: world.setEnabled(scene.floor, false); break;
    // The floor reaches 5 to each side, so at z = 20 its near edge is at 15, well clear of the
    // ball at z = 0.
    case FloorGoes::TeleportAway: world.setTransform(scene.floor, {0.0f, -0.5f, 20.0f}, kIdentity); break;
  }
  // Twenty steps are 0.4 s, in which free fall covers about 0.8 m. The ball goes from 0.5 to
  // roughly -0.3, below where the floor's top was.
  run(world, 20);
  EXPECT_LT(world.position(scene.ball).y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsFloorGoes,
                         testing::Values(FloorGoes::Remove, FloorGoes::SwitchOff, FloorGoes::TeleportAway),
                         [](const testing::TestParamInfo<FloorGoes>& p) {
                           switch (p.param) {
                             case FloorGoes::Remove: return std::string("Removed");
                             case FloorGoes::SwitchOff: return std::string("SwitchedOff");
                             case FloorGoes::TeleportAway: return std::string("TeleportedAway");
                           }
                           return std::string("Unknown");
                         });

// ---------------------------------------------------------------------------------------------
// Which pairs report

struct Member {
  BodyKind kind;
  bool trigger;
};
// One row per combination of kinds and trigger flags. The table follows two rules: a pair with a
// trigger in it reports unless both bodies are static, and a pair of solids reports only if at
// least one is dynamic. A change to the filter in PhysicsWorld should be reflected here row by
// row.
struct PairCase {
  const char* name;
  Member first, second;
  bool reported;
};

class PhysicsPairFilter : public testing::TestWithParam<PairCase> {};

TEST_P(PhysicsPairFilter, OverlappingPairReportsOnlyWhenItShould) {
  const PairCase& c = GetParam();
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const BodyId x = world.add(body(box(glm::vec3(0.5f)), c.first.kind, c.first.trigger), glm::vec3(0.0f));
  // Two unit boxes 0.8 apart overlap by 0.2 along y but fully along x and z. The shallowest way
  // out is thus vertical, which is what fixes the direction of the normal checked below.
  const BodyId y = world.add(body(box(glm::vec3(0.5f)), c.second.kind, c.second.trigger), {0.0f, 0.8f, 0.0f});
  world.step(kDt);
  const auto e = eventFor(world, x, y);
  ASSERT_EQ(e.has_value(), c.reported);
  // Rows that expect silence end here. The assertion above has already confirmed that having no
  // event is the right result.
  if (!e) return;
  EXPECT_EQ(e->phase, ContactPhase::Enter);
  // One trigger in the pair is enough to make the whole report a trigger report, with no normal.
  const bool trigger = c.first.trigger || c.second.trigger;
  EXPECT_EQ(e->trigger, trigger);
  if (trigger) {
    EXPECT_EQ(e->normal, glm::vec3(0.0f));
  } else {
    // y sits above x and came second, so b = y and the normal points from y down to x.
    EXPECT_NEAR(e->normal.y, -1.0f, 1e-3f);
  }
}

constexpr Member kStaticSolid{BodyKind::Static, false}, kKinematicSolid{BodyKind::Kinematic, false},
    kDynamicSolid{BodyKind::Dynamic, false}, kStaticTrigger{BodyKind::Static, true},
    kKinematicTrigger{BodyKind::Kinematic, true}, kDynamicTrigger{BodyKind::Dynamic, true};

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsPairFilter,
    testing::Values(PairCase{"StaticTriggerStaticSolid", kStaticTrigger, kStaticSolid, false},
                    PairCase{"StaticTriggerStaticTrigger", kStaticTrigger, kStaticTrigger, false},
                    PairCase{"StaticTriggerKinematicSolid", kStaticTrigger, kKinematicSolid, true},
                    PairCase{"StaticTriggerDynamicSolid", kStaticTrigger, kDynamicSolid, true},
                    PairCase{"StaticTriggerKinematicTrigger", kStaticTrigger, kKinematicTrigger, true},
                    PairCase{"KinematicTriggerStaticSolid", kKinematicTrigger, kStaticSolid, true},
                    PairCase{"KinematicTriggerKinematicSolid", kKinematicTrigger, kKinematicSolid, true},
                    PairCase{"KinematicTriggerKinematicTrigger", kKinematicTrigger, kKinematicTrigger, true},
                    PairCase{"DynamicTriggerStaticSolid", kDynamicTrigger, kStaticSolid, true},
                    PairCase{"StaticSolidStaticSolid", kStaticSolid, kStaticSolid, false},
                    PairCase{"StaticSolidKinematicSolid", kStaticSolid, kKinematicSolid, false},
                    PairCase{"KinematicSolidKinematicSolid", kKinematicSolid, kKinematicSolid, false},
                    PairCase{"StaticSolidDynamicSolid", kStaticSolid, kDynamicSolid, true},
                    PairCase{"KinematicSolidDynamicSolid", kKinematicSolid, kDynamicSolid, true},
                    PairCase{"DynamicSolidDynamicSolid", kDynamicSolid, kDynamicSolid, true}),
    [](const testing::TestParamInfo<PairCase>& p) { return std::string(p.param.name); });

// Runs two scenes side by side, 10 units apart so that they cannot meet: a dynamic ball falling
// through a trigger, and a trigger placed over a resting ball. Both pairs have to be reported
// while having no effect on the motion.
TEST(PhysicsTriggers, TriggersPushNothing) {
  PhysicsWorld world;
  // A dynamic ball dropped through a static trigger slab falls straight through it.
  const BodyId slab = world.add(body(box({2.0f, 0.25f, 2.0f}), BodyKind::Static, true), glm::vec3(0.0f));
  const BodyId ball = world.add(body(sphere(0.3f), BodyKind::Dynamic), {0.0f, 1.0f, 0.0f});
  // A kinematic trigger dropped onto a floating ball leaves it where it is.
  const BodyId floater = world.add(floating(body(sphere(0.5f), BodyKind::Dynamic)), {10.0f, 0.0f, 0.0f});
  // Starts at y = 5, clear of the floater, and is first lowered onto it inside the loop, so the
  // overlap comes from a move and not from where it was added.
  const BodyId sweeper = world.add(body(box(glm::vec3(1.0f)), BodyKind::Kinematic, true), {10.0f, 5.0f, 0.0f});

  bool metSlab = false;
  for (int i = 0; i < 50; ++i) {
    world.setTransform(sweeper, {10.0f, 0.4f, 0.0f}, kIdentity);
    world.step(kDt);
    // Collected over the loop because the contact is short: after the full second the ball has
    // dropped nearly 5 m and left the slab long ago, so a check at the end would find nothing.
    metSlab = metSlab || eventFor(world, slab, ball).has_value();
  }
  EXPECT_TRUE(metSlab);
  EXPECT_LT(world.position(ball).y, -1.0f);
  EXPECT_EQ(phaseLetter(world, sweeper, floater), 'S');
  // Compared exactly, not within a tolerance. Even a tiny push from the trigger over 50 steps
  // would show up here.
  EXPECT_EQ(world.position(floater), glm::vec3(10.0f, 0.0f, 0.0f));
  EXPECT_EQ(world.velocity(floater), glm::vec3(0.0f));
}

// ---------------------------------------------------------------------------------------------
// Kinematic switch

TEST(PhysicsKinematic, DynamicBodyMadeKinematicStopsAndFallsAgainWhenSwitchedBack) {
  PhysicsWorld world;
  const BodyId ball = world.add(body(sphere(0.5f), BodyKind::Dynamic), {0.0f, 100.0f, 0.0f});
  run(world, 10);
  // Makes sure there is a speed to lose. Ten steps of free fall give about -1.96, so a zero
  // velocity further down must come from the switch.
  ASSERT_LT(world.velocity(ball).y, -1.0f);

  world.setKinematic(ball, true);
  EXPECT_TRUE(world.kinematic(ball));
  EXPECT_EQ(world.kind(ball), BodyKind::Kinematic);
  // Saved right after the switch and before the forces. The comparison after 20 steps is exact, so
  // neither the old fall nor the ignored pushes may move the body at all.
  const glm::vec3 held = world.position(ball);
  // Kinematic bodies ignore forces and velocities.
  world.addForce(ball, {0.0f, 0.0f, 50.0f}, ForceMode::Impulse);
  world.addForce(ball, {0.0f, 0.0f, 50.0f}, ForceMode::Force);
  world.setVelocity(ball, {3.0f, 0.0f, 0.0f});
  run(world, 20);
  EXPECT_EQ(world.position(ball), held);
  EXPECT_EQ(world.velocity(ball), glm::vec3(0.0f));

  world.setKinematic(ball, false);
  EXPECT_FALSE(world.kinematic(ball));
  EXPECT_EQ(world.kind(ball), BodyKind::Dynamic);
  run(world, 10);
  EXPECT_LT(world.position(ball).y, held.y - 0.1f);
  // Ten steps from rest give -9.81 * 10 * 0.02 = -1.962. Had the speed from before the switch been
  // restored, the result would be about twice that, so this shows that the body starts again from
  // zero.
  EXPECT_NEAR(world.velocity(ball).y, -9.81f * 10 * kDt, 1e-3f);
  // The velocity of 3 along x set while kinematic must be dropped, not kept until the body turns
  // dynamic.
  EXPECT_EQ(world.position(ball).x, held.x);
}

TEST(PhysicsKinematic, BodyCreatedKinematicCanTurnDynamic) {
  PhysicsWorld world;
  BodyDesc d = body(capsule(0.3f, 1.8f), BodyKind::Kinematic);
  // The mass is given while the body is kinematic and must still be there after the switch. The
  // impulse of 70 on 70 kg gives exactly 1 m/s, and any other mass would show in that velocity.
  d.mass = 70.0f;
  const BodyId runner = world.add(d, {0.0f, 10.0f, 0.0f});
  run(world, 5);
  EXPECT_EQ(world.position(runner), glm::vec3(0.0f, 10.0f, 0.0f));
  world.setKinematic(runner, false);
  world.addForce(runner, {70.0f, 0.0f, 0.0f}, ForceMode::Impulse);
  EXPECT_NEAR(world.velocity(runner).x, 1.0f, 1e-5f);
  run(world, 5);
  EXPECT_LT(world.position(runner).y, 10.0f);
}

// Switches a body that touches two others at once. The trigger pair is reported under both kinds
// and must run on without a break, while the solid pair with the static wall is only reported
// while the crate is dynamic.
TEST(PhysicsKinematic, SwitchKeepsOngoingTriggerPairsAndDropsPairsTheNewKindDoesNotReport) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const BodyId zone = world.add(body(box(glm::vec3(2.0f)), BodyKind::Static, true), glm::vec3(0.0f));
  // The wall covers x from 0.5 to 1.5 and the crate from -0.5 to 0.5, so their faces just meet.
  // That is within the margin for solid pairs, which is why an Enter is expected.
  const BodyId wall = world.add(body(box(glm::vec3(0.5f)), BodyKind::Static), {1.0f, 0.0f, 0.0f});
  const BodyId crate = world.add(body(box(glm::vec3(0.5f)), BodyKind::Dynamic), {0.0f, 0.0f, 0.0f});
  world.step(kDt);
  ASSERT_EQ(phaseLetter(world, zone, crate), 'E');
  ASSERT_EQ(phaseLetter(world, wall, crate), 'E');

  world.setKinematic(crate, true);
  // Kinematic against a static trigger still reports; kinematic against static solid does not.
  EXPECT_EQ(stepAndRecord(world, zone, crate, 3), "SSS");
  // Read after the third step, so it shows that the wall pair is gone by then but not at which
  // step it ended.
  EXPECT_EQ(phaseLetter(world, wall, crate), '-');

  world.setKinematic(crate, false);
  EXPECT_EQ(stepAndRecord(world, zone, crate, 3), "SSS");
}

// An overlap that goes on through a kinematic switch, a teleport or a rebuild of either body is
// one stay: a rebuilt camera inside the finish volume must not enter it again.
enum class Change { KinematicSwitch, Teleport, Rebuild };
struct LastingCase {
  const char* name;
  Change change;
  bool trigger;  // the changing body is a trigger inside a static trigger; else a solid on a box
};

class PhysicsLastingOverlap : public testing::TestWithParam<LastingCase> {};

// Applies one change before each of six steps and expects Stay throughout. The solid rows need a
// contact that the solver does not push apart, which is why the masses, the depth and the
// resetting of the block are chosen so carefully.
TEST_P(PhysicsLastingOverlap, StaysOneContact) {
  const LastingCase& c = GetParam();
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  // Trigger case: a trigger box in a static trigger. Solid case: a crate resting a hair deep
  // against a far heavier block; both dynamic, so the pair reports whichever kind the crate is.
  BodyDesc zoneDesc = floating(body(box(glm::vec3(3.0f)), c.trigger ? BodyKind::Static : BodyKind::Dynamic, c.trigger));
  // The block outweighs the crate a thousand to one, so pushing the two apart barely moves it. In
  // the trigger rows this body is static and the mass plays no part in the result.
  zoneDesc.mass = 1e6f;
  const BodyId zone = world.add(zoneDesc, glm::vec3(0.0f));
  BodyDesc moverDesc =
      floating(body(box(glm::vec3(0.5f)), c.trigger ? BodyKind::Kinematic : BodyKind::Dynamic, c.trigger));
  moverDesc.mass = 1000.0f;
  // The block reaches to z = 3 and the crate is 0.5 deep on that side, so a centre at 3.497 leaves
  // them overlapping by 0.003. That is deep enough to touch and shallow enough to cause almost no
  // push.
  const glm::vec3 start{0.0f, 0.0f, c.trigger ? 0.0f : 3.497f};
  const BodyId mover = world.add(moverDesc, start);
  ASSERT_EQ(stepAndRecord(world, zone, mover, 2), "ES");

  std::string phases;
  for (int i = 0; i < 6; ++i) {
    switch (c.change) {
      case Change::KinematicSwitch:
        // Back and forth, like the running camera on every touch and release.
        world.setKinematic(mover, i % 2 == 0);
        break;
      case Change::Teleport:
        // Slides sideways by at most 0.05 in all, so the depth along z is unchanged. The first
        // round teleports the body to its starting point, which must count as staying too.
        world.setTransform(mover, start + glm::vec3(0.01f * static_cast<float>(i), 0.0f, 0.0f), kIdentity);
        break;
      case Change::Rebuild: {
        // Starts from the description the world currently holds, so apart from the new half
        // extents the rebuild keeps all settings, such as the mass and the trigger flag.
        BodyDesc now = world.desc(mover);
        const float side = i % 2 == 0 ? 0.6f : 0.5f;  // never deeper along z, so the crate is not pushed
        now.shape.halfExtents = glm::vec3(side, side, 0.5f);
        world.rebuild(mover, now, world.position(mover), world.rotation(mover));
        break;
      }
    }
    if (!c.trigger) {  // the block is held where it is, so only the change could part the pair
      world.setTransform(zone, glm::vec3(0.0f), kIdentity);
      world.setVelocity(zone, glm::vec3(0.0f));
    }
    // Exactly one step for each change, so a contact dropped and found again would show as X or E
    // in the string instead of being hidden between two samples.
    phases += stepAndRecord(world, zone, mover, 1);
  }
  EXPECT_EQ(phases, "SSSSSS");

  // The pair still ends when the overlap does.
  world.setTransform(mover, {0.0f, 20.0f, 0.0f}, kIdentity);
  // At y = 20 the mover is far above the zone's top at 3, so the contact that outlived six changes
  // must still end with one Exit.
  EXPECT_EQ(stepAndRecord(world, zone, mover, 2), "X-");
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsLastingOverlap,
                         testing::Values(LastingCase{"TriggerKinematicSwitch", Change::KinematicSwitch, true},
                                         LastingCase{"TriggerTeleport", Change::Teleport, true},
                                         LastingCase{"TriggerRebuild", Change::Rebuild, true},
                                         LastingCase{"SolidKinematicSwitch", Change::KinematicSwitch, false},
                                         LastingCase{"SolidTeleport", Change::Teleport, false},
                                         LastingCase{"SolidRebuild", Change::Rebuild, false}),
                         [](const testing::TestParamInfo<LastingCase>& p) { return std::string(p.param.name); });

// Rebuilds a body with a smaller shape under the same id. At x = 2.5 a half extent of 2 reaches
// back to 0.5 and into the zone, which ends at 1. With a half extent of 0.5 it reaches only to 2,
// so the pair ends. The second rebuild keeps the shape and moves the body into the zone, which
// starts a new contact.
TEST(PhysicsRebuild, KeepsTheIdAndEndsPairsTheNewShapeNoLongerTouches) {
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  const BodyId zone = world.add(body(box(glm::vec3(1.0f)), BodyKind::Static, true), glm::vec3(0.0f));
  const BodyId mover = world.add(body(box(glm::vec3(2.0f)), BodyKind::Kinematic), {2.5f, 0.0f, 0.0f});
  ASSERT_EQ(stepAndRecord(world, zone, mover, 2), "ES");
  BodyDesc small = world.desc(mover);
  small.shape.halfExtents = glm::vec3(0.5f);
  world.rebuild(mover, small, {2.5f, 0.0f, 0.0f});
  EXPECT_TRUE(world.contains(mover));
  EXPECT_EQ(world.desc(mover), small);
  EXPECT_EQ(stepAndRecord(world, zone, mover, 2), "X-");
  world.rebuild(mover, world.desc(mover), glm::vec3(0.0f));
  EXPECT_EQ(stepAndRecord(world, zone, mover, 2), "ES");
}

// ---------------------------------------------------------------------------------------------
// Teleport

struct FlingCase {
  const char* name;
  glm::vec3 from, to;  // where the kinematic block jumps, next to a crate resting at the origin
};

class PhysicsTeleportFling : public testing::TestWithParam<FlingCase> {};

// Bullet derives a kinematic body's velocity from how far it moved in a step. Read that way, the
// jump from x = -20 to -1 would be 19 m in 0.02 s, or 950 m/s, and the crate would be hit at that
// speed. A teleport must therefore count as a change of place without any motion.
TEST_P(PhysicsTeleportFling, TeleportedKinematicDoesNotFlingItsNeighbour) {
  const FlingCase& c = GetParam();
  PhysicsWorld world;
  world.add(body(box({10.0f, 0.5f, 10.0f}), BodyKind::Static), {0.0f, -0.5f, 0.0f});
  const BodyId crate = world.add(body(box(glm::vec3(0.5f)), BodyKind::Dynamic), {0.0f, 0.5f, 0.0f});
  const BodyId block = world.add(body(box(glm::vec3(0.5f)), BodyKind::Kinematic), c.from);
  // Lets the crate settle on the floor first, so that the rest position and the speeds measured
  // later do not include its own settling.
  run(world, 50);
  const glm::vec3 rest = world.position(crate);

  world.setTransform(block, c.to, kIdentity);
  float fastest = 0.0f;
  bool touched = false;
  for (int i = 0; i < 30; ++i) {
    world.step(kDt);
    // Keeps the peak over all steps. Friction could slow a flung crate again before the loop ends,
    // and the final velocity alone would not show it.
    fastest = std::max(fastest, glm::length(world.velocity(crate)));
    touched = touched || eventFor(world, block, crate).has_value();
  }
  // Without a contact the speed limits would hold trivially, so the block must really have arrived
  // next to the crate.
  EXPECT_TRUE(touched);
  EXPECT_EQ(world.velocity(block), glm::vec3(0.0f));
  EXPECT_EQ(world.position(block), c.to);
  EXPECT_LT(fastest, 1.0f);
  EXPECT_LT(glm::length(world.position(crate) - rest), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTeleportFling,
                         testing::Values(FlingCase{"FromFarAwayToTouching", {-20.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}},
                                         FlingCase{
                                             "FromBelowTheFloorToTouching", {0.0f, -5.0f, 0.0f}, {0.0f, 1.5f, 0.0f}},
                                         FlingCase{"AcrossTheCrate", {1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}}),
                         [](const testing::TestParamInfo<FlingCase>& p) { return std::string(p.param.name); });

TEST(PhysicsTeleport, TeleportedSleepingBodyWakesAndFalls) {
  RestingSphere scene;
  scene.world.setTransform(scene.ball, {3.0f, 4.0f, 0.0f}, kIdentity);
  // Read before any step: the new position has to be visible at once.
  EXPECT_EQ(scene.world.position(scene.ball), glm::vec3(3.0f, 4.0f, 0.0f));
  run(scene.world, 10);
  // Ten steps from rest drop the ball by about 0.2 m. If the teleport did not wake it, it would
  // stay at exactly 4.
  EXPECT_LT(scene.world.position(scene.ball).y, 4.0f - 0.1f);
}

class PhysicsStaticLanding : public testing::TestWithParam<bool> {};

// Neither body moves by itself here: the floater is asleep and the slab is static. The teleport
// must still get the pair noticed in the very next step, and for a solid slab it must also wake
// the ball so that it can be pushed out.
TEST_P(PhysicsStaticLanding, StaticBodyTeleportedOntoASleepingBodyMeetsIt) {
  const bool trigger = GetParam();
  PhysicsWorld world;
  const BodyId floater = world.add(floating(body(sphere(0.5f), BodyKind::Dynamic)), glm::vec3(0.0f));
  const BodyId slab = world.add(body(box(glm::vec3(1.0f)), BodyKind::Static, trigger), {0.0f, 50.0f, 0.0f});
  run(world, 200);  // long enough for the floater to fall asleep
  world.setTransform(slab, {0.0f, 0.0f, 0.0f}, kIdentity);
  world.step(kDt);
  EXPECT_EQ(phaseLetter(world, slab, floater), 'E');
  run(world, 30);
  if (trigger) {
    // Exact, because a trigger must not move the ball even when it lands right on top of it.
    EXPECT_EQ(world.position(floater), glm::vec3(0.0f));
  } else {
    // A solid slab pushes the ball out of itself.
    EXPECT_GT(glm::length(world.position(floater)), 0.1f);
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsStaticLanding, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
  return std::string(p.param ? "Trigger" : "Solid");
});

// ---------------------------------------------------------------------------------------------
// Forces

struct ForceCase {
  const char* name;
  ForceMode mode;
  // The values read before any step separate the modes: Impulse and VelocityChange act at once,
  // while Force and Acceleration wait for the step. Only Force and Impulse divide by the mass, so
  // an impulse of 4 on 2 kg gives 2, and an acceleration of 4 gives 4 * 0.02 = 0.08 for any mass.
  float before, afterOne, afterTwo;  // x velocity of a 2 kg body pushed once with 4 along x
};

class PhysicsForceModes : public testing::TestWithParam<ForceCase> {};

TEST_P(PhysicsForceModes, EachModeChangesVelocityByItsOwnRule) {
  const ForceCase& c = GetParam();
  PhysicsWorld world;
  BodyDesc d = floating(body(sphere(0.5f), BodyKind::Dynamic));
  d.mass = 2.0f;
  const BodyId ball = world.add(d, glm::vec3(0.0f));
  world.addForce(ball, {4.0f, 0.0f, 0.0f}, c.mode);
  EXPECT_NEAR(world.velocity(ball).x, c.before, 1e-5f);
  world.step(kDt);
  EXPECT_NEAR(world.velocity(ball).x, c.afterOne, 1e-5f);
  // The second step must add nothing. A pending force lasts for one step, so a caller who wants a
  // steady push has to apply it again before each step.
  world.step(kDt);
  EXPECT_NEAR(world.velocity(ball).x, c.afterTwo, 1e-5f);
  EXPECT_EQ(world.velocity(ball).y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsForceModes,
                         testing::Values(ForceCase{"Force", ForceMode::Force, 0.0f, 0.04f,
                                                   0.04f},  // 4 / 2 kg * 0.02 s, one step only
                                         ForceCase{"Impulse", ForceMode::Impulse, 2.0f, 2.0f, 2.0f},
                                         ForceCase{"Acceleration", ForceMode::Acceleration, 0.0f, 0.08f, 0.08f},
                                         ForceCase{"VelocityChange", ForceMode::VelocityChange, 4.0f, 4.0f, 4.0f}),
                         [](const testing::TestParamInfo<ForceCase>& p) { return std::string(p.param.name); });

struct RelativeCase {
  const char* name;
  glm::quat rotation;
  glm::vec3 expected;  // world velocity after a local (1, 0, 0) velocity change
};

class PhysicsRelativeForce : public testing::TestWithParam<RelativeCase> {};

TEST_P(PhysicsRelativeForce, PushesAlongTheBodysOwnAxes) {
  const RelativeCase& c = GetParam();
  // Each mode gets its own world, so the velocity of the first cannot add to the second. With a
  // mass of 1 an impulse and a velocity change have the same result, which lets one expected
  // vector serve both.
  for (const ForceMode mode : {ForceMode::Impulse, ForceMode::VelocityChange}) {
    PhysicsWorld world;
    BodyDesc d = floating(body(box({1.0f, 0.5f, 0.25f}), BodyKind::Dynamic));
    d.mass = 1.0f;
    const BodyId crate = world.add(d, glm::vec3(0.0f), c.rotation);
    world.addRelativeForce(crate, {1.0f, 0.0f, 0.0f}, mode);
    // Read without a step, as both of these modes take effect immediately.
    const glm::vec3 v = world.velocity(crate);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
  }
}

// The expected vectors follow the right-hand rule: a quarter turn about y carries the body's +x to
// the world's -z, and a quarter turn about z carries it to +y. A rotation applied in the wrong
// direction would flip the sign in these two rows.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsRelativeForce,
    testing::Values(
        RelativeCase{"Identity", kIdentity, {1, 0, 0}},
        RelativeCase{"QuarterTurnAboutY", glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)), {0, 0, -1}},
        RelativeCase{"QuarterTurnAboutZ", glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)), {0, 1, 0}},
        RelativeCase{"HalfTurnAboutY", glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)), {-1, 0, 0}}),
    [](const testing::TestParamInfo<RelativeCase>& p) { return std::string(p.param.name); });

TEST(PhysicsForces, SleepingBodyTakesAnImpulse) {
  RestingSphere scene;
  // The push has to wake the ball as well. If it slept on, it would still be at 0.5 after the five
  // steps.
  scene.world.addForce(scene.ball, {0.0f, 5.0f, 0.0f}, ForceMode::Impulse);
  run(scene.world, 5);
  EXPECT_GT(scene.world.position(scene.ball).y, 0.7f);
}

// ---------------------------------------------------------------------------------------------
// Gravity

TEST(PhysicsGravity, WorldGravityAppliesOnlyToBodiesThatWantIt) {
  PhysicsWorld world;
  EXPECT_EQ(world.gravity(), glm::vec3(0.0f, -9.81f, 0.0f));
  const BodyId falling = world.add(body(sphere(0.5f), BodyKind::Dynamic), {0.0f, 0.0f, 0.0f});
  const BodyId floater = world.add(floating(body(sphere(0.5f), BodyKind::Dynamic)), {5.0f, 0.0f, 0.0f});
  run(world, 10);
  // The tight tolerance also requires that nothing damps the fall: ten steps must give the full
  // 1.962.
  EXPECT_NEAR(world.velocity(falling).y, -9.81f * 10 * kDt, 1e-4f);
  EXPECT_EQ(world.position(floater), glm::vec3(5.0f, 0.0f, 0.0f));

  world.setGravity({2.0f, 0.0f, 0.0f});
  EXPECT_EQ(world.gravity(), glm::vec3(2.0f, 0.0f, 0.0f));
  run(world, 10);
  EXPECT_NEAR(world.velocity(falling).x, 2.0f * 10 * kDt, 1e-4f);
  // The fall speed gained under the old gravity stays as it was. The change only alters what is
  // added from now on, so y stops growing while x gains 2 * 10 * 0.02 = 0.4.
  EXPECT_NEAR(world.velocity(falling).y, -9.81f * 10 * kDt, 1e-4f);
  EXPECT_EQ(world.position(floater), glm::vec3(5.0f, 0.0f, 0.0f));
}

TEST(PhysicsGravity, SleepingBodyFollowsAGravityChange) {
  RestingSphere scene;
  // Points gravity upwards, so a ball that wakes up rises from 0.5 by about 0.2 in ten steps. One
  // that slept through the change would stay on the floor.
  scene.world.setGravity({0.0f, 9.81f, 0.0f});
  run(scene.world, 10);
  EXPECT_GT(scene.world.position(scene.ball).y, 0.6f);
}

// Bullet keeps gravity in each rigid body, so a body that is out of the simulation when the
// world's gravity changes could come back with the old value. Ten steps under the new one give
// -0.2 along z, and the exact zero along y shows that nothing of the default is left.
TEST(PhysicsGravity, BodySwitchedOffDuringAGravityChangeComesBackWithTheNewOne) {
  PhysicsWorld world;
  const BodyId ball = world.add(body(sphere(0.5f), BodyKind::Dynamic), glm::vec3(0.0f));
  world.setEnabled(ball, false);
  world.setGravity({0.0f, 0.0f, -1.0f});
  world.setEnabled(ball, true);
  run(world, 10);
  EXPECT_NEAR(world.velocity(ball).z, -10 * kDt, 1e-5f);
  EXPECT_EQ(world.velocity(ball).y, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Raycast

TEST(PhysicsRaycast, HitsTheNearestEnabledSolid) {
  // No step is run in this test, so rays must find bodies that were only just added and must
  // respect a switch-off straight away.
  PhysicsWorld world;
  const BodyId near = world.add(body(box(glm::vec3(0.5f)), BodyKind::Static), {0.0f, 0.0f, 5.0f});
  const BodyId far = world.add(body(box(glm::vec3(0.5f)), BodyKind::Dynamic), {0.0f, 0.0f, 10.0f});
  world.add(body(box(glm::vec3(0.5f)), BodyKind::Static, true), {0.0f, 0.0f, 2.0f});  // a trigger in front

  // The direction has length 2 on purpose. The distance must come back in world units, 5 - 0.5 =
  // 4.5 to the near face, and not as 2.25 multiples of the direction.
  const auto hit = world.raycast(glm::vec3(0.0f), {0.0f, 0.0f, 2.0f}, 100.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, near);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);

  // The last argument names a body to leave out, so the ray passes through the near box and meets
  // the far one at 10 - 0.5 = 9.5.
  const auto past = world.raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 100.0f, near);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->body, far);
  EXPECT_NEAR(past->distance, 9.5f, 1e-3f);

  // The near face is at 4.5, beyond the limit of 4, so a hit that lies too far away is no hit.
  EXPECT_EQ(world.raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 4.0f), std::nullopt);
  EXPECT_EQ(world.raycast(glm::vec3(0.0f), {0.0f, 1.0f, 0.0f}, 100.0f), std::nullopt);

  world.setEnabled(near, false);
  const auto without = world.raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 100.0f);
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(without->body, far);
}

class PhysicsRaycastTeleport : public testing::TestWithParam<BodyKind> {};

// Casts right after a teleport, with no step in between, for each kind of body. The world must
// look for the body at its new place and no longer at the old one.
TEST_P(PhysicsRaycastTeleport, FindsABodyTeleportedSinceTheLastStep) {
  PhysicsWorld world;
  // Gravity is off so that the dynamic variant does not begin to fall during the step below.
  const BodyId moved = world.add(floating(body(box(glm::vec3(0.5f)), GetParam())), {50.0f, 0.0f, 0.0f});
  world.step(kDt);
  world.setTransform(moved, {0.0f, 0.0f, 3.0f}, kIdentity);
  const auto hit = world.raycast(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, moved);
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
  // Aims through the old place at x = 50. A hit here would mean that the ray still works with the
  // position from the last step.
  EXPECT_EQ(world.raycast({50.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 1.0f}, 20.0f), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsRaycastTeleport,
                         testing::Values(BodyKind::Static, BodyKind::Kinematic, BodyKind::Dynamic),
                         [](const testing::TestParamInfo<BodyKind>& p) {
                           switch (p.param) {
                             case BodyKind::Static: return std::string("Static");
                             case BodyKind::Kinematic: return std::string("Kinematic");
                             case BodyKind::Dynamic: return std::string("Dynamic");
                           }
                           return std::string("Unknown");
                         });

struct TopCase {
  const char* name;
  ShapeDesc shape;
  glm::quat rotation;
  float top;  // highest point of the shape for a body at the origin
};

class PhysicsShapes : public testing::TestWithParam<TopCase> {};

// Uses a ray straight down the y axis to measure how high a shape reaches, which checks sizes,
// centre offset and rotation without any simulation. The ray starts at y = 10, so the distance
// must be 10 minus the top.
TEST_P(PhysicsShapes, RayFromAboveMeetsTheTopOfTheShape) {
  const TopCase& c = GetParam();
  PhysicsWorld world;
  const BodyId id = world.add(body(c.shape, BodyKind::Static), glm::vec3(0.0f), c.rotation);
  const auto hit = world.raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, id);
  EXPECT_NEAR(hit->point.y, c.top, 2e-3f);
  EXPECT_NEAR(hit->distance, 10.0f - c.top, 2e-3f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
}

// All tops but the box's and the sphere's come to 1, each in its own way: half of the capsule's
// full height of 2, an offset of 0.5 plus a half extent of 0.5, and a half length of 1 turned
// upright. A capsule height that left out the caps would give 1.25.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsShapes,
                         testing::Values(TopCase{"Box", box({2.0f, 0.3f, 2.0f}), kIdentity, 0.3f},
                                         TopCase{"Sphere", sphere(0.4f), kIdentity, 0.4f},
                                         TopCase{"CapsuleHeightIncludesCaps", capsule(0.25f, 2.0f), kIdentity, 1.0f},
                                         TopCase{"OffsetCentre", box(glm::vec3(0.5f), {0.0f, 0.5f, 0.0f}), kIdentity,
                                                 1.0f},
                                         TopCase{"RotatedBox", box({1.0f, 0.2f, 0.2f}),
                                                 glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)), 1.0f}),
                         [](const testing::TestParamInfo<TopCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// Determinism

struct Trace {
  // Holds the samples of all steps one after another. Positions and rotations are added in pairs,
  // so the same index in both belongs to the same body and step.
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
  std::vector<ContactEvent> events;
};

// Plays a fixed scene with many contacts and mid-run changes and records what happens. Nothing in
// it is random: shapes, places and the timing of the changes depend only on the loop counters, so
// two runs make identical calls and any difference comes from the world itself.
Trace runBusyScene() {
  PhysicsWorld world;
  Trace trace;
  world.add(body(box({10.0f, 0.5f, 10.0f}), BodyKind::Static), {0.0f, -0.5f, 0.0f});
  world.add(body(box({3.0f, 2.0f, 0.5f}), BodyKind::Static, true), {0.0f, 1.0f, 0.0f});  // a gate
  const BodyId sweeper = world.add(body(box({0.5f, 1.0f, 3.0f}), BodyKind::Kinematic), {-8.0f, 1.0f, 0.0f});
  std::vector<BodyId> crowd;
  // The shapes cycle through sphere, box and capsule, and the modulo terms keep x and z within a
  // narrow column over the gate. Each body starts 0.6 higher than the one before, so they rain
  // down and pile up instead of all landing at once.
  for (int i = 0; i < 24; ++i) {
    const float fi = static_cast<float>(i);
    BodyDesc d = body(i % 3 == 0   ? sphere(0.4f)
                      : i % 3 == 1 ? box(glm::vec3(0.35f))
                                   : capsule(0.3f, 1.2f),
                      BodyKind::Dynamic);
    d.freezeRotation = i % 3 == 2;
    d.restitution = 0.2f;
    crowd.push_back(world.add(d,
                              {std::fmod(fi * 0.7f, 3.0f) - 1.5f, 1.0f + fi * 0.6f, std::fmod(fi * 1.3f, 2.0f) - 1.0f},
                              glm::angleAxis(fi * 0.4f, glm::normalize(glm::vec3(1.0f, fi, 2.0f)))));
  }
  for (int s = 0; s < 200; ++s) {
    // Moves from -8 to 7.92 over the 200 steps, passing through the crowd and the gate.
    world.setTransform(sweeper, {-8.0f + 0.08f * static_cast<float>(s), 1.0f, 0.0f}, kIdentity);
    // The id stays in the crowd list after the removal, so the code below has to ask contains
    // before using an entry.
    if (s == 40) world.remove(crowd[5]);
    if (s == 60) world.setKinematic(crowd[7], true);
    if (s == 80) world.setEnabled(crowd[9], false);
    if (s == 90) world.setEnabled(crowd[9], true);
    const BodyId pushed = crowd[static_cast<std::size_t>(s / 10) % crowd.size()];
    // A different body is pushed every tenth step. At s = 50 it is the turn of crowd[5], removed
    // ten steps earlier, and the contains check skips it. At s = 90 it is crowd[9], which the line
    // above has just switched on again.
    if (s % 10 == 0 && world.contains(pushed)) world.addForce(pushed, {3.0f, 4.0f, 0.0f}, ForceMode::Impulse);
    world.addRelativeForce(crowd[1], {0.0f, 0.0f, 5.0f}, ForceMode::Force);
    world.step(kDt);
    for (const BodyId id : crowd) {
      // Skips the removed body, so a run records 24 samples in each of the first 40 steps and 23
      // in each of the other 160, 4640 in all.
      if (!world.contains(id)) continue;
      trace.positions.push_back(world.position(id));
      trace.rotations.push_back(world.rotation(id));
    }
    trace.events.insert(trace.events.end(), world.events().begin(), world.events().end());
    // One report per pair, in (a, b) order.
    const auto notBefore = [](const ContactEvent& l, const ContactEvent& r) {
      // True when the left event does not come strictly before the right one. Equal pairs count as
      // well because of the >=, so (2, 5) followed by (2, 5) is caught as a duplicate and (2, 5)
      // followed by (2, 4) as a wrong order.
      return l.a != r.a ? l.a > r.a : l.b >= r.b;
    };
    // adjacent_find returns the end only if no neighbouring pair breaks the order, which makes
    // this a check of the whole list.
    EXPECT_EQ(std::adjacent_find(world.events().begin(), world.events().end(), notBefore), world.events().end());
  }
  return trace;
}

TEST(PhysicsDeterminism, SameCallsGiveTheSameWorld) {
  const Trace first = runBusyScene();
  const Trace second = runBusyScene();
  // Make sure the scene exercises what it should compare.
  const auto has = [&](ContactPhase phase, bool trigger) {
    return std::any_of(first.events.begin(), first.events.end(),
                       [&](const ContactEvent& e) { return e.phase == phase && e.trigger == trigger; });
  };
  // Demands all three phases for both solids and triggers. If a change to the scene lost one of
  // them, the comparison would still succeed but would cover less.
  for (const ContactPhase phase : {ContactPhase::Enter, ContactPhase::Stay, ContactPhase::Exit}) {
    EXPECT_TRUE(has(phase, false));
    EXPECT_TRUE(has(phase, true));
  }
  // The sizes are asserted before the loop, since the index would otherwise run past the end of a
  // shorter second trace.
  ASSERT_EQ(first.positions.size(), second.positions.size());
  for (std::size_t i = 0; i < first.positions.size(); ++i) {
    // Exact equality and not a tolerance: the same calls must give the same floating-point
    // results. ASSERT stops at the first difference, which is the useful one, as later samples
    // build on it.
    ASSERT_EQ(first.positions[i], second.positions[i]) << "sample " << i;
    ASSERT_EQ(first.rotations[i], second.rotations[i]) << "sample " << i;
  }
  ASSERT_EQ(first.events.size(), second.events.size());
  for (std::size_t i = 0; i < first.events.size(); ++i) ASSERT_EQ(first.events[i], second.events[i]) << "event " << i;
}

// ---------------------------------------------------------------------------------------------
// Ids

TEST(PhysicsBodies, IdsAreNonZeroAndNeverReused) {
  PhysicsWorld world;
  const BodyId first = world.add(body(sphere(0.5f), BodyKind::Static), glm::vec3(0.0f));
  const BodyId second = world.add(body(sphere(0.5f), BodyKind::Dynamic), glm::vec3(0.0f));
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  // Frees the latest id before adding again, the moment at which a simple scheme would hand it out
  // a second time. A holder of the old id would then act on the wrong body without noticing.
  world.remove(second);
  const BodyId third = world.add(body(sphere(0.5f), BodyKind::Dynamic), glm::vec3(0.0f));
  EXPECT_NE(third, second);
  EXPECT_NE(third, first);
  EXPECT_FALSE(world.contains(second));
  // Zero is never a body, so callers can use it to mean none.
  EXPECT_FALSE(world.contains(0));
  EXPECT_EQ(world.bodyCount(), 2u);
}

// EXPECT_DEBUG_DEATH expects the process to die with this message in a debug build, running the
// call in a child process that leaves this world untouched. With NDEBUG defined it simply runs the
// statement here, so there the calls must get through without harming the world, which the step
// and the count at the end check.
TEST(PhysicsBodies, RemovedIdIsAProgrammerMistake) {
  PhysicsWorld world;
  const BodyId gone = world.add(body(sphere(0.5f), BodyKind::Dynamic), glm::vec3(1.0f));
  world.remove(gone);
  EXPECT_DEBUG_DEATH(world.setTransform(gone, glm::vec3(0.0f), kIdentity), "unknown or removed body id");
  EXPECT_DEBUG_DEATH(world.addForce(gone, glm::vec3(1.0f)), "unknown or removed body id");
  EXPECT_DEBUG_DEATH(world.remove(gone), "unknown or removed body id");
  // The inner comparison matters only where the call does not die: a removed id must then read as
  // zero. The body stood at (1, 1, 1), so a leftover position would not pass.
  EXPECT_DEBUG_DEATH(EXPECT_EQ(world.position(gone), glm::vec3(0.0f)), "unknown or removed body id");
  world.step(kDt);
  EXPECT_EQ(world.bodyCount(), 0u);
}

}  // namespace
}  // namespace crowdrun
