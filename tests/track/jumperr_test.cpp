// jump pad: the member's own steering launches it on the pad's "jump" tag; the pad script adds nothing
#include "track/jumperr.h"

#include <gtest/gtest.h>

#include "track_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using namespace tracktest;

// Runs one crowd member over a trigger pad carrying jumperr, once tagged "jump" and once
// "Untagged", and checks that only the tagged pad sends it upward. Each case supplies the tag and
// the expected launch, and the same assertions serve both outcomes by comparing against that flag.
struct PadCase {
  const char* name;
  const char* tag;
  bool launches;
};

class JumpPad : public testing::TestWithParam<PadCase> {};

TEST_P(JumpPad, LaunchesAMemberOnlyThroughTheJumpTag) {
  const PadCase& c = GetParam();
  CrowdWorld w;
  w.load({Vec3{0.0f}}, [&](Scene& s) {
    arenaExtras(s);
    GameObject& pad = s.create("pad");
    pad.setTag(c.tag);
    pad.setPosition(Vec3{0.0f, 0.0f, 8.0f});
    // The box takes half extents, so the pad covers z 7 to 9 and its top is at y 0.5.
    pad.addCollider(box(Vec3{3.0f, 0.5f, 1.0f}), true);
    pad.addBehaviour<jumperr>();
  });
  GameObject& runner = w.member(0);
  w.fingerDown();
  w.frames(1);
  w.fingerHeld();
  w.frames(12);

  EXPECT_EQ(runner.rigidBody()->velocity().y > 1.0f, c.launches);
  EXPECT_EQ(animator(runner).getBool(anim::Grounded), !c.launches);
  EXPECT_TRUE(runner.parent() == &w.crowd()) << "a pad never knocks anybody out";
  EXPECT_TRUE(lost(w).empty());
}

INSTANTIATE_TEST_SUITE_P(Track, JumpPad,
                         testing::Values(PadCase{"TaggedJump", "jump", true}, PadCase{"Untagged", "Untagged", false}),
                         CaseName{});

}  // namespace
}  // namespace crowdrun
