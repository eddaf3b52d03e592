// The scene graph: transforms and parenting, names and tags, templates, destroys, and the
// component models that hang off objects (animator parameters, camera projection).
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine_harness.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace crowdrun {
namespace {

using enginetest::EngineHarness;
using enginetest::PrintTo;
using enginetest::Probe;

::testing::AssertionResult near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  // The tolerance is per component and inclusive, not a distance between the points. A NaN in
  // either vector fails the comparison, so a broken transform cannot pass as near.
  if (glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3{eps}))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Same rotation: they turn every axis the same way (q and -q are one rotation).
::testing::AssertionResult sameRotation(Quat a, Quat b, float eps = 1e-4f) {
  // Where the three unit axes land fixes a rotation completely, so comparing the turned axes
  // avoids comparing quaternion components, whose signs may differ for equal rotations. The first
  // axis that lands elsewhere is named in the failure.
  for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
    if (auto r = near(a * axis, b * axis, eps); !r)
      return r << " turning (" << axis.x << ", " << axis.y << ", " << axis.z << ")";
  return ::testing::AssertionSuccess();
}

// An engine with an empty scene loaded, for building objects by hand.
struct EmptyScene : EngineHarness {
  // Loading happens in the constructor, with a builder that creates nothing, so a test can call
  // scene() straight away and knows that the objects it names are its own.
  EmptyScene() {
    load([](Scene&) {});
  }
};

// ---- transforms ----------------------------------------------------------------------------------------------------
struct ParentingCase {
  const char* name;
  // Angles are Euler angles in degrees. The child gets no scale of its own, so the scale read back
  // from it has to come from the parent alone.
  Vec3 parentPosition, parentEuler, parentScale;
  Vec3 childLocal, childEuler;
  // Worked out by hand as parentPosition + parentRotation * (parentScale * childLocal), so the
  // expected value does not rest on the code under test.
  Vec3 childWorld;
};

class Parenting : public ::testing::TestWithParam<ParentingCase> {};

// The parent is fully placed before the child is made, and the child is then set through its local
// setters. The same composition is checked from both sides: by reading the child's world values
// and by converting points through the parent.
TEST_P(Parenting, ChildWorldTransformComposesThroughTheParent) {
  const ParentingCase& c = GetParam();
  EmptyScene h;
  auto& parent = h.scene().create("parent");
  parent.setPosition(c.parentPosition);
  parent.setEulerAngles(c.parentEuler);
  parent.setLocalScale(c.parentScale);
  auto& child = h.scene().create("child", &parent);
  child.setLocalPosition(c.childLocal);
  child.setLocalEulerAngles(c.childEuler);

  EXPECT_TRUE(near(child.position(), c.childWorld));
  // The parent's rotation stands on the left: the child's own turn applies first, then the
  // parent's. Swapping the factors would describe a different rotation once both are turned about
  // different axes.
  EXPECT_TRUE(sameRotation(child.rotation(), quatFromEuler(c.parentEuler) * quatFromEuler(c.childEuler)));
  // The rows with a non-uniform scale leave the child unturned, so the world scale can be compared
  // component by component with the parent's.
  EXPECT_TRUE(near(child.lossyScale(), c.parentScale));
  EXPECT_TRUE(near(parent.transformPoint(c.childLocal), c.childWorld));
  // The inverse undoes the steps backwards. For ScaledTurnedAndMoved, (2, 1, 0) less the position
  // is (2, 0, 0), turned back it is (0, 0, 2), and divided by the scale of 2 it is (0, 0, 1).
  EXPECT_TRUE(near(parent.inverseTransformPoint(c.childWorld), c.childLocal));

  // Setting the world position back gives the same local one.
  child.setPosition(c.childWorld + Vec3{0.5f, -1.0f, 2.0f});
  // The call just before moved the child away, so this one has to convert from world to local
  // again; a setter that did nothing would leave the wrong local position.
  child.setPosition(c.childWorld);
  EXPECT_TRUE(near(child.localPosition(), c.childLocal));
  const Quat want = quatFromEuler(Vec3{10, 20, 30});
  // The rotation is given in world space, so the parent's turn has to be taken out before it is
  // stored, or the read-back would contain that turn twice.
  child.setRotation(want);
  EXPECT_TRUE(sameRotation(child.rotation(), want));
}

// The last row tells the order of scale and turn. (0, 0, 1) scaled by (1, 1, 3) is (0, 0, 3), the
// yaw makes it (3, 0, 0), and the position brings it to (8, 0, 0). Turning first would leave the
// scaled axis at zero and end at (6, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Layouts, Parenting,
    ::testing::Values(
        ParentingCase{"Identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
        ParentingCase{"Translated", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 45, 0}, {2, 2, 3}},
        ParentingCase{"YawTurnsForwardToRight", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}},
        ParentingCase{"PitchTurnsForwardDown", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 0, 0}, {0, -1, 0}},
        ParentingCase{"RollTurnsRightUp", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        ParentingCase{"Scaled", {0, 0, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}, {0, 0, 0}, {2, 3, 4}},
        ParentingCase{"ScaledTurnedAndMoved", {0, 1, 0}, {0, 90, 0}, {2, 2, 2}, {0, 0, 1}, {0, 0, 0}, {2, 1, 0}},
        ParentingCase{
            "NonUniformScaleAppliesBeforeTheTurn", {5, 0, 0}, {0, 90, 0}, {1, 1, 3}, {0, 0, 1}, {0, 0, 0}, {8, 0, 0}}),
    enginetest::CaseName{});

