// the crowd counter: exits of unshielded crowd members from its volume
#include "crowd/asdzxc.h"

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CrowdWorld;

TEST(Asdzxc, CountsEveryExitOfAnUnshieldedMemberAndNothingElse) {
  CrowdWorld w;
  asdzxc* counter = nullptr;
  asdzxc* second = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) {
    GameObject& gate = crowdtest::makeVolume(s, "Untagged", Vec3{0.0f, 1.0f, 40.0f}, Vec3{1.0f}, true);
    counter = &gate.addBehaviour<asdzxc>();
    // This one has no collider and is added later. It shows that the counter added first holds the
    // shared instance, and that a pass through the gate does not reach another counter.
    second = &s.create("second gate").addBehaviour<asdzxc>();
  });
  EXPECT_TRUE(asdzxc::instance.is(counter));
  EXPECT_FALSE(asdzxc::instance.is(second));
  GameObject& m = w.member(0);
  auto passThrough = [&] {
    m.setPosition(Vec3{0.0f, 0.0f, 40.0f});
    w.frames(2);
    m.setPosition(Vec3{0.0f, 0.0f, 0.0f});
    w.frames(2);
  };

  // Three frames inside cover both the entry and the stay. The count is still 0 here and becomes 1
  // once the member has jumped back out.
  m.setPosition(Vec3{0.0f, 0.0f, 40.0f});
  w.frames(3);
  EXPECT_EQ(counter->a, 0) << "entering and staying count nothing";
  m.setPosition(Vec3{0.0f});
  w.frames(2);
  EXPECT_EQ(counter->a, 1);
  passThrough();
  EXPECT_EQ(counter->a, 2) << "the same member passing twice counts twice";

  w.arena().shield = true;
  w.frames();
  // Without the shielded tag in place, the unchanged count after the next pass would prove
  // nothing.
  ASSERT_TRUE(m.compareTag(tags::Shielded));
  passThrough();
  EXPECT_EQ(counter->a, 2);
  EXPECT_EQ(second->a, 0);
}

}  // namespace
}  // namespace crowdrun
