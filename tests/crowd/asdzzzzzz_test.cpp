// the level-start hold on the first crowd member's steering
#include "crowd/asdzzzzzz.h"

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CrowdWorld;
using crowdtest::steers;

TEST(Asdzzzzzz, HoldsTheFirstMemberBackWhileTheOthersRun) {
  CrowdWorld w;
  w.load({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, [](Scene& s) { s.create("hold").addBehaviour<asdzzzzzz>(); });
  // One frame is enough for the hold to switch off the first member's steering.
  w.frames();
  EXPECT_FALSE(steers(w.member(0)));
  EXPECT_TRUE(steers(w.member(1)));
  EXPECT_TRUE(steers(w.member(2)));

  // All three members get the same finger. The held one must stay at exactly z 0, while the other
  // two pass z 5 and remain level with each other.
  w.fingerDown();
  w.frames();
  w.fingerHeld();
  w.frames(10);
  EXPECT_EQ(w.member(0).position().z, 0.0f);
  EXPECT_GT(w.member(1).position().z, 5.0f);
  EXPECT_EQ(w.member(1).position().z, w.member(2).position().z);
}

}  // namespace
}  // namespace crowdrun