// Two yaws of 90 degrees add up along the chain, so c's offset must pass through b's local frame
// and then through a's. Using the direct parent's local rotation alone would send c along x
// instead of -z.
TEST(Transforms, GrandchildrenComposeTheWholeChain) {
  EmptyScene h;
  auto& a = h.scene().create("a");
  a.setPosition(Vec3{0, 0, 10});
  a.setEulerAngles(Vec3{0, 90, 0});
  auto& b = h.scene().create("b", &a);
  b.setLocalPosition(Vec3{0, 0, 2});  // two ahead of a: world (2, 0, 10)
  b.setLocalEulerAngles(Vec3{0, 90, 0});
  auto& c = h.scene().create("c", &b);
  c.setLocalPosition(Vec3{0, 0, 3});  // three ahead of b, which now faces -z
  EXPECT_TRUE(near(b.position(), Vec3{2, 0, 10}));
  EXPECT_TRUE(near(c.position(), Vec3{2, 0, 7}));
  EXPECT_TRUE(near(c.forward(), Vec3{0, 0, -1}));
  // c stands at (2, 0, 7) facing -z, so the world point (2, 0, 6) is one unit ahead of it, which
  // is local (0, 0, 1).
  EXPECT_TRUE(near(c.inverseTransformPoint(Vec3{2, 0, 6}), Vec3{0, 0, 1}));
}

TEST(Transforms, ReparentingKeepsTheWorldTransformOrTheLocalOne) {
  EmptyScene h;
  auto& holder = h.scene().create("holder");
  holder.setPosition(Vec3{10, 0, 0});
  holder.setEulerAngles(Vec3{0, 180, 0});
  auto& kept = h.scene().create("kept");
  kept.setPosition(Vec3{1, 2, 3});
  kept.setEulerAngles(Vec3{0, 30, 0});
  auto& moved = h.scene().create("moved");
  moved.setPosition(Vec3{1, 2, 3});

  // By default the world transform is kept and the local one is recomputed. (1, 2, 3) less the
  // holder's (10, 0, 0) is (-9, 2, 3), and undoing the half turn gives the local (9, 2, -3).
  kept.setParent(&holder);
  EXPECT_TRUE(near(kept.position(), Vec3{1, 2, 3}));
  EXPECT_TRUE(sameRotation(kept.rotation(), quatFromEuler(Vec3{0, 30, 0})));
  EXPECT_TRUE(near(kept.localPosition(), Vec3{9, 2, -3}));

  // With false the local values stay as they were and the object jumps in the world: (1, 2, 3)
  // turned by 180 degrees is (-1, 2, -3), and adding (10, 0, 0) gives (9, 2, -3).
  moved.setParent(&holder, false);
  EXPECT_TRUE(near(moved.localPosition(), Vec3{1, 2, 3}));
  EXPECT_TRUE(near(moved.position(), Vec3{9, 2, -3}));

  // A null parent makes the object a root again, still keeping its world position. It must also
  // leave the holder's child list, which then holds just the other object.
  kept.setParent(nullptr);
  EXPECT_TRUE(near(kept.position(), Vec3{1, 2, 3}));
  EXPECT_EQ(holder.childCount(), 1u);
  EXPECT_EQ(holder.child(0), &moved);
}

TEST(Transforms, TranslateAndRotateInSelfOrWorldSpace) {
  EmptyScene h;
  auto& o = h.scene().create("o");
  o.setEulerAngles(Vec3{0, 90, 0});
  // Self space is the default. After the 90 degree yaw the object's forward is world +x, so the
  // step shows up in x and not in z.
  o.translate(Vec3{0, 0, 1});
  EXPECT_TRUE(near(o.position(), Vec3{1, 0, 0})) << "self space: along its own forward";
  o.translate(Vec3{0, 0, 1}, Space::World);
  EXPECT_TRUE(near(o.position(), Vec3{1, 0, 1}));

  // Pitch about its own right axis (world -z after the yaw), or about the world x axis.
  auto& self = h.scene().create("self");
  self.setEulerAngles(Vec3{0, 90, 0});
  self.rotate(Vec3{90, 0, 0});
  EXPECT_TRUE(near(self.forward(), Vec3{0, -1, 0}));
  auto& world = h.scene().create("world");
  world.setEulerAngles(Vec3{0, 90, 0});
  // The world turn is applied after the yaw. Forward already lies along the world x axis, so a
  // pitch about that axis leaves it alone and shows in up, which goes from +y to +z. The
  // self-space turn above moves forward instead.
  world.rotate(Vec3{90, 0, 0}, Space::World);
  EXPECT_TRUE(near(world.forward(), Vec3{1, 0, 0}));
  EXPECT_TRUE(near(world.up(), Vec3{0, 0, 1}));
}

TEST(Transforms, LookAtPointsForwardAtTheTarget) {
  EmptyScene h;
  auto& o = h.scene().create("o");
  o.setPosition(Vec3{1, 1, 1});
  // The last target is straight above the object, where the direction is parallel to the usual up
  // vector and a cross product with it vanishes. That case is why the loop also looks for NaN.
  for (Vec3 target : {Vec3{1, 1, 6}, Vec3{4, 1, 1}, Vec3{-2, 5, -3}, Vec3{1, 9, 1}}) {
    o.lookAt(target);
    EXPECT_TRUE(near(o.forward(), glm::normalize(target - o.position())))
        << target.x << "," << target.y << "," << target.z;
    EXPECT_FALSE(std::isnan(o.rotation().w));
  }
  const Quat before = o.rotation();
  // The direction to its own position has zero length and cannot be normalised, so the call must
  // leave the rotation as it was.
  o.lookAt(o.position());
  EXPECT_TRUE(sameRotation(o.rotation(), before)) << "looking at itself changes nothing";
}

struct EulerCase {
  // Degrees, in no particular range: the rows include negative angles and more than a full turn.
  Vec3 in;
  Vec3 out;  // as read back: each angle in 0..360
};

