// The short object calls behaviours make (show, camera, animator, component lookups) and what of
// the scene a behaviour can reach.
#include "platform/object_calls.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

using enginetest::CaseName;
using enginetest::EngineHarness;

struct Parts {
  GameObject* object = nullptr;  // has a camera and an animator with "run", "speed", "dance"
  GameObject* bare = nullptr;    // has no component
  ObjectRef gone;                // to an object destroyed at the end of the first frame
};

Parts build(EngineHarness& h) {
  Parts p;
  h.load([&](Scene& s) {
    p.object = &s.create("object");
    p.object->add<Camera>().enabled = false;
    Animator& a = p.object->add<Animator>();
    a.declare("run", Animator::Kind::Bool);
    a.declare("speed", Animator::Kind::Float);
    a.declare("dance", Animator::Kind::Int);
    p.bare = &s.create("bare");
    GameObject& doomed = s.create("doomed");
    doomed.add<Camera>();
    doomed.add<Animator>();
    p.gone = &doomed;
  });
  h.scene().destroy(*p.gone);
  h.frames(1);
  return p;
}

TEST(ObjectCalls, ActOnTheObjectTheyAreGiven) {
  EngineHarness h;
  Parts p = build(h);
  const ObjectRef ref(p.object);

  show(ref, false);
  EXPECT_FALSE(p.object->activeSelf());
  show(p.object, true);
  EXPECT_TRUE(p.object->activeSelf());

  switchCamera(ref, true);
  EXPECT_TRUE(p.object->get<Camera>()->enabled);
  switchCamera(p.object, false);
  EXPECT_FALSE(p.object->get<Camera>()->enabled);

  // Each call of a chain reaches the same animator.
  animatorOf(*p.object).setBool("run", true).setFloat("speed", 2.5f).setInteger("dance", 4);
  const Animator& a = *p.object->get<Animator>();
  EXPECT_TRUE(a.getBool("run"));
  EXPECT_FLOAT_EQ(a.getFloat("speed"), 2.5f);
  EXPECT_EQ(a.getInteger("dance"), 4);
  animatorOf(ref).setBool("run", false);
  EXPECT_FALSE(a.getBool("run"));

  EXPECT_EQ(componentOf<Camera>(ref), p.object->get<Camera>());
  EXPECT_EQ(componentOf<Animator>(p.object), &a);
  EXPECT_EQ(componentOf<Camera>(p.bare), nullptr);
}

// A target that is not there, or lacks the part the call needs, is passed over: nothing else in
// the scene changes and nothing stops.
struct MissingCase {
  std::string name;
  GameObject* Parts::*object;  // null member: an empty reference
  bool viaRef;
};

class ObjectCallsOnMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ObjectCallsOnMissing, PassOverIt) {
  const MissingCase& c = GetParam();
  EngineHarness h;
  Parts p = build(h);
  ASSERT_EQ(p.gone.get(), nullptr) << "the destroyed object is gone by now";
  GameObject* target = c.object ? p.*c.object : nullptr;
  const ObjectRef ref = c.object ? ObjectRef(target) : p.gone;

  if (c.viaRef) {
    switchCamera(ref, true);
    animatorOf(ref).setBool("run", true).setFloat("speed", 1.0f).setInteger("dance", 1);
    EXPECT_EQ(componentOf<Camera>(ref), nullptr);
    EXPECT_EQ(componentOf<Animator>(ref), nullptr);
    show(ref, false);
  } else {
    switchCamera(target, true);
    animatorOf(target).setBool("run", true).setFloat("speed", 1.0f).setInteger("dance", 1);
    EXPECT_EQ(componentOf<Camera>(target), nullptr);
    EXPECT_EQ(componentOf<Animator>(target), nullptr);
    show(target, false);
  }
  if (target) {
    EXPECT_FALSE(target->activeSelf()) << "show still reaches an object without components";
  }
  EXPECT_FALSE(p.object->get<Camera>()->enabled);
  EXPECT_FALSE(p.object->get<Animator>()->getBool("run"));
  EXPECT_TRUE(p.object->activeSelf());
  h.frames(1);
}

INSTANTIATE_TEST_SUITE_P(Targets, ObjectCallsOnMissing,
                         ::testing::Values(MissingCase{"NoObject", nullptr, false},
                                           MissingCase{"GoneReference", nullptr, true},
                                           MissingCase{"ObjectWithoutComponents", &Parts::bare, false},
                                           MissingCase{"ReferenceWithoutComponents", &Parts::bare, true}),
                         CaseName{});

// The frame's steps and the notices objects send their scene are not a behaviour's to call.
template <class S>
concept DrivableFromOutside = requires(S& s, GameObject& o, Behaviour& b) {
  s.frameTick();
}
|| requires(S& s) { s.lateTick(); }
|| requires(S& s) { s.physicsStep(0.02f); }
|| requires(S& s) { s.sweep(); }
|| requires(S& s) { s.runPendingStarts(); }
|| requires(S& s, GameObject& o) { s.retag(o, std::string()); }
|| requires(S& s, GameObject& o) { s.activeChanged(o); }
|| requires(S& s, GameObject& o, Behaviour& b) { s.behaviourAttached(o, b); }
|| requires(S& s, Behaviour& b) { s.runPendingStartsLater(b); };

TEST(SceneReach, FrameStepsAndObjectNoticesAreTheEnginesAlone) {
  EXPECT_FALSE(DrivableFromOutside<Scene>);
  // What building tools and scene loaders use stays open.
  EXPECT_TRUE((requires(Scene & s, GameObject & o) {
    s.beginBuild();
    s.endBuild();
    s.collidersChanged(o);
  }));
}

}  // namespace
}  // namespace crowdrun
