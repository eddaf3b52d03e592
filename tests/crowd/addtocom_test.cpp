// the crowd marker: the first unshielded crowd member to pass
#include "crowd/addtocom.h"

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::CrowdWorld;

TEST(Addtocom, IsClearedByTheFirstUnshieldedMemberForGood) {
  CrowdWorld w;
  addtocom* marker = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) {
    marker = &crowdtest::makeVolume(s, "Untagged", Vec3{0.0f, 1.0f, 40.0f}, Vec3{1.0f}, true).addBehaviour<addtocom>();
  });
  GameObject& m = w.member(0);
  // Volume and member overlap at z 40, so each pass holds a beginning and an end of contact, two
  // frames apiece.
  auto pass = [&] {
    m.setPosition(Vec3{0.0f, 0.0f, 40.0f});
    w.frames(2);
    m.setPosition(Vec3{0.0f});
    w.frames(2);
  };
  // The frame after the switch lets the member take on its shielded state before it reaches the
  // volume.
  w.arena().shield = true;
  w.frames();
  pass();
  EXPECT_TRUE(marker->waiting()) << "a shielded member does not count";

  w.arena().shield = false;
  w.frames();
  pass();
  EXPECT_FALSE(marker->waiting());
  // A further unshielded pass must not set the marker waiting again.
  pass();
  EXPECT_FALSE(marker->waiting());
}

}  // namespace
}  // namespace crowdrun