class EulerAngles : public ::testing::TestWithParam<EulerCase> {};

// Several sets of angles can describe one rotation, so the test first requires that the angles
// read back rebuild the same rotation, and then that they are the particular set listed in the
// row.
TEST_P(EulerAngles, ReadBackAsTheSameRotation) {
  const auto [in, out] = GetParam();
  const Quat q = quatFromEuler(in);
  const Vec3 back = eulerFromQuat(q);
  EXPECT_TRUE(sameRotation(quatFromEuler(back), q));
  // The tolerance here is in degrees, and wider than the default because the angles pass through a
  // quaternion and back in single precision.
  EXPECT_TRUE(near(back, out, 2e-3f));
  for (float a : {back.x, back.y, back.z}) {
    EXPECT_GE(a, 0.0f);
    // The range is half open: a full turn has to read back as 0, not as 360.
    EXPECT_LT(a, 360.0f);
  }
}

// Angles wrap into range, so -30 reads as 330 and 540 as 180. At a pitch of 90 or -90 yaw and roll
// turn about the same line, and the rows expect the whole turn in yaw with roll at 0. The last row
// needs a tiny negative angle to read as 0, since wrapping it to 359.9999 would miss by nearly a
// full turn.
INSTANTIATE_TEST_SUITE_P(Angles, EulerAngles,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-30, 45, 0}, {330, 45, 0}}, EulerCase{{0, -90, 0}, {0, 270, 0}},
                                           EulerCase{{0, 540, 0}, {0, 180, 0}}, EulerCase{{45, 0, 90}, {45, 0, 90}},
                                           EulerCase{{89, 10, 0}, {89, 10, 0}}, EulerCase{{90, 30, 0}, {90, 30, 0}},
                                           EulerCase{{-90, 30, 0}, {270, 30, 0}},
                                           EulerCase{{0, 0, -0.0001f}, {0, 0, 0}}));

// ---- hierarchy and activity
// ----------------------------------------------------------------------------------------------
TEST(Hierarchy, ChildrenAreListedAndFoundByName) {
  EmptyScene h;
  auto& root = h.scene().create("root");
  auto& a = h.scene().create("a", &root);
  auto& b = h.scene().create("b", &root);
  h.scene().create("grandchild", &a);
  EXPECT_EQ(root.children(), (std::vector<GameObject*>{&a, &b}));
  EXPECT_EQ(root.child(1), &b);
  // An index past the end gives null instead of failing, so a caller has to check the result.
  EXPECT_EQ(root.child(2), nullptr);
  EXPECT_EQ(root.findChild("b"), &b);
  EXPECT_EQ(root.findChild("grandchild"), nullptr) << "direct children only";
  // Reparenting must update both ends: b leaves the root's list, joins a's beside the grandchild,
  // and reports a as its parent.
  b.setParent(&a);
  EXPECT_EQ(root.children(), (std::vector<GameObject*>{&a}));
  EXPECT_EQ(a.childCount(), 2u);
  EXPECT_EQ(b.parent(), &a);
}

TEST(Hierarchy, ActivityFollowsTheParent) {
  EmptyScene h;
  auto& root = h.scene().create("root");
  auto& child = h.scene().create("child", &root);
  auto& loose = h.scene().create("loose");
  root.setActive(false);
  // The object's own switch is separate from the state it gets from its ancestors. Switching the
  // parent off leaves the child's switch on, which is why the child comes back by itself when the
  // parent is switched on or the child is moved elsewhere.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  child.setParent(&loose);
  EXPECT_TRUE(child.activeInHierarchy()) << "moved out from under the inactive parent";
  child.setParent(&root);
  EXPECT_FALSE(child.activeInHierarchy());
  root.setActive(true);
  EXPECT_TRUE(child.activeInHierarchy());
  auto& made = h.scene().create("made under inactive", &root);
  root.setActive(false);
  EXPECT_FALSE(made.activeInHierarchy());
}

// The count of activity changes moves exactly when the set of objects active in the hierarchy
// does, so a reader that saw it unchanged may keep its list of active objects.
TEST(Hierarchy, ActiveChangesCountWhenTheSetOfActiveObjectsChanges) {
  EmptyScene h;
  Scene& scene = h.scene();
  // Runs the change and tells whether the counter differs afterwards. By how much it moved is left
  // open; readers compare it for equality only.
  auto moved = [&](auto&& change) {
    const std::uint64_t before = scene.activeChanges();
    change();
    return scene.activeChanges() != before;
  };
  GameObject* root = nullptr;
  GameObject* child = nullptr;
  GameObject* off = nullptr;
  EXPECT_TRUE(moved([&] { root = &scene.create("root"); })) << "made active";
  EXPECT_TRUE(moved([&] { child = &scene.create("child", root); }));
  EXPECT_TRUE(moved([&] { off = &scene.create("off"); }));
  EXPECT_TRUE(moved([&] { off->setActive(false); }));
  EXPECT_FALSE(moved([&] { scene.create("under off", off); })) << "made under an inactive parent";
  EXPECT_FALSE(moved([&] { off->setActive(false); })) << "switched to what it was";
  EXPECT_FALSE(moved([&] {
    child->setPosition(Vec3{1, 2, 3});
    child->setTag("Player");
    child->setName("renamed");
  })) << "moved, retagged, renamed";
  // The child leaves one active parent and becomes a root, so it stays active throughout and the
  // set is the same.
  EXPECT_FALSE(moved([&] { child->setParent(nullptr); })) << "from one active place to another";
  EXPECT_TRUE(moved([&] { child->setParent(off); })) << "under an inactive parent";
  // Switching this one object on also activates the objects below it, the renamed child among
  // them.
  EXPECT_TRUE(moved([&] { off->setActive(true); }));
  EXPECT_FALSE(moved([&] { h.frames(1); })) << "a frame that changes nothing";
  // The request is made outside the measured call, because the removal, and with it the count,
  // belongs to the end of the frame. By now the child hangs under another object, so the root goes
  // alone.
  scene.destroy(*root);
  EXPECT_TRUE(moved([&] { h.frames(1); })) << "destroyed at the frame's end";
  scene.destroy(*off);
  // Switched off before the measurement starts, which also deactivates what hangs below it.
  // Removing the group at the frame's end then takes nothing out of the active set.
  off->setActive(false);
  EXPECT_FALSE(moved([&] { h.frames(1); })) << "an inactive object destroyed";
}

