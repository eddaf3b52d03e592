// a crowd member's stop at the arena spot
#include "crowd/follow.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "crowd_scene.h"

namespace crowdrun {
namespace {

using crowdtest::animator;
using crowdtest::CaseName;
using crowdtest::CrowdWorld;
using crowdtest::kinematic;
using crowdtest::stopsAtSpot;

struct Spot {
  std::string name;
  std::string tag;
  bool switchedOn;  // the stop behaviour before the contact
  // Expected outcome: the member becomes kinematic, its MoveSpeed drops to 0 and its stop
  // behaviour ends up off.
  bool stops;
  friend void PrintTo(const Spot& c, std::ostream* os) { *os << c.name; }
};

class FollowSpot : public ::testing::TestWithParam<Spot> {};

TEST_P(FollowSpot, AMemberMeetingTheHueSpotStandsStillThereSwitchedOnOrNot) {
  const Spot& c = GetParam();
  CrowdWorld w;
  GameObject* spot = nullptr;
  w.load({{0, 0, 0}, {2, 0, 0}}, [&](Scene& s) {
    spot = &crowdtest::makeVolume(s, c.tag, Vec3{20.0f, 1.0f, 50.0f}, Vec3{1.0f}, true);
  });
  GameObject& m = w.member(0);
  m.behaviour<follow>()->setEnabled(c.switchedOn);
  // Set by hand so that the drop to 0 can be seen, and so that the other volume can be shown to
  // leave it at 1.
  m.get<Animator>()->setFloat(anim::MoveSpeed, 1.0f);
  // One frame away from the volume first, so that the move below begins a fresh contact.
  w.frames();

  m.setPosition(Vec3{20.0f, 0.0f, 50.0f});
  w.frames();
  EXPECT_EQ(kinematic(m), c.stops);
  EXPECT_EQ(animator(m).getFloat(anim::MoveSpeed), c.stops ? 0.0f : 1.0f);
  // A stop leaves the behaviour off whichever way it was set before; otherwise the setting must be
  // as the test left it. The HueBeforeAnyFight case shows that the contact reaches a behaviour
  // that is switched off.
  EXPECT_EQ(stopsAtSpot(m), c.stops ? false : c.switchedOn);
  // The other member has not met it.
  EXPECT_FALSE(kinematic(w.member(1)));
}

INSTANTIATE_TEST_SUITE_P(Crowd, FollowSpot,
                         ::testing::Values(Spot{"HueDuringTheFight", "hue", true, true},
                                           Spot{"HueBeforeAnyFight", "hue", false, true},
                                           Spot{"OtherVolume", "ground", true, false}),
                         CaseName{});

}  // namespace
}  // namespace crowdrun