// ---- names and tags
// --------------------------------------------------------------------------------------------------------
TEST(Names, FindByNameFollowsRenamesAndDestroys) {
  EmptyScene h;
  auto& first = h.scene().create("twin");
  auto& second = h.scene().create("twin");
  // The second twin is switched off, yet it must be the answer once the first gives up the name.
  // While both share the name, the one created first wins.
  second.setActive(false);
  EXPECT_EQ(h.scene().findByName("twin"), &first);
  first.setName("renamed");
  EXPECT_EQ(h.scene().findByName("twin"), &second) << "inactive objects are found by name too";
  EXPECT_EQ(h.scene().findByName("renamed"), &first);
  h.scene().destroy(first);
  h.frames(1);
  EXPECT_EQ(h.scene().findByName("renamed"), nullptr);
  EXPECT_EQ(h.scene().findByName("twin"), &second);
}

TEST(Tags, FindWithTagGivesTheEarliestCreatedActiveObject) {
  EngineHarness h;
  GameObject *p1 = nullptr, *p2 = nullptr, *hidden = nullptr, *under = nullptr;
  h.load([&](Scene& s) {
    // Registering a template makes no object: the tag lists expected below contain copies only for
    // the two instantiate calls.
    s.registerTemplate("coin", [](Scene& sc) -> GameObject& {
      auto& o = sc.create("coin copy");
      o.setTag("Coin");
      return o;
    });
    hidden = &s.create("hidden");
    hidden->setTag("Coin");
    hidden->setActive(false);
    p1 = &s.create("p1");
    p1->setTag("Coin");
    auto& box = s.create("box");
    box.setActive(false);
    // Its own switch is on, but its parent is inactive, so it stays out of the tag results
    // throughout the test.
    under = &s.create("under inactive", &box);
    under->setTag("Coin");
    p2 = &s.create("p2");
    p2->setTag("Coin");
  });
  EXPECT_EQ(h.scene().findWithTag("Coin"), p1);
  EXPECT_EQ(h.scene().findWithTag("Nothing"), nullptr);
  EXPECT_EQ(h.scene().create("plain").tag(), "Untagged");

  GameObject& c1 = h.scene().instantiate(TemplateRef{"coin"}, Vec3{0.0f}, kIdentity);
  GameObject& c2 = h.scene().instantiate(TemplateRef{"coin"}, Vec3{0.0f}, kIdentity);
  // Copies join the tag list like objects made by hand, in creation order after p2. The two
  // inactive tagged objects are left out.
  EXPECT_EQ(h.scene().findAllWithTag("Coin"), (std::vector<GameObject*>{p1, p2, &c1, &c2}));

  p1->setActive(false);
  EXPECT_EQ(h.scene().findWithTag("Coin"), p2);
  // Switching it on does not put it at the end of the list: it was created before p1 and p2, so it
  // becomes the first match.
  hidden->setActive(true);
  EXPECT_EQ(h.scene().findWithTag("Coin"), hidden) << "created first, active now";
  h.scene().destroy(*hidden);
  EXPECT_EQ(h.scene().findWithTag("Coin"), hidden) << "still there until the frame ends";
  h.frames(1);
  EXPECT_EQ(h.scene().findWithTag("Coin"), p2);
  // The hidden object is gone and p1 is still switched off, so the list starts at p2.
  EXPECT_EQ(h.scene().findAllWithTag("Coin"), (std::vector<GameObject*>{p2, &c1, &c2}));
}

TEST(Tags, RetaggingMovesAnObjectAndKeepsCreationOrder) {
  EmptyScene h;
  auto& a = h.scene().create("a");
  auto& b = h.scene().create("b");
  auto& c = h.scene().create("c");
  for (GameObject* o : {&a, &b, &c}) o->setTag("Runner");
  a.setTag("Finished");
  EXPECT_EQ(h.scene().findAllWithTag("Runner"), (std::vector<GameObject*>{&b, &c}));
  EXPECT_EQ(h.scene().findWithTag("Finished"), &a);
  c.setTag("Finished");
  // a gets its old tag back after b has held it all along, yet must come before b. Appending to
  // the tag's list on each change would give b, a.
  a.setTag("Runner");
  EXPECT_EQ(h.scene().findAllWithTag("Runner"), (std::vector<GameObject*>{&a, &b})) << "by creation, not by re-tag";
  EXPECT_EQ(h.scene().findAllWithTag("Finished"), (std::vector<GameObject*>{&c}));
  EXPECT_TRUE(a.compareTag("Runner"));
  h.scene().destroy(a);
  h.frames(1);
  EXPECT_EQ(h.scene().findAllWithTag("Runner"), (std::vector<GameObject*>{&b}));
}

// ---- templates
// ---------------------------------------------------------------------------------------------------------------
TEST(Templates, CopiesArePlacedWhereAskedWithTheirChildren) {
  EngineHarness h;
  GameObject* track = nullptr;
  h.load([&](Scene& s) {
    s.registerTemplate("gate", [&h](Scene& sc) -> GameObject& {
      auto& root = sc.create("gate");
      // The probe records when its behaviour is created and started. Its per-frame lines are
      // turned off, as the test counts just those two events.
      h.probe(root, "gate").traceTicks = false;
      auto& post = sc.create("post", &root);
      post.setLocalPosition(Vec3{1, 0, 0});
      return root;
    });
    s.registerTemplate("arch", [](Scene& sc) -> GameObject& { return sc.create("arch"); });
    track = &s.create("track");
    track->setPosition(Vec3{0, 0, 100});
  });
  EXPECT_TRUE(h.scene().hasTemplate("gate"));
  EXPECT_FALSE(h.scene().hasTemplate("wall"));
  // The names come back sorted, not in the order of registration: gate was registered first.
  EXPECT_EQ(h.scene().templateNames(), (std::vector<std::string>{"arch", "gate"}));

  const Quat yaw = quatFromEuler(Vec3{0, 90, 0});
  GameObject& loose = h.scene().instantiate(TemplateRef{"gate"}, Vec3{5, 0, 0}, yaw);
  // The position and rotation are world values even when a parent is given. With the track at z
  // 100, world (0, 2, 110) becomes local (0, 2, 10).
  GameObject& held = h.scene().instantiate(TemplateRef{"gate"}, Vec3{0, 2, 110}, yaw, track);
  EXPECT_NE(&loose, &held);
  EXPECT_TRUE(near(loose.position(), Vec3{5, 0, 0}));
  EXPECT_TRUE(sameRotation(loose.rotation(), yaw));
  // The yaw of 90 degrees turns the post's local (1, 0, 0) into (0, 0, -1), so the children have
  // to be placed through the root's final transform and not left where the template built them.
  EXPECT_TRUE(near(loose.findChild("post")->position(), Vec3{5, 0, -1}));
  EXPECT_EQ(held.parent(), track);
  EXPECT_TRUE(near(held.position(), Vec3{0, 2, 110}));
  EXPECT_TRUE(near(held.localPosition(), Vec3{0, 2, 10}));
  EXPECT_TRUE(near(held.findChild("post")->position(), Vec3{0, 2, 109}));
  EXPECT_EQ(h.trace.count("gate.create"), 2) << "each copy's behaviours are created inside instantiate";
  // Creation is immediate, but the start of a behaviour is seen after the next frame has run.
  h.frames(1);
  EXPECT_EQ(h.trace.count("gate.start"), 2);
}

// ---- destroys
// ------------------------------------------------------------------------------------------------------------------
TEST(Destroy, TakesEffectAtTheFrameEndWithTheChildren) {
  EngineHarness h;
  GameObject *parent = nullptr, *doomed = nullptr, *child = nullptr, *bystander = nullptr;
  // Shared ownership keeps the behaviour alive after its object is gone, so it can still be asked
  // whether it was destroyed.
  std::shared_ptr<Behaviour> doomedBehaviour;
  h.load([&](Scene& s) {
    parent = &s.create("parent");
    doomed = &s.create("doomed", parent);
    doomed->setTag("Doomed");
    doomed->addCollider(ShapeDesc{}, false);
    h.probe(*doomed, "D");
    child = &s.create("child", doomed);
    child->addCollider(ShapeDesc{}, true);
    h.probe(*child, "C");
    bystander = &s.create("bystander");
    h.probe(*bystander, "B").traceTicks = false;
  });
  doomedBehaviour = doomed->behaviours().front();
  // References, unlike the raw pointers, can be tested after the destroy. Once the frame has
  // ended, the pointers to the two destroyed objects must not be followed.
  const ObjectRef doomedRef(doomed), childRef(child);
  // Both counts are taken before the destroy. Each of the two objects that go has one collider, so
  // objects and bodies must each drop by exactly two.
  const std::size_t objects = h.scene().objects().size();
  const std::size_t bodies = h.scene().physics().bodyCount();
  h.frames(2);

  h.scene().destroy(*doomed);
  h.scene().destroy(*doomed);  // twice is once
  EXPECT_TRUE(doomed->destroyRequested());
  EXPECT_TRUE(doomedRef);
  EXPECT_EQ(h.scene().findWithTag("Doomed"), doomed) << "it exists until the frame ends";
  h.frames(1);
  // Two frames ran before the request, so the third is the one in which it takes effect, and the
  // object still gets its physics, frame and late calls in it.
  EXPECT_EQ(h.trace.frame(3, "D."), (std::vector<std::string>{"D.physics", "D.frame", "D.late"}));
  EXPECT_FALSE(doomedRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_EQ(doomedRef.get(), nullptr);
  EXPECT_TRUE(doomedBehaviour->destroyed());
  EXPECT_EQ(parent->childCount(), 0u);
  EXPECT_EQ(h.scene().findWithTag("Doomed"), nullptr);
  EXPECT_EQ(h.scene().findByName("child"), nullptr);
  EXPECT_EQ(h.scene().objects().size(), objects - 2);
  EXPECT_EQ(h.scene().physics().bodyCount(), bodies - 2) << "their bodies left the physics world";
  h.frames(3);
  // The bystander lives on but writes no tick lines, so an empty frame proves that both destroyed
  // behaviours have stopped.
  EXPECT_EQ(h.trace.frame(5), (std::vector<std::string>{})) << "nothing of theirs runs any more";
}

// Destroys frame after frame in a crowd of namesakes, with copies made in between: whatever
// was destroyed and however often the lists were closed up since, the ticks come in creation
// order, and name, tag and camera lookups and the object and body counts say what is left.
TEST(Destroy, ManyDestroysKeepTickOrderAndLookups) {
  EngineHarness h;
  std::vector<GameObject*> crowd;  // creation order
  GameObject* parked = nullptr;    // waits for its start, switched off
  h.load([&](Scene& s) {
    s.registerTemplate("member", [&](Scene& sc) -> GameObject& {
      auto& o = sc.create("member");
      o.setTag("Member");
      // The index is the crowd's size before the push below, so m0 is the first copy and a probe's
      // name always matches its place in the vector.
      h.probe(o, "m" + std::to_string(crowd.size())).traceTicks = true;
      // The three remainders give the members different mixes of bodies, cameras and children, so
      // that the lookups and counts do not all follow from the number of members.
      if (crowd.size() % 3 == 0) o.addCollider(ShapeDesc{}, true);
      if (crowd.size() % 5 == 0) o.add<Camera>();
      if (crowd.size() % 4 == 0) sc.create("member", &o);  // a child of the same name, no behaviour
      crowd.push_back(&o);
      return o;
    });
    for (int i = 0; i < 40; ++i) s.instantiate(TemplateRef{"member"}, Vec3{float(i), 0, 0}, kIdentity);
    parked = &s.create("parked");
    h.probe(*parked, "parked").eachFrame = [](Probe&) {};
    // Switched off before its first frame, the behaviour's start stays pending. Destroying the
    // object later must drop that pending start too.
    parked->behaviours().front()->setEnabled(false);
  });
  h.frames(1);
  // Which members each frame destroys (by creation index; some twice, some already gone).
  const std::vector<std::vector<int>> rounds = {
      {0}, {5, 6, 7, 39}, {1, 1, 2}, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18}, {3, 20, 38}, {4, 8, 9, 19}};
  std::vector<bool> gone(40, false);
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    for (int i : rounds[r]) {
      // The flag is set together with the request, so an index listed twice, like the 1 in round
      // 2, asks once, and a pointer to a destroyed object is not followed again.
      if (!gone[static_cast<std::size_t>(i)]) h.scene().destroy(*crowd[static_cast<std::size_t>(i)]);
      gone[static_cast<std::size_t>(i)] = true;
    }
    if (r == 2) h.scene().destroy(*parked);
    if (r == 3) {  // two more copies at the end
      h.scene().instantiate(TemplateRef{"member"}, Vec3{0}, kIdentity);
      h.scene().instantiate(TemplateRef{"member"}, Vec3{0}, kIdentity);
      // The template has pushed the two new copies onto the crowd, so the flags must grow with it
      // before the loops below index them.
      gone.resize(crowd.size(), false);
    }
    h.frames(2);  // destroyed at the end of the first, the second shows what is left
    const int frame = h.time().frameCount;
    std::vector<std::string> ticks, want;
    std::vector<GameObject*> tagged;
    std::size_t objects = 0, bodies = 0;
    GameObject *firstNamed = nullptr, *firstCamera = nullptr;
    // Rebuilds what should be left from the flags alone, without asking the scene. Skipping the
    // gone members first matters, because their pointers are no longer valid.
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (gone[i]) continue;
      want.push_back("m" + std::to_string(i) + ".frame");
      tagged.push_back(crowd[i]);
      objects += 1 + crowd[i]->childCount();
      bodies += crowd[i]->colliders().size();
      if (!firstNamed) firstNamed = crowd[i];
      // The cameras sit on indices divisible by five, so the expected main camera moves on as they
      // are destroyed: m5 after round 0, m10 after round 1, m20 after round 4 and m25 after round
      // 5.
      if (!firstCamera && crowd[i]->get<Camera>()) firstCamera = crowd[i];
    }
    // The frame's trace also holds other kinds of tick, so only the lines ending in .frame are
    // compared with the expected order.
    for (const auto& line : h.trace.frame(frame))
      if (line.ends_with(".frame")) ticks.push_back(line);
    SCOPED_TRACE("round " + std::to_string(r));
    EXPECT_EQ(ticks, want);
    EXPECT_EQ(h.scene().findAllWithTag("Member"), tagged);
    EXPECT_EQ(h.scene().findByName("member"), firstNamed);
    EXPECT_EQ(h.scene().mainCamera(), firstCamera);
    EXPECT_EQ(h.scene().objects().size(), objects + (r < 2 ? 1 : 0));  // the parked one goes in round 2
    EXPECT_EQ(h.scene().physics().bodyCount(), bodies);
    // The object list walks what is left in creation order (the parked one sits after the first
    // forty members), however many gaps the destroys left in it.
    std::vector<GameObject*> listed, listedWant;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (i == 40 && r < 2) listedWant.push_back(parked);
      if (gone[i]) continue;
      listedWant.push_back(crowd[i]);
      // A member's child is created inside the template call, before the next member exists, so it
      // directly follows its parent in the list.
      for (GameObject* c : crowd[i]->children()) listedWant.push_back(c);
    }
    if (crowd.size() == 40 && r < 2) listedWant.push_back(parked);
    for (const auto& o : h.scene().objects()) listed.push_back(o.get());
    EXPECT_EQ(listed, listedWant);
    EXPECT_EQ(h.scene().objects().front().get(), listedWant.front());
    std::size_t probes = 0;
    for (const auto& o : h.scene().objects()) probes += o->behaviours().size();
    EXPECT_EQ(h.scene().findBehaviourNamed("Probe"), firstNamed ? firstNamed->behaviours().front().get() : nullptr);
    // Each member carries one behaviour, and neither its camera nor its child adds to that number.
    // The extra one is the parked object's, until round 2.
    EXPECT_EQ(probes, want.size() + (r < 2 ? 1 : 0));
  }
  // A behaviour enabled now wakes the put-off starts: the destroyed one is no longer among them.
  h.probe(*crowd[21], "late").setEnabled(true);
  h.frames(1);
  EXPECT_EQ(h.trace.count("parked.start"), 0);
}

// A whole crowd destroyed a few at a time, new members made meanwhile: the list closes up its
// gaps now and then, and every later destroy still finds its object's place.
TEST(Destroy, TheObjectListStaysInCreationOrderThroughItsCloseUps) {
  EmptyScene h;
  std::vector<GameObject*> alive;
  for (int i = 0; i < 30; ++i) alive.push_back(&h.scene().create("o" + std::to_string(i)));
  h.frames(1);
  int made = 30;
  for (int round = 0; round < 12; ++round) {
    // Every third one still there, from the second on; then two new ones at the end.
    std::vector<GameObject*> kept;
    for (std::size_t i = 0; i < alive.size(); ++i) {
      // Spreads the gaps over the whole list. From 30 objects the first round destroys the 10 at
      // places 1, 4 and so on up to 28, keeps 20 and adds 2, so the next round starts with 22.
      if (i % 3 == 1)
        h.scene().destroy(*alive[i]);
      else
        kept.push_back(alive[i]);
    }
    h.frames(1);
    for (int k = 0; k < 2; ++k) kept.push_back(&h.scene().create("o" + std::to_string(made++)));
    // Dropping the old vector also drops the pointers to destroyed objects, so a later round
    // cannot ask for one of them again.
    alive = kept;
    std::vector<GameObject*> listed;
    for (const auto& o : h.scene().objects()) listed.push_back(o.get());
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(listed, alive);
    EXPECT_EQ(h.scene().objects().size(), alive.size());
    EXPECT_EQ(h.scene().objects().empty(), alive.empty());
  }
  for (GameObject* o : alive) h.scene().destroy(*o);
  h.frames(1);
  EXPECT_TRUE(h.scene().objects().empty());
  // Iteration must agree with empty(): gaps left by the last destroys may not show up as entries.
  EXPECT_EQ(h.scene().objects().begin(), h.scene().objects().end());
}

// The game moves an object: every body it has in the physics world follows, as its colliders
// come and go (one body, several, the first switched off, all switched off and back).
TEST(Bodies, EveryBodyFollowsTheObjectAsItsCollidersChange) {
  EmptyScene h;
  GameObject& o = h.scene().create("mover");
  o.addCollider(ShapeDesc{}, true);
  auto& rb = o.addRigidBody();
  // Without gravity and with a kinematic body, the simulation does not move the object by itself,
  // so the positions compared below come from setPosition.
  rb.gravity = false;
  rb.setKinematic(true);
  h.frames(1);
  struct Step {
    const char* what;
    void (*change)(GameObject&);
  };
  // The steps build on each other: all act on the same object, and the ones that switch the second
  // collider need the step that added it. Their order is part of the test.
  const Step steps[] = {
      {"one collider", [](GameObject&) {}},
      {"a second added", [](GameObject& m) { m.addCollider(ShapeDesc{}, true); }},
      {"the first switched off", [](GameObject& m) { m.setColliderEnabled(0, false); }},
      {"the first back", [](GameObject& m) { m.setColliderEnabled(0, true); }},
      {"the second switched off", [](GameObject& m) { m.setColliderEnabled(1, false); }},
      {"all off and on again",
       [](GameObject& m) {
         m.setCollidersEnabled(false);
         m.setCollidersEnabled(true);
       }},
      {"switched off and on",
       [](GameObject& m) {
         m.setActive(false);
         m.setActive(true);
       }},
  };
  float x = 0.0f;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(o);
    // Two moves per state: one right after the change, and one more to show that the bodies keep
    // following. x never returns to an old value, so a body left behind cannot match by chance.
    for (int k = 0; k < 2; ++k) {
      x += 1.5f;
      o.setPosition(Vec3{x, 0.0f, 0.0f});
      h.frames(2);  // at least one physics step among them
      int bodies = 0;
      for (const Collider& c : o.colliders()) {
        // A collider may hold no body at the moment and is then skipped. The count makes sure that
        // at least one position was compared, as the loop would otherwise pass with nothing
        // checked.
        if (!c.body) continue;
        ++bodies;
        EXPECT_TRUE(near(h.scene().physics().position(c.body), Vec3{x, 0.0f, 0.0f}));
      }
      EXPECT_GT(bodies, 0);
    }
  }
}

// The fields a walk over many objects fetches ahead lie inside the object itself, a few lines of it.
TEST(Bodies, TheFieldsFetchedAheadLieInsideTheObject) {
  EmptyScene h;
  GameObject& o = h.scene().create("member", &h.scene().create("crowd"));
  // Viewed as bytes, the start of the object can be compared with the field range and the
  // distances come out in bytes.
  const char* self = reinterpret_cast<const char*>(&o);
  EXPECT_LE(self, o.frameFieldsBegin());
  EXPECT_LT(o.frameFieldsBegin(), o.frameFieldsEnd());
  EXPECT_LE(o.frameFieldsEnd(), self + sizeof(GameObject));
  // 256 bytes are four cache lines of 64, which bounds what a walk fetches for one object. Adding
  // fields between the two ends can break this limit.
  EXPECT_LE(o.frameFieldsEnd() - o.frameFieldsBegin(), 256);
}

struct DelayCase {
  const char* name;
  // Seconds of game time, so the number of frames it takes depends on timeScale as well.
  double delay;
  float timeScale;
  int frames;  // frames after the request until it is gone; -1: still there after ten seconds
};

class DelayedDestroy : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayedDestroy, CountsGameTime) {
  const DelayCase& c = GetParam();
  EngineHarness h;
  GameObject* doomed = nullptr;
  h.load([&](Scene& s) {
    doomed = &s.create("doomed");
    s.create("its child", doomed);
  });
  const ObjectRef ref(doomed), childRef(doomed->child(0));
  // Some frames pass first, so the delay has to count from the request and not from the start of
  // the game.
  h.frames(5);
  h.time().timeScale = c.timeScale;
  h.scene().destroy(*doomed, c.delay);
  int gone = -1;
  // The limit of 600 frames is ten seconds at the sixty frames a second that the OneSecond row
  // implies. The loop stops at the first frame after which the reference is empty.
  for (int f = 1; f <= 600 && gone < 0; ++f) {
    h.frames(1);
    if (!ref) gone = f;
  }
  EXPECT_EQ(gone, c.frames);
  // The child has no delay of its own and must live exactly as long as its parent, including the
  // case where neither goes.
  EXPECT_EQ(static_cast<bool>(childRef), gone < 0);
}

// At half speed each frame adds half as much game time, so 0.5 seconds also take 60 frames. At
// scale 0 the clock stands still and the object stays. Without a delay it goes at the end of the
// next frame.
INSTANTIATE_TEST_SUITE_P(Delays, DelayedDestroy,
                         ::testing::Values(DelayCase{"OneSecond", 1.0, 1.0f, 60}, DelayCase{"HalfSpeed", 0.5, 0.5f, 60},
                                           DelayCase{"Frozen", 1.0, 0.0f, -1}, DelayCase{"NoDelay", 0.0, 1.0f, 1}),
                         enginetest::CaseName{});

// ---- animator parameters and camera projection
// ----------------------------------------------------------------------------------
TEST(Animator, SetsOnlyTheParametersTheControllerHas) {
  EmptyScene h;
  Animator& a = h.scene().create("runner").add<Animator>();
  a.declare("Speed", Animator::Kind::Float);
  a.declare("Running", Animator::Kind::Bool);
  a.declare("Lane", Animator::Kind::Int);
  a.declare("Speed", Animator::Kind::Bool);  // declared already: stays a float

  a.setFloat("Speed", 3.5f);
  a.setBool("Running", true);
  a.setInteger("Lane", 2);
  a.setFloat("Missing", 9.0f);
  // Had the second declaration of Speed replaced the first, this call would take effect and the
  // float read below would no longer be 3.5.
  a.setBool("Speed", false);  // the wrong kind is ignored too
  EXPECT_FLOAT_EQ(a.getFloat("Speed"), 3.5f);
  EXPECT_TRUE(a.getBool("Running"));
  EXPECT_EQ(a.getInteger("Lane"), 2);
  EXPECT_FALSE(a.has("Missing"));
  // Reading an unknown name gives zero, so a caller that must tell a missing parameter from a zero
  // one has to ask has().
  EXPECT_FLOAT_EQ(a.getFloat("Missing"), 0.0f);
  // Neither the repeated declaration nor the write to an unknown name may add an entry.
  EXPECT_EQ(a.params.size(), 3u);
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
  EmptyScene h;
  auto& o = h.scene().create("camera");
  Camera& cam = o.add<Camera>();
  const Vec2 screen{720, 1280};
  // Half the view's height at distance 1. At depth 10 the top edge is therefore 10 * t above the
  // centre.
  const float t = std::tan(glm::radians(cam.fieldOfView * 0.5f));

  // From the origin, facing +z: the field of view is vertical, the width follows the aspect.
  EXPECT_TRUE(near(cam.screenToWorld(Vec3{360, 640, 10}, screen), Vec3{0, 0, 10}));
  // Screen y grows upwards: 1280 is the top edge and 0 the bottom one. The third component is the
  // depth along the camera's forward axis, so z stays 10 at the edges too.
  EXPECT_TRUE(near(cam.screenToWorld(Vec3{360, 1280, 10}, screen), Vec3{0, 10 * t, 10}));
  // The half width is the half height times 720 / 1280, which is 0.5625 here.
  EXPECT_TRUE(near(cam.screenToWorld(Vec3{720, 640, 10}, screen), Vec3{10 * t * 720.0f / 1280.0f, 0, 10}));
  EXPECT_TRUE(near(cam.screenToWorld(Vec3{0, 0, 10}, screen), Vec3{-10 * t * 720.0f / 1280.0f, -10 * t, 10}));

  o.setPosition(Vec3{2, 8, -10});
  o.setEulerAngles(Vec3{20, -15, 0});
  // The centre of the screen looks straight along forward, so this holds for a moved and turned
  // camera without any field-of-view arithmetic.
  EXPECT_TRUE(near(cam.screenToWorld(Vec3{360, 640, 5}, screen), o.position() + o.forward() * 5.0f));
  for (Vec3 p : {Vec3{0, 0, 1}, Vec3{720, 1280, 20}, Vec3{100, 900, 7.5f}, Vec3{360, 200, 300}}) {
    const Vec3 world = cam.screenToWorld(p, screen);
    // The difference is in pixels for x and y, so it gets a wider tolerance than the world
    // positions above.
    EXPECT_TRUE(near(cam.worldToScreen(world, screen), p, 2e-2f)) << p.x << "," << p.y << "," << p.z;
  }
  const Vec3 onRight = cam.worldToScreen(o.position() + o.forward() * 10.0f + o.right(), screen);
  // A step along the camera's own right axis raises the screen x past the centre at 360 and leaves
  // the height at 640. The depth stays 10, which a straight-line distance to the point would not.
  EXPECT_GT(onRight.x, 360.0f);
  EXPECT_NEAR(onRight.y, 640.0f, 1e-2f);
  EXPECT_NEAR(onRight.z, 10.0f, 1e-4f);
}

}  // namespace
}  // namespace crowdrun
